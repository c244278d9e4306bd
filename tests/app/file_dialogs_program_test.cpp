// The real GTK file dialogs of the running player, read over AT-SPI as a
// screen reader reads them: books named in capitals, as discs and older
// books have them, are listed by the open dialog and the zip dialog.
// No prompt is answered by the test's seam here: the dialogs are GTK's own.
#include <gtest/gtest.h>
#include <locale.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/x11_windows.h"
#include "player/app/settings_file.h"
#include "player/book/scrambled_file.h"
#include "support/gui_processes.h"
#include "support/gui_program.h"
#include "support/temp_folder.h"

namespace {

constexpr char kCaption[] = "KEL - KEL Orvane";

class FileDialogsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // German texts, no drive looked at and no update check at start.
    std::filesystem::create_directories(session.DataFolder());
    SettingsValues values;
    SetSettingsDefaults(values, session.DataFolder());
    values.languageIndex = 0;
    values.global.OpenCdBookAtStart = 0;
    values.global.CheckUpdatesAtStart = 0;
    ASSERT_TRUE(SaveSettingsFile(values, session.DataFolder()));
    // A disc's files: the same names in both letter cases, and others.
    for (const char* name : {"NCC.HTML", "ncc.html", "BOOK.ZIP", "book.zip", "readme.txt", "ncc.html.bak"})
      disc.Write(name, "x");
    player = session.Start({{"KEL_ORVANE_ANSWERS", test_process::kUnset}});
    ASSERT_TRUE(session.WaitForMainWindow()) << player->Stderr();
    const unsigned long window = X11TopLevels(session.Display().c_str()).FindByCaption(kCaption);
    session.Run("xdotool windowfocus --sync " + std::to_string(window));
  }

  // The names the file dialog lists over AT-SPI; nullopt when none is up.
  std::optional<std::vector<std::string>> Listed() {
    int status = 0;
    const std::string out = session.Run(
        "timeout 60 /usr/bin/python3 '" KEL_SOURCE_DIR "/tests/app/atspi_file_list.py' 2>/dev/null", &status);
    if (status != 0) return std::nullopt;
    std::vector<std::string> names;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) names.push_back(line);
    return names;
  }

  // The dialog lists a file of the disc's folder: it has gone there.
  bool InDiscFolder() {
    const auto names = Listed();
    return names && std::any_of(names->begin(), names->end(), [&](const std::string& name) {
             return std::filesystem::exists(disc.Path() + name);
           });
  }

  // Opens the dialog with keys, goes to the disc's folder by typing it, as a
  // reader would, and returns which of the disc's files it lists, sorted.
  std::vector<std::string> ListOfDialog(const std::string& keys, const std::string& title) {
    session.Run("xdotool key --delay 100 " + keys);
    if (!WaitUntil([&] { return Listed().has_value(); }, 60000, 500)) return {"(no file dialog came up)"};
    // Without a window manager the dialog has the keyboard only when given it.
    session.Run("xdotool search --name '^" + title + "$' windowfocus --sync");
    session.Run("xdotool key --delay 100 ctrl+l");
    session.Run("xdotool type --delay 20 '" + disc.Path() + "'");
    // Return takes the completion GTK offers, then goes to the folder. Each
    // Return is given time to land: one more in the disc's folder would open
    // the file selected there and close the dialog.
    for (int attempt = 0; attempt < 4 && !InDiscFolder(); ++attempt) {
      session.Run("xdotool key --delay 100 Return");
      WaitUntil([&] { return InDiscFolder(); }, 15000, 500);
    }
    std::vector<std::string> names;
    for (const std::string& name : Listed().value_or(std::vector<std::string>{}))
      if (std::filesystem::exists(disc.Path() + name)) names.push_back(name);
    std::sort(names.begin(), names.end());
    WaitUntil(
        [&] {
          session.Run("xdotool key --delay 100 Escape");
          return !Listed().has_value();
        },
        30000, 1000);
    return names;
  }

  ProgramSession session{true};
  TempFolder disc;
  std::unique_ptr<ProgramProcess> player;
};

