// The built program on a Wayland desktop (weston, as on Debian's default
// GNOME session a Wayland compositor): the window comes up maximised, and a
// second start brings back a minimised player and leaves a busy one busy.
// What the compositor shows is read from its output's pixels; what the
// window's own title bar tells a screen reader is read over AT-SPI. Skipped
// where weston cannot run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>

#include "platform/x11_windows.h"
#include "player/app/control_ids.h"
#include "support/gui_program.h"
#include "support/gui_wayland.h"
#include "support/temp_folder.h"

namespace {

const char* const kCaption = "KEL - KEL Orvane";
// Between two looks over AT-SPI or at the screen, which take a while each.
constexpr int kSlowPoll = 500;

std::string Script(const std::string& name) {
  return "/usr/bin/python3 '" KEL_SOURCE_DIR "/tests/app/" + name + "'";
}

// The objects named so over AT-SPI, "role<TAB>states" each.
std::string Named(ProgramSession& session, const std::string& name) {
  return session.Run(Script("atspi_named.py") + " '" + name + "' 2>/dev/null");
}

// Clicks a button of the player's title bar (or any) by its accessible name.
bool Click(ProgramSession& session, const std::string& name) {
  int status = 1;
  session.Run(Script("atspi_click.py") + " '" + name + "' 2>/dev/null", &status);
  return status == 0;
}

// Asks the player back as a second start does; its answer as gdbus prints it.
std::string Present(ProgramSession& session) { return session.AskPlayer("Present", "''"); }

class WaylandProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desktop.Running()) GTEST_SKIP() << desktop.Why();
    // The title bar's buttons in the toolkit's own English words.
    env = desktop.Environment();
    env["LC_ALL"] = "C.UTF-8";
    env["LANGUAGE"] = "\x01";  // removed
  }
  // Starts the first player and waits for its window on the compositor,
  // maximised: its title bar offers "Restore" (not "Maximize"), and the
  // desktop shows nowhere.
  void StartFirst(std::map<std::string, std::string> extra = {}) {
    auto all = env;
    for (const auto& [name, value] : extra) all[name] = value;
    first = session.Start(all);
    ASSERT_TRUE(WaitUntil([&] { return session.QueryFocus().has_value(); }, 60000, kSlowPoll))
        << "the player on the bus\n"
        << first->Stderr();
    ASSERT_TRUE(WaitUntil([&] { return Named(session, "Restore").find("push button") != std::string::npos; },
                          60000, kSlowPoll))
        << "a maximised window (its title bar's Restore button) within 60 s; the title bar offers: "
        << Named(session, "Maximize") << "\n"
        << first->Stderr();
    EXPECT_TRUE(WaitUntil([&] { return desktop.BackgroundShare() == 0; }, 20000, kSlowPoll))
        << "the window covers the whole output, " << desktop.BackgroundShare() << " of it is the desktop";
    // A Wayland client: there is no such window on the X display.
    X11TopLevels x11(session.Display().c_str());
    EXPECT_EQ(x11.FindByCaption(kCaption), 0u);
  }
  void CloseFirst() {
    // Its own title bar's close button: the close a reader gives it.
    EXPECT_TRUE(Click(session, "Close"));
    EXPECT_EQ(first->WaitExit(20000), 0) << first->Stderr();
  }

  ProgramSession session{true};
  WaylandDesktop desktop{session};
  std::map<std::string, std::string> env;
  std::unique_ptr<ProgramProcess> first;
};

TEST_F(WaylandProgram, ComesUpMaximisedAndASecondStartBringsTheMinimisedWindowBack) {
  StartFirst();
  ASSERT_TRUE(Click(session, "Minimize")) << "the title bar's Minimize button";
  ASSERT_TRUE(WaitUntil([&] { return desktop.BackgroundShare() > 0.99; }, 20000, kSlowPoll))
      << "minimised: the desktop shows, " << desktop.BackgroundShare();

  // The second start has a data folder of its own, to show it touches none.
  TempFolder secondData;
  auto withData = env;
  withData["XDG_DATA_HOME"] = secondData.Path() + "data";
  auto second = session.Start(withData);
  ASSERT_EQ(second->WaitExit(30000), 0) << second->Stderr();
  const auto prompts = session.Prompts();
  ASSERT_EQ(prompts.size(), 2u) << "the box before and after it found the window";
  for (const auto& line : prompts) EXPECT_EQ(line, "message\tKEL Orvane\tKEL Orvane ist bereits aktiv.");
  EXPECT_TRUE(WaitUntil([&] { return desktop.BackgroundShare() == 0; }, 20000, kSlowPoll))
      << "the window back on the whole output, " << desktop.BackgroundShare() << " of it is the desktop";
  EXPECT_NE(Named(session, "Restore").find("push button"), std::string::npos) << "still maximised";
  struct stat st {};
  EXPECT_NE(stat((secondData.Path() + "data").c_str(), &st), 0) << "no data folder made";
  EXPECT_TRUE(first->Running());
  EXPECT_TRUE(session.QueryFocus().has_value()) << "the player answers";
  CloseFirst();
}

TEST_F(WaylandProgram, APlayerInNormalUseIsLeftAndOneBusyWithAModalBoxIsRaisedWithItsBox) {
  // Real boxes: the about box, asked for over the bus.
  StartFirst({{"KEL_ORVANE_ANSWERS", "\x01"}, {"KEL_ORVANE_PROMPT_LOG", "\x01"}});
  // In normal use (it has the keyboard since it came up) it is left as it is (0).
  EXPECT_EQ(Present(session), "(uint32 0,)\n");
  session.AskPlayer("Command", std::to_string(kCmdAbout));
  const auto aboutShown = [&] {
    return Named(session, "Kel Orvane v 1.0").find("modal") != std::string::npos;
  };
  ASSERT_TRUE(WaitUntil(aboutShown, 30000, kSlowPoll)) << "the about box";
  // Asked as a second start asks: raised (2), not mapped anew, its box kept.
  EXPECT_EQ(Present(session), "(uint32 2,)\n");
  EXPECT_TRUE(aboutShown());
  EXPECT_EQ(desktop.BackgroundShare(), 0);
  EXPECT_TRUE(Click(session, "OK")) << "the about box's OK";
  EXPECT_TRUE(WaitUntil([&] { return !aboutShown(); }, 20000, kSlowPoll));
  CloseFirst();
}

}  // namespace
