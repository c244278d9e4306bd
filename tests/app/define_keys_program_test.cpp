// The key assignment dialog on the running program, from the keyboard: a
// new key given to a command works in the main window once the dialog is
// closed, and a screen reader finds it with the command's menu item.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/x11_windows.h"
#include "support/gui_program.h"
#include "support/gui_program_runner.h"

namespace {

TEST(DefineKeysProgram, ANewKeyWorksAfterTheDialogCloses) {
  PlayerRun run(/*in_own_mount_namespace=*/false, /*with_accessibility=*/true);
  run.SetAnswers({});
  std::string why;
  ASSERT_TRUE(run.Start({}, &why)) << why;
  ProgramSession& session = run.Session();
  X11TopLevels x11(session.Display().c_str());
  int status = -1;
  session.AskPlayer("Command", "33033", &status);
  ASSERT_EQ(status, 0);
  unsigned long dialog = 0;
  // Found by its caption before it is mapped, it cannot be given the
  // keyboard yet (X refuses the focus for an unmapped window).
  ASSERT_TRUE(WaitUntil(
      [&] { return (dialog = x11.FindByCaption("Tastaturbelegung")) != 0 && !x11.IsMinimised(dialog); },
      15000))
      << "no key assignment dialog";
  // The list has the focus: the last entry is the update check, the one
  // above it the about box. Then the key field, the new key, the assign button.
  session.Run("xdotool windowfocus --sync " + std::to_string(dialog) +
              " sleep 0.5 key End sleep 0.2 key Up sleep 0.2 key Tab sleep 0.2 key ctrl+shift+k sleep 0.2"
              " key Tab sleep 0.2 key space sleep 0.5");
  ASSERT_TRUE(WaitUntil(
      [&] {
        std::ifstream in(run.DataPath("Active.kbd"));
        for (std::string line; std::getline(in, line);)
          if (line == "32866=75\\3" || line == "32866=75\\3\r") return true;
        return false;
      },
      10000))
      << "the key was not stored";
  session.Run("xdotool key Escape");
  ASSERT_TRUE(WaitUntil([&] { return x11.FindByCaption("Tastaturbelegung") == 0; }, 10000))
      << "the dialog stayed";

  // The menu item names its new key to a screen reader (menu, item,
  // enabled, key binding: mnemonic;path;accelerator).
  std::string binding;
  EXPECT_TRUE(WaitUntil(
      [&] {
        std::istringstream items(
            session.Run("/usr/bin/python3 '" KEL_SOURCE_DIR "/tests/app/atspi_menu_items.py' 2>/dev/null"));
        for (std::string line; std::getline(items, line);)
          if (line.rfind("Hilfe\t\xC3\x9C"
                         "ber...\t",
                         0) == 0)
            binding = line.substr(line.rfind('\t') + 1);
        return binding.size() >= 17 && binding.substr(binding.size() - 17) == "<Primary><Shift>k";
      },
      15000))
      << "the about item's key binding: " << binding;

  // The new key, pressed in the main window, opens the about box.
  ASSERT_TRUE(run.Keys("ctrl+shift+k"));
  EXPECT_TRUE(WaitUntil(
      [&] {
        for (const std::string& line : session.Prompts())
          if (line.rfind("about\tKel Orvane v 1.0", 0) == 0) return true;
        return false;
      },
      10000))
      << "the new key did not reach its command";
  EXPECT_EQ(run.Close(), 0) << run.Stderr();
}

}  // namespace