TEST_F(FileDialogsProgram, TheOpenAndZipDialogsListBooksInAnyLetterCase) {
  using Names = std::vector<std::string>;
  // Öffnen (Ctrl+O): the book's ncc.html whatever its case, nothing else.
  EXPECT_EQ(ListOfDialog("ctrl+o", "Ein Buch suchen..."), (Names{"NCC.HTML", "ncc.html"}));
  // The zip import, the DAISY menu's third item, reached with the menu's keys.
  EXPECT_EQ(ListOfDialog("alt+d Down Down Return", "Ein Buch suchen..."), (Names{"BOOK.ZIP", "book.zip"}));
  EXPECT_TRUE(player->Running());
}

// The player on a German desktop (LANG=de_DE.UTF-8): GTK's own words in
// the zip dialog and the zip question are German, read over AT-SPI as a
// screen reader reads them, while the settings file keeps its numbers with
// a decimal point.
TEST(GermanDesktopProgram, GtksWordsAreGermanAndTheSettingsKeepTheirPoint) {
  if (locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr)))
    freelocale(german);
  else
    GTEST_SKIP() << "the locale de_DE.UTF-8 is not generated (scripts/setup)";
  ProgramSession session{true};
  std::filesystem::create_directories(session.DataFolder());
  SettingsValues values;
  SetSettingsDefaults(values, session.DataFolder());
  values.languageIndex = 0;
  values.options.PlaybackRate = 1.5;
  values.options.PlaybackVolume = 50;
  values.global.OpenCdBookAtStart = 0;
  values.global.CheckUpdatesAtStart = 0;
  ASSERT_TRUE(SaveSettingsFile(values, session.DataFolder()));
  TempFolder disc;
  disc.Write("book.zip", "not opened: the question comes first");
  auto player = session.Start({{"KEL_ORVANE_ANSWERS", test_process::kUnset},
                               {"LANG", "de_DE.UTF-8"},
                               {"LANGUAGE", test_process::kUnset},
                               {"LC_ALL", test_process::kUnset}});
  ASSERT_TRUE(session.WaitForMainWindow()) << player->Stderr();
  const unsigned long window = X11TopLevels(session.Display().c_str()).FindByCaption(kCaption);
  session.Run("xdotool windowfocus --sync " + std::to_string(window));
  // The player's buttons over AT-SPI, "push button<TAB>name" a line.
  const auto buttons = [&] {
    return session.Run("timeout 60 /usr/bin/python3 '" KEL_SOURCE_DIR
                       "/tests/app/atspi_dump.py' 2>/dev/null | grep '^push button' | cut -f1,2");
  };
  const auto shows = [&](const std::vector<std::string>& names) {
    return WaitUntil(
        [&] {
          const std::string all = buttons();
          return std::all_of(names.begin(), names.end(), [&](const std::string& name) {
            return all.find("push button\t" + name + "\n") != std::string::npos;
          });
        },
        60000, 500);
  };
  // The zip import, the DAISY menu's third item: GTK's file dialog.
  session.Run("xdotool key --delay 100 alt+d Down Down Return");
  EXPECT_TRUE(shows({"Abbrechen", "Öffnen"})) << buttons();
  session.Run("xdotool search --name '^Ein Buch suchen...$' windowfocus --sync");
  session.Run("xdotool key --delay 100 ctrl+l");
  session.Run("xdotool type --delay 20 '" + disc.Path() + "book.zip'");
  // Return takes the completion GTK offers, then the file: the question
  // where to unpack it, with GTK's buttons.
  EXPECT_TRUE(WaitUntil(
      [&] {
        const std::string all = buttons();
        if (all.find("push button\tJa\n") != std::string::npos) return true;
        if (all.find("push button\tÖffnen\n") != std::string::npos)
          session.Run("xdotool key --delay 100 Return");
        return false;
      },
      30000, 1000))
      << buttons();
  EXPECT_TRUE(shows({"Ja", "Nein", "Abbrechen"})) << buttons();
  for (const char* english : {"Yes", "No", "Cancel", "Open"})
    EXPECT_EQ(buttons().find(std::string("push button\t") + english + "\n"), std::string::npos) << english;
  session.Run("xdotool key --delay 100 Escape");
  // The file the player writes as it ends: its rate with a point.
  X11TopLevels(session.Display().c_str()).RequestClose(window);
  EXPECT_EQ(player->WaitExit(20000), 0) << player->Stderr();
  const std::vector<std::string> lines = ReadScrambledLines(session.DataFolder() + "Settings.rv");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "50");
  EXPECT_EQ(lines[1], "1.500000");
}

}  // namespace
