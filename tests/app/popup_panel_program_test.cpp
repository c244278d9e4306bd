// The popup panel on the real program, driven as a reader drives it: keys
// sent with XTest, the audio captured, the focus asked over the bus, the
// panel's controls read over AT-SPI as a screen reader reads them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/x11_windows.h"
#include "player/app/control_ids.h"
#include "player/app/ui_texts.h"
#include "support/book_spoken_book.h"
#include "support/book_spoken_fixture.h"
#include "support/gui_audio_fixtures.h"
#include "support/gui_program.h"
#include "support/gui_program_runner.h"
#include "support/temp_folder.h"

namespace {

// Whether a window with that caption is on the screen (mapped).
bool Shown(ProgramSession& session, const std::string& caption) {
  return !session.Run("xdotool search --onlyvisible --name '^" + caption + "$' 2>/dev/null").empty();
}

class PanelProgram : public ::testing::Test {
 protected:
  const spoken_fixture::SpokenBook& m_book = spoken_fixture::SharedStandard();
};

TEST_F(PanelProgram, F6WithoutABookDoesNothingAndPlaysNoSound) {
  PlayerRun run;
  SeededReader reader;
  reader.treeDocked = false;
  ASSERT_NO_FATAL_FAILURE(SeedReader(run, reader));
  std::string why;
  ASSERT_TRUE(run.Start({}, &why)) << why;
  ASSERT_TRUE(FocusIs(run.Session(), kIdTextView)) << "the page focused at the start";
  ASSERT_TRUE(AudioStops(run)) << "quiet after the start";
  run.Audio().Clear();
  ASSERT_TRUE(run.Keys("F6"));
  EXPECT_FALSE(run.WaitForAudio(0.05, 2500)) << "a sound was played";
  EXPECT_FALSE(Shown(run.Session(), "Ebenen")) << "a panel opened";
  EXPECT_TRUE(FocusIs(run.Session(), kIdTextView)) << "the focus moved";
  EXPECT_EQ(run.Close(), 0) << run.Stderr();
}

TEST_F(PanelProgram, HeadingPanelPausesF6GoesToTheTextViewWithoutResumingAndEscResumes) {
  PlayerRun run;
  // The heading tree in the panel (not docked), the standard book the last one.
  SeededReader reader;
  reader.treeDocked = false;
  reader.lastBook = m_book.written.folder;
  ASSERT_NO_FATAL_FAILURE(SeedReader(run, reader));
  std::string why;
  ASSERT_TRUE(run.Start({}, &why)) << why;
  ASSERT_TRUE(run.Keys("alt+l"));
  ASSERT_TRUE(run.WaitForAudio(m_book.written.clips[0][0].End() + 1.0)) << run.Stderr();
  const std::string caption = "Ebenen";

  // The structure view: the panel with the heading tree, paused.
  ASSERT_TRUE(run.Keys("F6"));
  ASSERT_TRUE(WaitUntil([&] { return Shown(run.Session(), caption); })) << "the heading panel shown";
  EXPECT_TRUE(FocusIs(run.Session(), kIdPanelTree)) << "the tree focused";
  ASSERT_TRUE(AudioStops(run)) << "paused";

  // F6 in the panel: the main window's sound, the text view, still paused.
  run.Audio().Clear();
  run.Session().Run("xdotool key F6");
  EXPECT_TRUE(FocusIs(run.Session(), kIdTextView)) << "the text view focused";
  EXPECT_TRUE(WaitUntil([&] { return !Shown(run.Session(), caption); })) << "the panel hidden";
  ASSERT_TRUE(AudioStops(run));
  const double heard = static_cast<double>(run.Audio().SampleCount()) / audio_fixtures::kCaptureRate;
  EXPECT_GT(heard, 0.1) << "MainWindow.wav was played";
  EXPECT_LT(heard, 3.0) << "and nothing more";
  EXPECT_FALSE(run.WaitForAudio(1.0, 2000)) << "not resumed";

  // Esc in the panel: the focus to the headings button, and playback goes on.
  ASSERT_TRUE(run.Keys("n"));
  ASSERT_TRUE(WaitUntil([&] { return Shown(run.Session(), caption); }));
  ASSERT_TRUE(FocusIs(run.Session(), kIdPanelTree));
  run.Session().Run("xdotool key Escape");
  EXPECT_TRUE(FocusIs(run.Session(), kIdButtonHeadings)) << "the headings button focused";
  EXPECT_TRUE(run.WaitForAudio(1.0)) << "resumed";
  EXPECT_EQ(run.Close(), 0) << run.Stderr();
}

bool Has(ProgramSession& session, const std::set<std::string>& roles, const std::string& name) {
  for (const auto& a : session.AccessibleTree())
    if (roles.count(a.role) && a.name == name) return true;
  return false;
}

TEST_F(PanelProgram, EveryControlOfThePanelHasANameAndRoleForAScreenReader) {
  ProgramSession session(true);
  // The book, one with groups, opens from the file dialog; the tree stays
  // in the panel. A search through the book fills the search list.
  SeededReader reader;
  reader.treeDocked = false;
  reader.positionFile = false;
  ASSERT_NO_FATAL_FAILURE(SeedReader(session.DataFolder(), reader));
  session.Folder().Write("answers.txt", spoken_book::SharedPagedBook().folder + "ncc.html\nok:Page\nok\n");
  auto player = session.Start();
  ASSERT_TRUE(session.WaitForMainWindow()) << player->Stderr();
  ASSERT_TRUE(WaitUntil([&] { return session.AccessibleTree().size() >= 10; }, 20000))
      << "registered over AT-SPI";
  X11TopLevels x11(session.Display().c_str());
  const auto window = x11.FindByCaption("KEL - KEL Orvane");
  session.Run("xdotool windowfocus --sync " + std::to_string(window) + " key ctrl+o");
  // Once the book is open: the search, answered "Page", and a bookmark.
  ASSERT_TRUE(WaitUntil(
      [&] {
        int status = 1;
        session.AskPlayer("Command", std::to_string(kCmdSearchBook), &status);
        return status == 0;
      },
      30000))
      << "the book's search";
  ASSERT_TRUE(WaitUntil([&] { return session.Prompts().size() >= 3; }, 30000)) << "the search's answers";
  session.Run("xdotool windowfocus --sync " + std::to_string(window) + " key ctrl+m");

  LoadGermanTexts();
  struct PanelCase {
    int button;           // UiTexts index of the button's name
    const char* caption;  // of the panel window ("" for the sliders)
    std::set<std::string> roles;
    std::string name;   // of the control
    std::string entry;  // one of its entries, read as a cell ("" for none)
  } cases[] = {
      {225, "", {"slider"}, UiTexts[225], ""},
      {229, "", {"slider"}, UiTexts[229], ""},
      {219, "Ebenen", {"tree table", "tree", "table"}, "Ebenen", "Chapter two."},
      {220, "Gruppen", {"table", "tree table", "list", "list box"}, "Gruppen", "Gruppe B"},
      {221, "Lesezeichen", {"table", "tree table", "list", "list box"}, "Lesezeichen", ""},
      {222, "Suchbegriffe", {"table", "tree table", "list", "list box"}, "Suchbegriffe", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(UiTexts[c.button]);
    // The book's menus come once it is open: wait for the button to act.
    ASSERT_TRUE(WaitUntil(
        [&] {
          int status = 1;
          session.Run("/usr/bin/python3 '" KEL_SOURCE_DIR "/tests/app/atspi_click.py' '" + UiTexts[c.button] +
                          "' 2>/dev/null",
                      &status);
          return status == 0 && Has(session, c.roles, c.name) &&
                 (c.entry.empty() || Has(session, {"table cell", "list item"}, c.entry));
        },
        20000))
        << "the panel's control over AT-SPI";
    session.Run("xdotool key Escape");
  }
  x11.RequestClose(window);
  EXPECT_EQ(player->WaitExit(15000), 0);
}

}  // namespace
