// A reader's paths on the real program, judged by what is heard: Stop and
// then a phrase key, a close, a bookmark or a command that plays on without
// moving; a heading's end without automatic playback in a heading
// that goes on in the file of the heading before it, the two heading buttons
// with the tree in the panel and docked, letters typed in either tree, a
// book-search hit in a later phrase of another heading; the search state a
// heading change leaves, read over AT-SPI as a screen reader finds the menu;
// and two headings in one SMIL file heard in continuous play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "player/app/control_ids.h"
#include "player/app/ui_texts.h"
#include "support/book_spoken_book.h"
#include "support/book_spoken_fixture.h"
#include "support/gui_audio_fixtures.h"
#include "support/gui_menu_states.h"
#include "support/gui_program_runner.h"

namespace {

using spoken_book::Written;
constexpr int kRate = audio_fixtures::kCaptureRate;

// Three headings of long phrases, each phrase beginning with a word of its
// own, so that a phrase is told from the others by its first half second.
// Heading 1 goes on in the file of heading 0, so its first clip begins well
// after 0 s, and every clip of it follows on from the one before; it ends
// with that file. "river" is in the middle phrase of heading 0 (found by the
// search in the text), "lantern" in the second phrase of heading 1 only
// (found by the book search). The last heading is long too: on a slow
// machine a test may take some seconds between two presses, and a heading
// that ended meanwhile would start the book over under it.
spoken_book::Book PathsBookText() {
  spoken_book::Book b;
  b.title = "Paths book";
  b.identifier = "kel-paths-0001";
  b.headings = {
      {1,
       {"Paths book.", "Rivers run slowly through the opening chapter, word after word, for a good while.",
        "Mountains close the opening chapter after one more long sentence, spoken slowly."},
       "w0.mp3"},
      {1,
       {"Second chapter.", "Lanterns light the first long sentence of it, which goes on for a good while.",
        "Bridges fill the next long sentence, which takes its time too, and more time after that.",
        "Gardens close the second chapter after a good while of slow speech."},
       "w0.mp3"},
      {1,
       {"Final chapter.", "Windows open onto one long sentence of its own, spoken slowly to the end.",
        "Harbours keep the closing sentence of the book, which also takes a good while to say."},
       "w2.mp3"},
  };
  // Page "1" and group A at the middle phrase of heading 0, page "2" and
  // group B at the third phrase of heading 1: the first and the last.
  b.pages = {{0, 1, "1"}, {1, 2, "2"}};
  b.groups = {{0, 1, "Gruppe A"}, {1, 2, "Gruppe B"}};
  return b;
}

const Written& PathsBook() {
  static const Written book =
      spoken_book::Write(spoken_book::SharedBooks().Path() + "paths/", PathsBookText());
  return book;
}

// The paths book with headings 0 and 1 in one SMIL file, as producers that
// make a SMIL file per audio file write it: heading 1's link names its first
// par in h0.smil. The clips and the rows of the phrases stay as they were.
const Written& OneSmilPathsBook() {
  static const Written book = [] {
    Written copy = PathsBook();
    copy.folder = spoken_book::SharedBooks().Path() + "paths-one-smil/";
    std::filesystem::create_directories(copy.folder);
    for (const auto& entry : std::filesystem::directory_iterator(PathsBook().folder))
      std::filesystem::copy_file(entry.path(), copy.folder + entry.path().filename().string(),
                                 std::filesystem::copy_options::overwrite_existing);
    const auto write = [&](const std::string& name, const std::string& text) {
      std::ofstream(copy.folder + name, std::ios::binary) << text;
    };
    const auto relinked = [](std::string text) {
      for (size_t at; (at = text.find("h1.smil#")) != std::string::npos;) text[at + 1] = '0';
      return text;
    };
    const std::string second = ReadFile(copy.folder + "h1.smil");
    const size_t pars = second.find("<par "), end = second.find("</seq>");
    std::string first = ReadFile(copy.folder + "h0.smil");
    first.insert(first.find("</seq>"), second.substr(pars, end - pars));
    write("h0.smil", first);
    std::filesystem::remove(copy.folder + "h1.smil");
    write("ncc.html", relinked(ReadFile(copy.folder + "ncc.html")));
    write("text.html", relinked(ReadFile(copy.folder + "text.html")));
    return copy;
  }();
  return book;
}

// Sound at a quarter of the capture rate (see audio_fixtures::Quartered):
// long enough snippets are compared in reasonable time.
constexpr int kSlowRate = kRate / 4;
using audio_fixtures::Quartered;

const std::vector<int16_t>& Source(const std::string& audio) {
  static const std::vector<int16_t> w0 = Quartered(spoken_book::SourceSamples(PathsBook(), "w0.mp3", kRate));
  static const std::vector<int16_t> w2 = Quartered(spoken_book::SourceSamples(PathsBook(), "w2.mp3", kRate));
  return audio == "w0.mp3" ? w0 : w2;
}

struct Reader {
  bool autoPlay = true;
  bool treeDocked = true;
  bool headingSounds = true;
};

// A reader whose last book is the paths book (or book), kept at the phrase's
// begin.
void SeedAt(PlayerRun& run, const Reader& how, int heading, int phrase, const Written& book = PathsBook()) {
  SeededReader reader;
  reader.autoPlay = how.autoPlay;
  reader.treeDocked = how.treeDocked;
  reader.headingSounds = how.headingSounds;
  reader.lastBook = book.folder;
  ASSERT_NO_FATAL_FAILURE(SeedReader(run, reader));
  const spoken_fixture::SpokenBook spoken{PathsBookText(), book, spoken_fixture::ReadInfo(book.folder)};
  ASSERT_TRUE(run.WriteDataFile("AResume.rv", spoken.PlaceRecord(heading, phrase)));
}

const spoken_book::Clip& ClipOf(int heading, int phrase) { return PathsBook().clips[heading][phrase]; }

// Where (seconds into heard, quartered) the phrase's clip from `offset`
// seconds after its begin is heard, for 0.4 s, within the first `within`
// seconds; -1 when it is not.
double HeardAtSlow(const std::vector<int16_t>& heard, int heading, int phrase, double within,
                   double offset = 0) {
  const spoken_book::Clip& clip = ClipOf(heading, phrase);
  const double lead = 0.05;  // past the clip's first breath
  const double at = audio_fixtures::SnippetHeardAt(heard, Source(clip.audio), clip.Begin() + offset + lead,
                                                   within, kSlowRate);
  return at < 0 ? -1 : std::max(0.0, at - lead);
}

// The same on the heard samples as captured.
double HeardAt(const std::vector<int16_t>& heard, int heading, int phrase, double within) {
  return HeardAtSlow(Quartered(heard), heading, phrase, within);
}

// The phrase's clip, from `later` seconds after its begin, is heard at
// `at + later` of the capture: the reading went on in that phrase.
bool GoesOnIn(const std::vector<int16_t>& heard, double at, double later, int heading, int phrase) {
  const size_t from = static_cast<size_t>((at + later - 0.2) * kRate);
  if (from >= heard.size()) return false;
  const std::vector<int16_t> rest = Quartered(heard, from, heard.size());
  const double found = HeardAtSlow(rest, heading, phrase, 0.4, later);
  return found >= 0;
}

// Opens the last book (Alt+L) and waits until the phrase it is kept at is
// heard; the capture then holds what was heard since that phrase began.
void OpenAndHear(PlayerRun& run, int heading, int phrase) {
  std::string why;
  ASSERT_TRUE(run.Start({}, &why)) << why;
  run.Audio().Clear();
  ASSERT_TRUE(run.Keys("alt+l"));
  // The title clip comes first, and may run on a moment past its end into
  // the book's next phrase: only what follows it counts. Without heading
  // sounds the kept phrase may follow the title at once, its begin within
  // that moment: it is looked for from a little later in it.
  const double kPastTheTitle = 0.5;
  const size_t title = static_cast<size_t>((ClipOf(0, 0).End() + 0.3) * kRate);
  ASSERT_TRUE(WaitUntil(
      [&] {
        const std::vector<int16_t> all = run.Audio().Samples();
        if (all.size() <= title) return false;
        const std::vector<int16_t> heard(all.begin() + static_cast<long>(title), all.end());
        const double within = static_cast<double>(heard.size()) / kRate - 0.5;
        return within > 0.5 && HeardAtSlow(Quartered(heard), heading, phrase, within, kPastTheTitle) >= 0;
      },
      60000, 200))
      << "the kept phrase was not heard\n"
      << run.Diagnosis();
}

// Where each phrase of the book is heard in the first `within` seconds, for
// a failure message.
std::string WhatWasHeard(const std::vector<int16_t>& heard, double within) {
  std::string text = "heard " + std::to_string(static_cast<double>(heard.size()) / kRate) + " s:";
  for (size_t h = 0; h < PathsBook().clips.size(); ++h)
    for (size_t p = 0; p < PathsBook().clips[h].size(); ++p) {
      const double at = HeardAt(heard, static_cast<int>(h), static_cast<int>(p), within);
      if (at >= 0) text += " " + std::to_string(h) + "/" + std::to_string(p) + " at " + std::to_string(at);
    }
  return text;
}

// Waits for `seconds` of sound after the key and gives where the phrase is
// heard in them (-1: not there, and what was heard in *what).
double HeardAfter(PlayerRun& run, int heading, int phrase, double seconds, std::string* what = nullptr) {
  if (!run.WaitForAudio(seconds + 0.5)) return -1;
  const std::vector<int16_t> heard = run.Audio().Samples();
  const double at = HeardAt(heard, heading, phrase, seconds);
  if (at < 0 && what) *what = WhatWasHeard(heard, seconds);
  return at;
}

// Waits until the phrase is heard within the first `seconds` of sound after
// the key, for at most `seconds` + 0.5 s of sound, and gives where (-1: not
// there, and what was heard in *what). Unlike HeardAfter it returns as soon
// as the phrase is heard, so that a reader's next press follows while the
// heading still plays, also where each look at the sound is slow.
double HeardOnceAfter(PlayerRun& run, int heading, int phrase, double seconds, std::string* what) {
  const size_t enough = static_cast<size_t>((seconds + 0.5) * kRate);
  std::vector<int16_t> heard;
  double at = -1;
  WaitUntil(
      [&] {
        heard = run.Audio().Samples();
        const double within = std::min(seconds, static_cast<double>(heard.size()) / kRate - 0.5);
        if (within > 0.5) at = HeardAt(heard, heading, phrase, within);
        return at >= 0 || heard.size() >= enough;
      },
      60000, 200);
  if (at < 0) *what = WhatWasHeard(heard, seconds);
  return at;
}

// Opens the book kept at the phrase, waits until the phrase is heard, and
// stops the reading there with the Stop button.
void HearThenStop(PlayerRun& run, bool autoPlay, int heading, int phrase,
                  const std::vector<std::string>& answers = {}) {
  ASSERT_NO_FATAL_FAILURE(SeedAt(run, {autoPlay, true, true}, heading, phrase));
  if (!answers.empty()) run.SetAnswers(answers);
  ASSERT_NO_FATAL_FAILURE(OpenAndHear(run, heading, phrase));
  ASSERT_TRUE(CallPlayer(run, "Command", std::to_string(kIdButtonStop)));
  ASSERT_TRUE(AudioStops(run)) << "stopped\n" << run.Diagnosis();
}

TEST(ReaderPathsProgram, StopThenAPhraseKeyIsHeardFromThatPhraseAndNothingElseStarts) {
  const struct {
    const char* name;
    bool autoPlay;
    const char* key;
    int phrase;  // the phrase heard after the key
  } cases[] = {
      {"automatic playback, P", true, "p", 3},
      {"automatic playback, Shift+P", true, "shift+p", 1},
      {"no automatic playback, P", false, "p", 3},
      {"no automatic playback, Shift+P", false, "shift+p", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerRun run;
    // The stop button, in the middle of the heading's middle phrase.
    ASSERT_NO_FATAL_FAILURE(HearThenStop(run, c.autoPlay, 1, 2));
    // A stop is no heading's end: neither the next heading nor the
    // heading's start comes by itself.
    run.Audio().Clear();
    EXPECT_FALSE(run.WaitForAudio(0.2, 2500)) << "something started after the stop";
    run.Audio().Clear();
    ASSERT_TRUE(run.Keys(c.key));
    std::string what;
    const double at = HeardAfter(run, 1, c.phrase, 1.5, &what);
    EXPECT_GE(at, 0.0) << "the phrase next to the stopped one was not heard; " << what;
    EXPECT_LT(at, 1.0) << "not sought at once";
    // And the reading goes on in it: no timer takes it back or away.
    if (at >= 0) {
      ASSERT_TRUE(run.WaitForAudio(at + 2.2 - static_cast<double>(run.Audio().SampleCount()) / kRate));
      EXPECT_TRUE(GoesOnIn(run.Audio().Samples(), at, 1.5, 1, c.phrase)) << "the phrase did not go on";
    }
    ASSERT_TRUE(run.Keys("space"));
    EXPECT_EQ(run.Close(), 0) << run.Stderr();
  }
}

TEST(ReaderPathsProgram, AHeadingThatGoesOnInASharedFileEndsPausedAtItsFirstPhraseAndTheKeysGoOnFromThere) {
  const struct {
    const char* name;
    const char* key;
    int phrase;  // heard after the key
  } cases[] = {
      {"P: the second phrase", "p", 1},
      {"Space: the first phrase", "space", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerRun run;
    // Heading 1's last phrase, without automatic playback: the heading ends
    // with its file.
    ASSERT_NO_FATAL_FAILURE(SeedAt(run, {false, true, true}, 1, 3));
    ASSERT_NO_FATAL_FAILURE(OpenAndHear(run, 1, 3));
    ASSERT_TRUE(AudioStops(run, 30000)) << "the heading did not end\n" << run.Diagnosis();
    run.Audio().Clear();
    EXPECT_FALSE(run.WaitForAudio(0.2, 2500)) << "something started after the heading's end";
    run.Audio().Clear();
    ASSERT_TRUE(run.Keys(c.key));
    std::string what;
    const double at = HeardAfter(run, 1, c.phrase, 1.5, &what);
    EXPECT_GE(at, 0.0) << "not heard from the phrase; " << what;
    EXPECT_LT(at, 1.0);
    // No bounce back to the heading's first phrase.
    if (at >= 0) {
      ASSERT_TRUE(run.WaitForAudio(at + 2.2 - static_cast<double>(run.Audio().SampleCount()) / kRate));
      EXPECT_TRUE(GoesOnIn(run.Audio().Samples(), at, 1.5, 1, c.phrase)) << "the phrase did not go on";
    }
    ASSERT_TRUE(run.Keys("space"));
    EXPECT_EQ(run.Close(), 0) << run.Stderr();
  }
}

TEST(ReaderPathsProgram, TheHeadingButtonsMoveToTheNextAndPreviousHeadingWhichIsHeard) {
  for (const bool docked : {false, true}) {
    SCOPED_TRACE(docked ? "the tree docked" : "the tree in the panel");
    PlayerRun run;
    ASSERT_NO_FATAL_FAILURE(SeedAt(run, {true, docked, true}, 0, 1));
    ASSERT_NO_FATAL_FAILURE(OpenAndHear(run, 0, 1));
    const struct {
      int button;
      int heading;
    } steps[] = {
        // Heading 1 goes on in the file of heading 0: it must be loaded again.
        {kIdButtonNextHeading, 1},
        {kIdButtonNextHeading, 2},
        {kIdButtonPreviousHeading, 1},
        {kIdButtonPreviousHeading, 0},
    };
    for (const auto& step : steps) {
      SCOPED_TRACE(std::string(step.button == kIdButtonNextHeading ? "next" : "previous") +
                   " heading button, to heading " + std::to_string(step.heading));
      run.Audio().Clear();
      ASSERT_TRUE(CallPlayer(run, "Command", std::to_string(step.button)));
      // The level sound first, then the heading's first phrase.
      std::string what;
      const double at = HeardOnceAfter(run, step.heading, 0, 4.0, &what);
      EXPECT_GE(at, 0.0) << "the heading's first phrase was not heard; " << what << "\n" << run.Stderr();
      EXPECT_LT(at, 3.5);
    }
    ASSERT_TRUE(run.Keys("space"));
    EXPECT_EQ(run.Close(), 0) << run.Stderr();
  }
}

// The heading tree's selected row as a screen reader finds it (the tree on
// the screen: docked, or in the open panel).
std::string SelectedHeading(PlayerRun& run) {
  std::string out =
      run.Session().Run("/usr/bin/python3 '" KEL_SOURCE_DIR "/tests/app/atspi_tree.py' current 2>&1");
  return out.substr(0, out.find('\t'));
}

TEST(ReaderPathsProgram, ALetterTypedInTheHeadingTreeKeepsItsSelectionAndTheNextHeadingFollows) {
  const std::string first = PathsBookText().headings[0].phrases[0];
  const std::string second = PathsBookText().headings[1].phrases[0];
  for (const bool docked : {true, false}) {
    SCOPED_TRACE(docked ? "the tree docked" : "the tree in the panel");
    PlayerRun run(/*in_own_mount_namespace=*/false, /*with_accessibility=*/true);
    // The heading's last phrase: its end comes a few seconds after the letters.
    ASSERT_NO_FATAL_FAILURE(SeedAt(run, {true, docked, true}, 0, 2));
    ASSERT_NO_FATAL_FAILURE(OpenAndHear(run, 0, 2));
    // Letters that no key has, typed where the reader is in the tree: the
    // docked tree has the focus after the opening; the panel's comes with F6.
    if (docked) {
      ASSERT_TRUE(WaitUntil([&] { return SelectedHeading(run) == first; }, 20000))
          << "awaited the first heading selected over AT-SPI, found \"" << SelectedHeading(run) << "\"";
      ASSERT_TRUE(FocusIs(run.Session(), kIdDockedTree)) << "the focus is not in the docked tree";
      run.Audio().Clear();
      ASSERT_TRUE(run.Keys("x b z"));
    } else {
      ASSERT_TRUE(run.Keys("F6"));
      LoadGermanTexts();
      ASSERT_TRUE(WaitUntil([&] { return SelectedHeading(run) == first; }, 20000))
          << "awaited the first heading selected in the panel, found \"" << SelectedHeading(run) << "\"";
      ASSERT_TRUE(run.KeysTo(UiTexts[259], "x b z")) << "no heading panel";
      EXPECT_EQ(SelectedHeading(run), first) << "the panel's tree lost its selection";
      run.Audio().Clear();
      ASSERT_TRUE(run.KeysTo(UiTexts[259], "Escape"));  // closes the panel, playback resumes
    }
    if (docked) {
      EXPECT_EQ(SelectedHeading(run), first) << "the letters moved or emptied the selection";
    }
    // The heading's end: its level sound, then the next heading's first phrase.
    std::string what;
    const double at = HeardOnceAfter(run, 1, 0, 15.0, &what);
    EXPECT_GE(at, 0.0) << "the next heading was not heard; " << what << "\n" << run.Diagnosis();
    if (docked) {
      EXPECT_TRUE(WaitUntil([&] { return SelectedHeading(run) == second; }, 20000))
          << "the tree does not follow the reading: \"" << SelectedHeading(run) << "\"";
    }
    ASSERT_TRUE(run.Keys("space"));
    EXPECT_EQ(run.Close(), 0) << run.Stderr();
  }
}

TEST(ReaderPathsProgram, ABookSearchHitInALaterPhraseOfAnotherHeadingIsHeardFromItsPhrase) {
  PlayerRun run(/*in_own_mount_namespace=*/false, /*with_accessibility=*/true);
  // No heading sounds: the first sound after the jump is the hit's.
  ASSERT_NO_FATAL_FAILURE(SeedAt(run, {true, true, false}, 0, 1));
  run.SetAnswers({"ok:lantern", "ok", "ok:river", "ok"});
  ASSERT_NO_FATAL_FAILURE(OpenAndHear(run, 0, 1));
  const auto hitStates = [&](const std::string& expected) {
    return MenuStates(run.Session(), "Suche", {"Nächstes", "Vorheriges"}, expected);
  };
  // The book search: one hit, in heading 1's second phrase, whose clip
  // follows on from the heading's first.
  ASSERT_TRUE(CallPlayer(run, "Command", std::to_string(kCmdSearchBook)));
  ASSERT_TRUE(WaitUntil([&] { return run.Session().Prompts().size() >= 2; }, 20000))
      << "the search's dialog and count message";
  EXPECT_EQ(hitStates("10"), "10");
  run.Audio().Clear();
  ASSERT_TRUE(run.Keys("r"));
  // What plays on until the jump lands is heading 0's; the first sound of
  // heading 1 is the hit's phrase, never the heading's first.
  std::string what;
  const double at = HeardAfter(run, 1, 1, 2.5, &what);
  EXPECT_GE(at, 0.0) << "the hit's phrase was not heard; " << what << "\n" << run.Stderr();
  EXPECT_LT(at, 2.0) << "not sought at once";
  EXPECT_LT(HeardAt(run.Audio().Samples(), 1, 0, 2.5), 0.0) << "heard from the heading's first phrase";
  EXPECT_EQ(hitStates("00"), "00") << "one hit: R and Shift+R greyed on it";

  // The search in the text of heading 0, then a change of heading: its
  // hits are gone, R and Shift+R greyed, and the panel shows no list.
  run.Audio().Clear();
  ASSERT_TRUE(CallPlayer(run, "Command", std::to_string(kIdButtonPreviousHeading)));
  EXPECT_GE(HeardAfter(run, 0, 0, 1.5), 0.0) << "back in heading 0";
  ASSERT_TRUE(CallPlayer(run, "Command", std::to_string(kCmdSearchText)));
  ASSERT_TRUE(WaitUntil([&] { return run.Session().Prompts().size() >= 4; }, 20000))
      << "the search's dialog and count message";
  EXPECT_EQ(hitStates("10"), "10") << "a hit in the text";
  ASSERT_TRUE(CallPlayer(run, "Command", std::to_string(kIdButtonNextHeading)));
  EXPECT_EQ(hitStates("00"), "00") << "the hits of another heading's text are walked no more";
  LoadGermanTexts();
  ASSERT_TRUE(CallPlayer(run, "Command", std::to_string(kIdButtonSearches)));
  EXPECT_FALSE(WaitUntil(
      [&] {
        return !run.Session()
                    .Run("xdotool search --onlyvisible --name '^" + UiTexts[258] + "$' 2>/dev/null")
                    .empty();
      },
      2000))
      << "a list of hits was shown";
  ASSERT_TRUE(run.Keys("space"));
  EXPECT_EQ(run.Close(), 0) << run.Stderr();
}

TEST(ReaderPathsProgram, TwoHeadingsInOneSmilFileAreEachHeardOnceInContinuousPlay) {
  PlayerRun run;
  ASSERT_NO_FATAL_FAILURE(SeedAt(run, {true, true, true}, 0, 1, OneSmilPathsBook()));
  ASSERT_NO_FATAL_FAILURE(OpenAndHear(run, 0, 1));
  // From heading 0's second phrase on to the first of heading 2, with a
  // few seconds for the level sounds and a busy machine.
  double length = 6;
  for (const auto& [heading, phrase] : {std::pair{0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {1, 3}})
    length += ClipOf(heading, phrase).End() - ClipOf(heading, phrase).Begin();
  const size_t title = static_cast<size_t>((ClipOf(0, 0).End() + 0.3) * kRate);
  ASSERT_TRUE(run.WaitForAudio(static_cast<double>(title) / kRate + length, 120000)) << run.Diagnosis();
  const std::vector<int16_t> all = run.Audio().Samples();
  const std::vector<int16_t> heard(all.begin() + static_cast<long>(title), all.end());
  const double within = static_cast<double>(heard.size()) / kRate - 0.5;
  const std::string what = WhatWasHeard(heard, within);

  // Each phrase once, in the book's order, and heading 2 right after heading
  // 1: neither heading hears the other's phrases again.
  double last = -1;
  for (const auto& [heading, phrase] : {std::pair{0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 0}}) {
    SCOPED_TRACE("phrase " + std::to_string(heading) + "/" + std::to_string(phrase));
    const double at = HeardAt(heard, heading, phrase, within);
    EXPECT_GT(at, last) << what;
    if (at < 0) break;
    last = at;
    // Not heard again later on.
    const double after = at + ClipOf(heading, phrase).End() - ClipOf(heading, phrase).Begin();
    const size_t from = static_cast<size_t>(after * kRate);
    if (from + kRate < heard.size()) {
      const std::vector<int16_t> rest(heard.begin() + static_cast<long>(from), heard.end());
      EXPECT_LT(HeardAt(rest, heading, phrase, static_cast<double>(rest.size()) / kRate - 0.5), 0.0)
          << "heard twice; " << what;
    }
  }
  EXPECT_LT(HeardAt(heard, 0, 0, within), 0.0) << "heading 0 began again; " << what;
  ASSERT_TRUE(run.Keys("space"));
  EXPECT_EQ(run.Close(), 0) << run.Stderr();
}

// After the reader's Stop the reading position is the stopped phrase: the
// place kept at the exit is inside it, and the next start is heard from it.
TEST(ReaderPathsProgram, StopThenCloseThenStartAgainIsHeardFromTheStoppedPhrase) {
  for (const bool autoPlay : {true, false}) {
    SCOPED_TRACE(autoPlay ? "automatic playback" : "no automatic playback");
    PlayerRun run;
    ASSERT_NO_FATAL_FAILURE(HearThenStop(run, autoPlay, 1, 2));
    ASSERT_EQ(run.Close(), 0) << run.Stderr();
    const std::vector<std::string> lines = run.ReadDataFile("AResume.rv");
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[7], ClipOf(1, 2).begin) << "the place kept is not the stopped phrase's begin";
    EXPECT_EQ(lines[8], std::to_string(PathsBook().ParRow(1, 2)));
    ASSERT_NO_FATAL_FAILURE(OpenAndHear(run, 1, 2));
    // Nothing of the book's start after its title: the stopped phrase is
    // the first heard.
    const std::vector<int16_t> all = run.Audio().Samples();
    const size_t title = static_cast<size_t>((ClipOf(0, 0).End() + 0.3) * kRate);
    ASSERT_GT(all.size(), title);
    const std::vector<int16_t> after(all.begin() + static_cast<long>(title), all.end());
    EXPECT_LT(HeardAt(after, 0, 1, static_cast<double>(after.size()) / kRate - 0.5), 0.0)
        << "the book's start was heard";
    ASSERT_TRUE(run.Keys("space"));
    EXPECT_EQ(run.Close(), 0) << run.Stderr();
  }
}

TEST(ReaderPathsProgram, StopThenABookmarkThenAnotherHeadingThenTheBookmarkIsHeardFromThePhrasesStart) {
  for (const bool autoPlay : {true, false}) {
    SCOPED_TRACE(autoPlay ? "automatic playback" : "no automatic playback");
    PlayerRun run;
    ASSERT_NO_FATAL_FAILURE(HearThenStop(run, autoPlay, 1, 2));
    ASSERT_TRUE(run.Keys("ctrl+m"));
    // Kept at once, at the stopped phrase's begin.
    std::vector<std::string> marks;
    ASSERT_TRUE(WaitUntil([&] { return (marks = run.ReadDataFile("MResume.rv")).size() == 10u; }, 10000));
    EXPECT_NEAR(std::atof(marks[7].c_str()), ClipOf(1, 2).Begin(), 0.001);
    run.Audio().Clear();
    ASSERT_TRUE(CallPlayer(run, "Command", std::to_string(kIdButtonNextHeading)));
    std::string what;
    ASSERT_GE(HeardOnceAfter(run, 2, 0, 4.0, &what), 0.0) << "the next heading was not heard; " << what;
    run.Audio().Clear();
    ASSERT_TRUE(run.Keys("m"));
    const double at = HeardAfter(run, 1, 2, 3.0, &what);
    EXPECT_GE(at, 0.0) << "the bookmark's phrase was not heard from its start; " << what;
    EXPECT_LT(at, 2.5);
    ASSERT_TRUE(run.Keys("space"));
    EXPECT_EQ(run.Close(), 0) << run.Stderr();
  }
}

// Stop, then a command that pauses and plays again without moving: the
// stopped phrase is heard, not the file from 0 s, and the playback loop
// follows it: at the heading's end the next heading comes, or without
// automatic playback the heading's first phrase waits paused.
void StopThenPlayOn(bool autoPlay) {
  const struct {
    const char* name;
    int heading, phrase;  // the stopped phrase
    std::vector<std::string> answers;
    int button;        // pressed after the stop, or
    const char* keys;  // these keys
  } cases[] = {
      {"the next-page button at the last page", 1, 2, {}, kIdButtonNextPage, ""},
      {"Alt+S, a page the book does not have", 1, 2, {"ok:99", "ok"}, 0, "alt+s"},
      {"Shift+G before the first group", 1, 2, {}, 0, "shift+g"},
      {"the previous-page button at the first page", 0, 1, {}, kIdButtonPreviousPage, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerRun run;
    ASSERT_NO_FATAL_FAILURE(HearThenStop(run, autoPlay, c.heading, c.phrase, c.answers));
    run.Audio().Clear();
    if (c.button)
      ASSERT_TRUE(CallPlayer(run, "Command", std::to_string(c.button)));
    else
      ASSERT_TRUE(run.Keys(c.keys));
    std::string what;
    const double at = HeardAfter(run, c.heading, c.phrase, 2.0, &what);
    EXPECT_GE(at, 0.0) << "the stopped phrase was not heard; " << what;
    EXPECT_LT(at, 1.5);
    const int last = static_cast<int>(PathsBook().clips[c.heading].size()) - 1;
    const int next = c.heading + 1;
    const double rest = ClipOf(c.heading, last).End() - ClipOf(c.heading, c.phrase).Begin();
    if (autoPlay) {
      // The next heading, after its level sound.
      ASSERT_TRUE(WaitUntil([&] { return HeardAt(run.Audio().Samples(), next, 0, rest + 6.0) >= 0; },
                            static_cast<int>((rest + 20) * 1000), 500))
          << "the next heading did not come\n"
          << WhatWasHeard(run.Audio().Samples(), rest + 6.0);
    } else {
      ASSERT_TRUE(AudioStops(run, static_cast<int>((rest + 20) * 1000))) << "the heading did not end";
      EXPECT_LT(HeardAt(run.Audio().Samples(), next, 0, rest + 1.0), 0.0)
          << "it played on into the next heading";
      run.Audio().Clear();
      ASSERT_TRUE(run.Keys("space"));
      EXPECT_GE(HeardAfter(run, c.heading, 0, 1.5, &what), 0.0)
          << "not paused at the heading's first phrase; " << what;
    }
    ASSERT_TRUE(run.Keys("space"));
    EXPECT_EQ(run.Close(), 0) << run.Stderr();
  }
}

TEST(ReaderPathsProgram, StopThenACommandThatPlaysOnIsHeardFromTheStoppedPhraseWithAutomaticPlayback) {
  StopThenPlayOn(true);
}

TEST(ReaderPathsProgram, StopThenACommandThatPlaysOnIsHeardFromTheStoppedPhraseWithoutAutomaticPlayback) {
  StopThenPlayOn(false);
}

// A pause the reader makes is theirs: a resume still pending from the panel
// (F6 there and back, which leaves it paused) must not undo it when a menu
// closes later.
TEST(ReaderPathsProgram, TheReadersOwnPauseStaysPausedAfterTheHeadingPanelAndAMenu) {
  PlayerRun run;
  ASSERT_NO_FATAL_FAILURE(SeedAt(run, {true, false, true}, 0, 1));
  ASSERT_NO_FATAL_FAILURE(OpenAndHear(run, 0, 1));
  ASSERT_TRUE(run.Keys("F6"));
  ASSERT_TRUE(FocusIs(run.Session(), kIdPanelTree)) << "the heading panel's tree focused";
  ASSERT_TRUE(AudioStops(run)) << "the panel did not pause";
  // F6 in the panel: back in the text view, with the main window's sound,
  // and still paused.
  run.Session().Run("xdotool key F6");
  ASSERT_TRUE(FocusIs(run.Session(), kIdTextView)) << "back in the text view";
  ASSERT_TRUE(AudioStops(run));
  run.Audio().Clear();
  EXPECT_FALSE(run.WaitForAudio(1.0, 2000)) << "back from the panel by F6, it played";
  ASSERT_TRUE(run.Keys("space"));
  ASSERT_TRUE(run.WaitForAudio(0.5)) << "Space did not play";
  ASSERT_TRUE(run.Keys("space"));
  ASSERT_TRUE(AudioStops(run)) << "Space did not pause";
  ASSERT_TRUE(run.Keys("F10"));
  // Esc closes the menu, and Esc again leaves the menu bar.
  run.Session().Run("sleep 0.5; xdotool key Escape sleep 0.3 key Escape");
  ASSERT_TRUE(FocusIs(run.Session(), kIdTextView)) << "the menu closed";
  run.Audio().Clear();
  EXPECT_FALSE(run.WaitForAudio(0.2, 3000)) << "the menu's close undid the reader's pause";
  EXPECT_EQ(run.Close(), 0) << run.Stderr();
}

// The hits of a heading search are headings to go to: the first jump, a
// change of heading, must not take the second away, also after a search in
// the text.
TEST(ReaderPathsProgram, HeadingHitsAfterASearchInTheTextAreBothReachedByR) {
  PlayerRun run;
  ASSERT_NO_FATAL_FAILURE(SeedAt(run, {true, true, true}, 0, 1));
  run.SetAnswers({"ok:river", "ok", "ok:chapter", "ok"});
  ASSERT_NO_FATAL_FAILURE(OpenAndHear(run, 0, 1));
  ASSERT_TRUE(CallPlayer(run, "Command", std::to_string(kCmdSearchText)));
  ASSERT_TRUE(WaitUntil([&] { return run.Session().Prompts().size() >= 2; }, 20000));
  ASSERT_TRUE(CallPlayer(run, "Command", std::to_string(kCmdSearchHeadings)));
  ASSERT_TRUE(WaitUntil([&] { return run.Session().Prompts().size() >= 4; }, 20000));
  for (const int heading : {1, 2}) {
    SCOPED_TRACE("hit " + std::to_string(heading));
    run.Audio().Clear();
    ASSERT_TRUE(run.Keys("r"));
    std::string what;
    EXPECT_GE(HeardOnceAfter(run, heading, 0, 4.0, &what), 0.0)
        << "the hit's heading was not heard; " << what;
  }
  ASSERT_TRUE(run.Keys("space"));
  EXPECT_EQ(run.Close(), 0) << run.Stderr();
}

}  // namespace
