// The Tab ring of the started player as a screen reader follows it: the
// object that has the focus read over AT-SPI after each Tab, for every
// combination of the three settings that leave stops out.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/x11_windows.h"
#include "player/app/settings_file.h"
#include "player/book/scrambled_file.h"
#include "support/gui_program.h"
#include "support/temp_folder.h"

namespace {

// Caption of the player's top-level window; the test finds the window by it through X11 to focus
// it and later to close it.
const char* const kCaption = "KEL - KEL Orvane";

// Polls done through WaitUntil for up to ms milliseconds, 20 s unless given.
template <typename F>
bool Eventually(F done, int ms = 20000) {
  return WaitUntil(done, ms, 100);
}

// What a stop looks like to a screen reader.
enum Stop { kView, kField, kFirstButton, kTree };

// The role is the text before the first tab of the focus line, or the whole line if it has no tab.
// kView is what is left over: any non-empty focus whose role is none of the other stops' roles and
// is not a table cell, so a focused tree row never passes for the page. An empty line matches no
// stop.
bool Is(Stop stop, const std::string& focus) {
  const std::string role = focus.substr(0, focus.find('\t'));
  switch (stop) {
    case kField:
      return role == "text";
    case kFirstButton:
      return role == "push button" && focus.find("Buch öffnen") != std::string::npos;
    case kTree:
      return role == "tree table" || role == "tree";
    case kView:
      return !focus.empty() && role != "text" && role != "push button" && role != "tree table" &&
             role != "tree" && role != "table cell";
  }
  // Reached only by a value outside the enum.
  return false;
}

struct RingCase {
  bool hideText, hideButtons, treeShown;
  std::vector<Stop> stops;  // from the text view on
};

class TabRingProgram : public ::testing::TestWithParam<RingCase> {
 protected:
  // Asks the helper script for the focused object and drops its trailing newlines. The script's
  // errors go to /dev/null, so a failed query yields an empty string, which Is matches with no
  // stop.
  std::string Focus() {
    std::string out =
        session.Run("/usr/bin/python3 '" KEL_SOURCE_DIR "/tests/app/atspi_focus.py' 2>/dev/null");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  ProgramSession session{true};
};

TEST_P(TabRingProgram, EachTabReachesTheNextShownStop) {
  const RingCase& c = GetParam();
  std::filesystem::create_directories(session.DataFolder());
  SettingsValues values;
  SetSettingsDefaults(values, session.DataFolder());
  values.global.HideCurrentTextLine = c.hideText;
  values.global.HideButtons = c.hideButtons;
  values.global.AlwaysShowTree = c.treeShown;
  values.languageIndex = 0;
  // Written before the start, so the player comes up with these three settings.
  ASSERT_TRUE(SaveSettingsFile(values, session.DataFolder()));
  auto player = session.Start();
  ASSERT_TRUE(session.WaitForMainWindow()) << player->Stderr();
  X11TopLevels x11(session.Display().c_str());
  const unsigned long window = x11.FindByCaption(kCaption);
  // --sync waits until the window has the focus, so the Tabs sent next go to it.
  session.Run("xdotool windowfocus --sync " + std::to_string(window));
  // The player starts with the focus in the page.
  ASSERT_TRUE(Eventually([&] { return Is(kView, Focus()); })) << "the page's focus, got " << Focus();
  std::vector<std::string> seen = {Focus()};
  for (size_t i = 1; i <= c.stops.size(); ++i) {
    session.Run("xdotool key Tab");
    // i runs from 1 to the count of stops, so the last Tab wraps to index 0, the view, and closes
    // the ring. With three stops, Tabs 1 to 3 want the field, the button and then the view.
    const Stop wanted = c.stops[i % c.stops.size()];
    const bool reached = Eventually([&] { return Is(wanted, Focus()); });
    seen.push_back(Focus());
    EXPECT_TRUE(reached) << "Tab " << i << " reached " << seen.back();
  }
  X11TopLevels(session.Display().c_str()).RequestClose(window);
  EXPECT_EQ(player->WaitExit(15000), 0);
}

std::string Name(const ::testing::TestParamInfo<RingCase>& info) {
  const RingCase& c = info.param;
  return std::string(c.hideText ? "NoField" : "Field") + (c.hideButtons ? "NoButtons" : "Buttons") +
         (c.treeShown ? "Tree" : "NoTree");
}

// Lets gtest print a case by its test name; Name does not read the index 0.
void PrintTo(const RingCase& c, std::ostream* out) { *out << Name({c, 0}); }

}  // namespace

INSTANTIATE_TEST_SUITE_P(AllSettings, TabRingProgram,
                         ::testing::Values(RingCase{false, false, false, {kView, kField, kFirstButton}},
                                           RingCase{false, false, true, {kView, kField, kFirstButton, kTree}},
                                           RingCase{false, true, false, {kView, kField}},
                                           RingCase{false, true, true, {kView, kField, kTree}},
                                           RingCase{true, false, false, {kView, kFirstButton}},
                                           RingCase{true, false, true, {kView, kFirstButton, kTree}},
                                           RingCase{true, true, false, {kView}},
                                           RingCase{true, true, true, {kView, kTree}}),
                         Name);
