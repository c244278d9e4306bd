// The player as a blind reader meets it with the screen reader Orca: the
// started program read over AT-SPI, and Orca running headless beside it
// (keys sent with XTest), its log read for what it spoke, what its braille
// line showed and which keys it kept.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/x11_windows.h"
#include "player/app/control_ids.h"
#include "player/app/settings_file.h"
#include "support/book_spoken_book.h"
#include "support/gui_program.h"
#include "support/gui_screen_reader.h"
#include "support/temp_folder.h"

namespace {

const char* const kCaption = "KEL - KEL Orvane";
// The names and roles of the stops as Orca speaks them (the player in German).
const char* const kViewSpoken = "Textansicht document frame";
const char* const kFieldSpoken = "Aktuelle Textzeile read only text";
const char* const kFirstButtonSpoken = "Daisy- Buch öffnen push button";
const char* const kTreeSpoken = "Ebenen tree table";

template <typename F>
bool Eventually(F done, int ms = 30000) {
  return WaitUntil(done, ms, 100);
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  " + line + "\n";
  return text;
}

const TempFolder& Books() {
  static TempFolder* folder = new TempFolder;
  return *folder;
}

const spoken_book::Book& PagedBook() {
  static const spoken_book::Book book = spoken_book::PagedBook();
  return book;
}

const spoken_book::Written& Paged() {
  static const spoken_book::Written written = spoken_book::Write(Books().Path() + "paged/", PagedBook());
  return written;
}

// The player started in a session with AT-SPI, its window given the focus.
class ScreenReaderProgram : public ::testing::Test {
 protected:
  // German texts, no drive looked at and no update check at start.
  void Seed(double rate = 1.0, bool treeDocked = false) {
    std::filesystem::create_directories(session.DataFolder());
    SettingsValues values;
    SetSettingsDefaults(values, session.DataFolder());
    values.languageIndex = 0;
    values.options.PlaybackRate = rate;
    values.options.PlaybackVolume = 50;
    values.global.OpenCdBookAtStart = 0;
    values.global.CheckUpdatesAtStart = 0;
    values.global.AlwaysShowTree = treeDocked;
    ASSERT_TRUE(SaveSettingsFile(values, session.DataFolder()));
  }

  void StartPlayer(const std::string& answer = "") {
    if (!answer.empty()) session.Folder().Write("answers.txt", answer + "\n");
    // The open flow's steps go to its stderr, shown when a test fails.
    player = session.Start({{"KEL_ORVANE_TRACE", "1"}});
    ASSERT_TRUE(session.WaitForMainWindow()) << player->Stderr();
    window = X11TopLevels(session.Display().c_str()).FindByCaption(kCaption);
    session.Run("xdotool windowfocus --sync " + std::to_string(window));
  }

  void StartScreenReader() {
    if (!ScreenReader::Installed())
      GTEST_SKIP() << "Orca and speech-dispatcher are not installed (scripts/setup)";
    std::string why;
    ASSERT_TRUE(orca.Start(&why)) << why;
  }

