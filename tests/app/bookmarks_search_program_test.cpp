// Bookmarks and search on the real program, driven with the keys a reader
// presses (sent with XTest), the audio captured and the menu states read
// over AT-SPI as a screen reader finds them: three bookmarks set at three
// places, kept in the order they were set over a restart and heard from
// their time when walked, then deleted down to none, and the bookmark
// button with none left; the book search and the in-text search walked
// with R and Shift+R.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "player/app/ui_texts.h"
#include "support/book_spoken_book.h"
#include "support/gui_audio_fixtures.h"
#include "support/gui_menu_states.h"
#include "support/gui_program_runner.h"
#include "support/temp_folder.h"

namespace {

using spoken_book::Written;
constexpr int kRate = audio_fixtures::kCaptureRate;

// Three headings of long phrases, each in a file of its own, with a page at
// each heading's second phrase: a bookmark there is far from the heading's
// end, so that the reading does not go on into another heading while a
// step of the walk listens to it.
spoken_book::Book MarksBookText() {
  spoken_book::Book b;
  b.title = "Marks book";
  b.identifier = "kel-marks-0001";
  b.headings = {
      {1,
       {"Marks book.", "The first long sentence of chapter one goes on for a while.",
        "Chapter one has a second long sentence that also takes its time.", "And a third one closes it."},
       "m0.mp3"},
      {1,
       {"Chapter two.", "Chapter two speaks a long sentence about the places a reader keeps.",
        "Another long sentence follows in chapter two.", "The end of chapter two."},
       "m1.mp3"},
      {1,
       {"Chapter three.", "Chapter three has its own long sentence for the listener.",
        "One more sentence is spoken in chapter three.", "The end of chapter three."},
       "m2.mp3"},
  };
  b.pages = {{0, 1, "1"}, {1, 1, "2"}, {2, 1, "3"}};
  return b;
}

const Written& MarksBook() {
  static const Written book =
      spoken_book::Write(spoken_book::SharedBooks().Path() + "marks/", MarksBookText());
  return book;
}

// "needle" in the first and the last phrase of the first heading, twice in
// one phrase, and in the third heading; long phrases between them, so that
// while a step listens to a hit the reading neither leaves the heading nor
// reaches the next hit (a phrase already being read is not started again).
// The last phrase is long too: leaving the heading ends an in-text search's
// hits, and on a busy machine the menu is read well after the key.
spoken_book::Book SearchBookText() {
  spoken_book::Book b;
  b.title = "Search book";
  b.identifier = "kel-search-0002";
  b.headings = {
      {1,
       {"Needle at the start.",
        "A plain phrase that goes on for quite a while, and then for a while longer, and longer still, past "
        "one more turn and another, without the word.",
        "Needle and another needle.",
        "Another plain phrase that also takes its time to be spoken, slowly, one word after the other, on "
        "and on, until at last it comes to an end.",
        "The end has a needle, and it takes its time too, word after word, slowly, so that the heading "
        "goes on while a step reads the menu."},
       "s0.mp3"},
      {1,
       {"Second chapter.",
        "No match here, and the second chapter goes on for a good while, and for a while more, before it "
        "comes to its end at last."},
       "s1.mp3"},
      {1, {"Third chapter with a needle.", "Nothing more."}, "s2.mp3"},
  };
  return b;
}

const Written& SearchBook() {
  static const Written book =
      spoken_book::Write(spoken_book::SharedBooks().Path() + "search/", SearchBookText());
  return book;
}

// A reader who has used the player before (SeedReader) with the book as
// the last one, no sounds at a change of heading (so that what is heard
// after a jump is the book alone), and a key profile that gives the book
// search F3 and the in-text search Shift+F3 besides the default keys.
void SeedSearchingReader(PlayerRun& run, const std::string& bookFolder) {
  SeededReader reader;
  reader.lastBook = bookFolder;
  reader.headingSounds = false;
  ASSERT_NO_FATAL_FAILURE(SeedReader(run, reader));
  std::ifstream delivered(ProgramSession::ProgramFolder() + "Documents/Default.kbd", std::ios::binary);
  std::ostringstream keys;
  keys << delivered.rdbuf();
  ASSERT_FALSE(keys.str().empty());
  std::ofstream(run.DataPath("Active.kbd"), std::ios::binary)
      << keys.str() << "32881=114\\0\r\n32862=114\\1\r\n";
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Next, previous, delete of the bookmark menu.
std::string BookmarkStates(PlayerRun& run, const std::string& expected) {
  return MenuStates(run.Session(), "Lesezeichen", {"Nächstes", "Vorheriges", "Löschen"}, expected);
}

// Next, previous of the search menu.
std::string HitStates(PlayerRun& run, const std::string& expected) {
  return MenuStates(run.Session(), "Suche", {"Nächstes", "Vorheriges"}, expected);
}

// Sound at a quarter of the capture rate (see audio_fixtures::Quartered).
constexpr int kSlowRate = kRate / 4;
using audio_fixtures::Quartered;

// The time in source (seconds) from which the capture plays, given that it
// should be about expected: NaN when the capture is not that source there.
// Both at kSlowRate.
double HeardFrom(const std::vector<int16_t>& heard, const std::vector<int16_t>& source, double expected) {
  const size_t at = kSlowRate * 15 / 100;
  double correlation = 0;
  const long lag =
      audio_fixtures::BestLag(heard, at, kSlowRate / 5, source, static_cast<long>(expected * kSlowRate) + at,
                              kSlowRate * 45 / 100, &correlation);
  if (correlation < 0.6) return std::nan("");
  return expected + static_cast<double>(lag) / kSlowRate;
}

struct Bookmark {
  std::string heading, time, headingId, eventId;
};

// The book's bookmarks in the bookmark file, in file order (its records are
// known by the book's identifier and title).
std::vector<Bookmark> StoredBookmarks(PlayerRun& run, const spoken_book::Book& book) {
  const std::vector<std::string> lines = run.ReadDataFile("MResume.rv");
  std::vector<Bookmark> bookmarks;
  for (size_t at = 0; at + 10 <= lines.size(); at += 10) {
    if (lines[at + 1] != book.identifier || lines[at + 2] != book.title) continue;
    bookmarks.push_back({lines[at + 6], lines[at + 7], lines[at + 8], lines[at + 9]});
  }
  return bookmarks;
}

TEST(BookmarksProgram, SetWithTheKeysKeptInTheirOrderOverARestartAndWalkedFromTheirTimes) {
  const Written& book = MarksBook();
  PlayerRun run(/*in_own_mount_namespace=*/false, /*with_accessibility=*/true);
  ASSERT_NO_FATAL_FAILURE(SeedSearchingReader(run, book.folder));

  // First run: three bookmarks, by the page keys, not in book order: page
  // "3" (heading 2), page "1" (heading 0), page "2" (heading 1). Each is in
  // another heading than the one before and after it in the walk below.
  std::string why;
  ASSERT_TRUE(run.Start({}, &why)) << why;
  ASSERT_TRUE(run.Keys("alt+l"));
  ASSERT_TRUE(run.WaitForAudio(book.clips[0][0].End() + 0.5)) << run.Stderr();
  EXPECT_EQ(BookmarkStates(run, "000"), "000") << "a fresh book has no bookmarks";
  for (const char* keys : {"s s", "shift+s shift+s", "s"}) {
    SCOPED_TRACE(keys);
    ASSERT_TRUE(run.Keys(keys));
    ASSERT_TRUE(run.WaitForAudio(0.6)) << run.Stderr();
    ASSERT_TRUE(run.Keys("ctrl+m"));
  }
  EXPECT_EQ(BookmarkStates(run, "100"), "100") << "set: next enabled, nothing current";
  ASSERT_TRUE(run.Keys("space"));
  ASSERT_TRUE(run.Keys("alt+F4"));
  ASSERT_EQ(run.Process()->WaitExit(20000), 0) << run.Stderr();

  const std::vector<Bookmark> stored = StoredBookmarks(run, MarksBookText());
  ASSERT_EQ(stored.size(), 3u) << Lines(run.ReadDataFile("MResume.rv"));
  const int headings[3] = {2, 0, 1}, phrases[3] = {1, 1, 1};
  for (int b = 0; b < 3; ++b) {
    SCOPED_TRACE("bookmark " + std::to_string(b));
    EXPECT_EQ(stored[b].headingId, std::to_string(headings[b]));
    EXPECT_EQ(stored[b].eventId, std::to_string(book.ParRow(headings[b], phrases[b])));
    const double time = std::atof(stored[b].time.c_str());
    EXPECT_GE(time, book.clips[headings[b]][phrases[b]].Begin());
    EXPECT_LT(time, book.clips[headings[b]][phrases[b]].End());
  }

  // Second run: the book opened again; each bookmark is heard from its time.
  run.SetAnswers({});
  ASSERT_TRUE(run.Start({}, &why)) << why;
  ASSERT_TRUE(run.Keys("alt+l"));
  ASSERT_TRUE(run.WaitForAudio(book.clips[0][0].End() + 0.5)) << run.Stderr();
  EXPECT_EQ(BookmarkStates(run, "100"), "100") << "opened: next enabled, previous and delete grayed";
  struct Step {
    const char* keys;
    int bookmark;        // stored bookmark heard from its time; -1: no jump
    const char* states;  // next, previous, delete
  } steps[] = {
      {"m", 0, "101"},
      {"m", 1, "111"},
      {"m", 2, "011"},
      {"shift+m", 1, "111"},
      {"shift+m", 0, "101"},
      // Delete the first: none current, next and previous as they were.
      {"alt+m", -1, "100"},
      // Next starts again from the first left, the second set.
      {"m", 1, "101"},
      // Delete it: one left.
      {"alt+m", -1, "100"},
      // Next goes to the only one, and nothing further.
      {"m", 2, "001"},
      // Delete the only one: all grayed.
      {"alt+m", -1, "000"},
  };
  std::vector<std::vector<int16_t>> sources;
  for (int b = 0; b < 3; ++b)
    sources.push_back(Quartered(spoken_book::SourceSamples(book, book.clips[headings[b]][0].audio, kRate)));
  // Paused between the steps, so that what is captured after a key is the
  // jump's alone (a jump to another heading plays from a pause), and so that
  // the reading does not go on into the bookmark of the next step.
  ASSERT_TRUE(run.Keys("space"));
  ASSERT_TRUE(AudioStops(run)) << "paused\n" << run.Diagnosis();
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.keys) + (step.bookmark >= 0 ? " to " + std::to_string(step.bookmark) : ""));
    run.Audio().Clear();
    ASSERT_TRUE(run.Keys(step.keys));
    if (step.bookmark >= 0) {
      // A jump to another heading plays from the pause; one within the
      // heading being read (where a busy machine may have paused) stays
      // paused at the bookmark until the reader goes on.
      if (!run.WaitForAudio(1.0, 8000)) {
        ASSERT_TRUE(run.Keys("space"));
        ASSERT_TRUE(run.WaitForAudio(1.0)) << "nothing heard from the bookmark\n" << run.Diagnosis();
      }
      // Paused at once, before the comparison takes its time.
      ASSERT_TRUE(run.Keys("space"));
      const std::vector<int16_t> heard = Quartered(run.Audio().Samples());
      const double time = std::atof(stored[step.bookmark].time.c_str());
      const double from = HeardFrom(heard, sources[step.bookmark], time);
      EXPECT_FALSE(std::isnan(from)) << "the bookmark's place was not heard";
      EXPECT_NEAR(from, time, 0.2) << "heard from " << from << " s, the bookmark is at " << time << " s";
      ASSERT_TRUE(AudioStops(run)) << "paused";
    } else {
      EXPECT_FALSE(run.WaitForAudio(0.1, 1000)) << "a deletion plays nothing";
    }
    EXPECT_EQ(BookmarkStates(run, step.states), step.states);
  }

  // The bookmark button with none: pauses, and no list is shown.
  LoadGermanTexts();
  ASSERT_TRUE(run.Keys("space"));
  ASSERT_TRUE(run.WaitForAudio(0.3)) << "playing before the button";
  int status = 1;
  run.Session().Run(
      "/usr/bin/python3 '" KEL_SOURCE_DIR "/tests/app/atspi_click.py' '" + UiTexts[221] + "' 2>/dev/null",
      &status);
  ASSERT_EQ(status, 0) << "the button " << UiTexts[221] << " over AT-SPI";
  EXPECT_TRUE(AudioStops(run)) << "paused";
  EXPECT_EQ(run.Session().Run("xdotool search --onlyvisible --name '^" + UiTexts[256] + "$' 2>/dev/null"), "")
      << "a bookmark list was shown";
  EXPECT_EQ(run.Close(), 0) << run.Stderr();
  EXPECT_TRUE(StoredBookmarks(run, MarksBookText()).empty());
}

TEST(SearchProgram, BookAndInTextSearchWalkedWithTheKeys) {
  const Written& book = SearchBook();
  PlayerRun run(/*in_own_mount_namespace=*/false, /*with_accessibility=*/true);
  ASSERT_NO_FATAL_FAILURE(SeedSearchingReader(run, book.folder));
  // The term dialog and the count message of each search.
  run.SetAnswers({"ok:needle", "ok", "ok:NEEDLE", "ok"});
  std::string why;
  ASSERT_TRUE(run.Start({}, &why)) << why;
  ASSERT_TRUE(run.Keys("alt+l"));
  // The title clip, then the book from its first phrase: once that has been
  // heard too, the reading is in the long second phrase. The first R goes to
  // the first phrase, which it would not start anew while it was read.
  const double firstPhrase = book.clips[0][0].End() - book.clips[0][0].Begin();
  ASSERT_TRUE(run.WaitForAudio(book.clips[0][0].End() + firstPhrase + 0.5))
      << "the title clip and the first phrase were not heard\n"
      << run.Stderr();
  EXPECT_EQ(HitStates(run, "00"), "00");

  const auto messages = [&] {
    std::vector<std::string> found;
    for (const std::string& line : run.Session().Prompts())
      if (line.rfind("message\t", 0) == 0) found.push_back(line.substr(line.rfind('\t') + 1));
    return found;
  };
  struct Step {
    const char* keys;
    const char* message;  // the count message the key brings, or ""
    int heading, phrase;  // the hit heard from its start; -1: none
    const char* states;   // next, previous
  } steps[] = {
      // The book search right after the book opened: a hit in the first and
      // in the last phrase of the first heading, one row for two in one
      // phrase, and one in another heading, whose heading is selected first.
      {"F3", "5 Treffer.", -1, -1, "10"},
      {"r", "", 0, 0, "10"},
      {"r", "", 0, 2, "11"},
      {"r", "", 0, 4, "11"},
      {"r", "", 2, 0, "01"},
      {"shift+r", "", 0, 4, "11"},
      {"shift+r", "", 0, 2, "11"},
      {"shift+r", "", 0, 0, "10"},
      // The in-text search, in capitals: the first heading's page only.
      {"shift+F3", "4 Treffer.", -1, -1, "10"},
      {"r", "", 0, 0, "10"},
      {"r", "", 0, 2, "11"},
      {"shift+r", "", 0, 0, "10"},
      {"r", "", 0, 2, "11"},
      {"r", "", 0, 4, "01"},
  };
  std::map<std::string, std::vector<int16_t>> sources;
  for (const auto& heading : book.clips)
    if (!sources.count(heading[0].audio))
      sources[heading[0].audio] = Quartered(spoken_book::SourceSamples(book, heading[0].audio, kRate));
  size_t shown = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.keys) + " to " + std::to_string(step.heading) + "/" +
                 std::to_string(step.phrase));
    run.Audio().Clear();
    ASSERT_TRUE(run.Keys(step.keys));
    if (*step.message) {
      ASSERT_TRUE(WaitUntil([&] { return messages().size() > shown; }, 20000))
          << "no count message\n"
          << Lines(run.Session().Prompts());
      EXPECT_EQ(messages()[shown], step.message);
      shown = messages().size();
    }
    // The states while the capture goes on, so that the reading does not
    // go far beyond the hit before the next key.
    EXPECT_EQ(HitStates(run, step.states), step.states);
    if (step.heading >= 0) {
      ASSERT_TRUE(WaitUntil([&] { return run.Audio().SampleCount() >= kRate * 22 / 10; }, 60000))
          << "not playing\n"
          << run.Stderr();
      const spoken_book::Clip& clip = book.clips[step.heading][step.phrase];
      const double at = audio_fixtures::ClipHeardAt(Quartered(run.Audio().Samples()), sources.at(clip.audio),
                                                    clip.Begin(), 2.2, kSlowRate);
      EXPECT_GE(at, 0.0) << "the hit's phrase was not heard";
      EXPECT_LT(at, 2.0) << "not sought at once";
    }
  }
  ASSERT_TRUE(run.Keys("space"));
  EXPECT_EQ(run.Close(), 0) << run.Stderr();
}

}  // namespace