  // The object with the keyboard focus over AT-SPI: "role<TAB>name".
  std::string Focus() {
    std::string out =
        session.Run("/usr/bin/python3 '" KEL_SOURCE_DIR "/tests/app/atspi_focus.py' 2>/dev/null");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  void Keys(const std::string& keys) { session.Run("xdotool key --delay 100 " + keys); }

  void FocusTextView() {
    session.Run(
        "gdbus call --session --dest org.kelorvane.Player --object-path /org/kelorvane/Player "
        "--method org.kelorvane.Player.FocusTextView >/dev/null 2>&1");
  }

  // Follows the current-text field's text as AT-SPI gives it, change by change.
  void WatchCurrentText() {
    const std::string file = session.Folder().Path() + "current-text.txt";
    const std::string pid = session.Run("/usr/bin/python3 '" KEL_SOURCE_DIR
                                        "/tests/app/atspi_watch_text.py' 'Aktuelle Textzeile' >'" +
                                        file + "' 2>/dev/null & echo $!");
    watcher = std::atoi(pid.c_str());
  }
  std::vector<std::string> CurrentTexts() {
    std::vector<std::string> lines;
    std::istringstream in(session.Folder().Read("current-text.txt"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string CurrentText() {
    const std::vector<std::string> texts = CurrentTexts();
    return texts.empty() ? std::string() : texts.back();
  }

  // The paged book opened from the file dialog with Orca running beside the
  // player: its first phrase shown in the current-text field, then the page
  // given the focus. The calling test returns when this failed or skipped.
  void OpenPagedBookInThePage(double rate = 1.0) {
    Seed(rate);
    ASSERT_TRUE(session.Folder().Write("data/KEL Orvane/AResume.rv", "").size());
    StartPlayer(Paged().folder + "ncc.html");
    if (HasFatalFailure()) return;
    StartScreenReader();
    if (IsSkipped() || HasFatalFailure()) return;
    WatchCurrentText();
    Keys("ctrl+o");
    ASSERT_TRUE(Eventually([&] { return CurrentText() == PagedBook().headings[0].phrases[0]; }, 60000))
        << "awaited the book's first phrase in the field\n"
        << Joined(CurrentTexts()) << player->Stderr();
    FocusTextView();
    ASSERT_TRUE(Eventually([&] { return Focus() == "document frame\tTextansicht"; }))
        << "awaited the focus in the page, it is on: " << Focus();
  }

  void TearDown() override {
    if (watcher > 0) kill(watcher, SIGTERM);
    if (window) X11TopLevels(session.Display().c_str()).RequestClose(window);
    if (player) {
      EXPECT_EQ(player->WaitExit(20000), 0) << player->Stderr();
    }
  }

  ProgramSession session{true};
  ScreenReader orca{session};
  std::unique_ptr<ProgramProcess> player;
  unsigned long window = 0;
  int watcher = -1;
};

bool HasStates(const std::string& line, const std::vector<std::string>& states) {
  const std::string list = "," + line.substr(line.find('\t') + 1) + ",";
  return std::all_of(states.begin(), states.end(),
                     [&](const std::string& s) { return list.find("," + s + ",") != std::string::npos; });
}

TEST_F(ScreenReaderProgram, TextViewIsAnEnabledFocusableDocumentThatKeepsTheFocus) {
  Seed();
  StartPlayer();
  if (HasFatalFailure()) return;
  const auto view = [&] {
    const std::string out =
        session.Run("/usr/bin/python3 '" KEL_SOURCE_DIR "/tests/app/atspi_named.py' Textansicht 2>/dev/null");
    return out.substr(0, out.find('\n'));  // the outermost: what takes the focus
  };
  // The player starts with the focus in the page.
  ASSERT_TRUE(Eventually([&] { return HasStates(view(), {"focused"}); })) << view();
  EXPECT_EQ(view().substr(0, view().find('\t')), "document frame");
  EXPECT_TRUE(HasStates(view(), {"enabled", "sensitive", "focusable", "showing", "visible"})) << view();
  EXPECT_EQ(Focus(), "document frame\tTextansicht");

  // A click into the page leaves the focus with the view's own window: the
  // next Tab goes on by the ring, not through the page's links.
  session.Run("xdotool mousemove --window " + std::to_string(window) + " 640 400 click 1");
  Keys("Tab");
  EXPECT_TRUE(Eventually([&] { return Focus() == "text\tAktuelle Textzeile"; })) << Focus();
  // Back by D-Bus: the document has the focus again.
  FocusTextView();
  EXPECT_TRUE(Eventually([&] { return Focus() == "document frame\tTextansicht"; })) << Focus();
  EXPECT_EQ(session.QueryFocus(), kQueryFocusTag | kIdTextView);
  // A click while the field has the focus leaves it there.
  Keys("Tab");
  ASSERT_TRUE(Eventually([&] { return Focus() == "text\tAktuelle Textzeile"; })) << Focus();
  session.Run("xdotool mousemove --window " + std::to_string(window) + " 640 400 click 1");
  Keys("Tab");
  EXPECT_TRUE(Eventually([&] { return Focus().rfind("push button\t", 0) == 0; })) << Focus();
}

TEST_F(ScreenReaderProgram, TabRingIsSpokenStopByStopWithItsNames) {
  Seed(1.0, /*treeDocked=*/true);
  StartPlayer();
  if (HasFatalFailure()) return;
  StartScreenReader();
  if (IsSkipped() || HasFatalFailure()) return;
  const size_t start = 0;
  // The page has the focus at start.
  EXPECT_TRUE(orca.WaitForSpoken(kViewSpoken, start)) << orca.Report(start);
  const std::vector<const char*> ring = {kFieldSpoken, kFirstButtonSpoken, kTreeSpoken, kViewSpoken};
  for (int round = 0; round < 2; ++round) {
    for (const char* stop : ring) {
      const size_t from = orca.Mark();
      Keys("Tab");
      ASSERT_TRUE(orca.WaitForSpoken(stop, from)) << "round " << round << ", awaited \"" << stop << "\"\n"
                                                  << orca.Report(from);
      // One stop per Tab: nothing else of the ring was announced on the way.
      for (const std::string& said : orca.Spoken(from))
        for (const char* other : ring)
          if (other != stop) {
            EXPECT_EQ(said.find(other), std::string::npos) << said;
          }
    }
  }
  // Every stop with its name, none greyed, no bare scroll pane or tree.
  for (const std::string& said : orca.Spoken(start)) {
    EXPECT_EQ(said.find("grayed"), std::string::npos) << said;
    EXPECT_EQ(said.find("scroll pane"), std::string::npos) << said;
    if (said.find("tree table") != std::string::npos) {
      EXPECT_EQ(said.find("Ebenen"), 0u) << said;
    }
  }
}

TEST_F(ScreenReaderProgram, KeysTypedInThePageReachThePlayerAndOrcaKeepsNone) {
  const spoken_book::Book& text = PagedBook();
  // Slow, so that no phrase ends by itself while a key is on its way.
  OpenPagedBookInThePage(0.4);
  if (IsSkipped() || HasFatalFailure()) return;
  size_t from = orca.Mark();

  const size_t keysFrom = orca.Mark();
  const auto waitChange = [&](const std::string& before) {
    return Eventually([&] { return !CurrentText().empty() && CurrentText() != before; });
  };
  // Space pauses: nothing moves on by itself from here.
  Keys("space");
  ASSERT_TRUE(orca.WaitForKey("space", keysFrom)) << orca.Report(keysFrom);
  // The phrase where the bookmark goes.
  ASSERT_TRUE(Eventually([&] {
    const std::string a = CurrentText();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return CurrentText() == a;
  }));
  const std::string marked = CurrentText();
  Keys("ctrl+m");
  ASSERT_TRUE(orca.WaitForKey("m", keysFrom)) << orca.Report(keysFrom);
  // S: the next page's phrase (playing again).
  Keys("s");
  ASSERT_TRUE(waitChange(marked)) << "awaited the next page after S\n" << Joined(CurrentTexts());
  const std::string page = CurrentText();
  const auto& h0 = text.headings[0].phrases;
  const auto at = std::find(h0.begin(), h0.end(), page);
  ASSERT_TRUE(at != h0.end() && at + 1 != h0.end()) << page;
  // Whether the field has shown `text` since the first `seen` texts.
  const auto shownSince = [&](size_t seen, const std::string& text) {
    const std::vector<std::string> texts = CurrentTexts();
    return std::find(texts.begin() + std::min(seen, texts.size()), texts.end(), text) != texts.end();
  };
  // P, paused: the phrase after it.
  size_t seen = CurrentTexts().size();
  Keys("space p");
  EXPECT_TRUE(Eventually([&] { return shownSince(seen, *(at + 1)); }))
      << "awaited \"" << *(at + 1) << "\" after P\n"
      << Joined(CurrentTexts());
  // M: back to the bookmark, behind the reading position.
  seen = CurrentTexts().size();
  Keys("space m");
  EXPECT_TRUE(Eventually([&] { return shownSince(seen, marked); }))
      << "awaited \"" << marked << "\" after M\n"
      << Joined(CurrentTexts()) << player->Stderr();
  // Orca was given each key and kept none for itself.
  for (const char* name : {"s", "p", "m"}) {
    const std::vector<ScreenReader::Key> keys = orca.KeysPressed(keysFrom);
    const auto key = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return k.name == name; });
    ASSERT_TRUE(key != keys.end()) << name << "\n" << orca.Report(keysFrom);
  }
  for (const ScreenReader::Key& key : orca.KeysPressed(keysFrom))
    EXPECT_FALSE(key.kept) << "Orca kept " << key.name << "\n" << orca.Report(keysFrom);

  // Alt+T opens the Text menu from the page; Esc brings the page back.
  from = orca.Mark();
  Keys("alt+t");
  EXPECT_TRUE(orca.WaitForSpoken("Text menu", from)) << orca.Report(from);
  from = orca.Mark();
  Keys("Escape");
  EXPECT_TRUE(orca.WaitForSpoken(kViewSpoken, from)) << orca.Report(from);
  Keys("space");
}

TEST_F(ScreenReaderProgram, FieldPhrasesReachTheBrailleLineAfterThePageHadTheFocus) {
  const spoken_book::Book& text = PagedBook();
  // The page has the focus.
  OpenPagedBookInThePage();
  if (IsSkipped() || HasFatalFailure()) return;
  size_t from = orca.Mark();
  // A click on the first heading's link, as a reader with some sight might.
  session.Run("xdotool mousemove --window " + std::to_string(window) + " 60 232 click 1");
  from = orca.Mark();
  Keys("Tab");
  // (Its speech may be left out when the phrase changes in the same moment:
  // Orca takes the focus event for a repeat of the text's change.)
  ASSERT_TRUE(orca.WaitForBraille("Aktuelle Textzeile", from)) << orca.Report(from);
  // Every phrase of the next heading on the braille line, with the field's name.
  for (const std::string& phrase : text.headings[1].phrases)
    EXPECT_TRUE(orca.WaitForBraille("Aktuelle Textzeile " + phrase, from, 60000))
        << "awaited \"" << phrase << "\" on the braille line\n"
        << orca.Report(from) << "the field's texts:\n"
        << Joined(CurrentTexts()) << player->Stderr();
  // From the field's first line on (the page's own may still come late), the
  // braille line stays with the field.
  const std::vector<std::string> lines = orca.Braille(from);
  auto line = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("Aktuelle Textzeile") != std::string::npos;
  });
  for (; line != lines.end(); ++line)
    EXPECT_NE(line->find("Aktuelle Textzeile"), std::string::npos)
        << "the braille line left the field: " << *line;
  Keys("space");
}

}  // namespace
