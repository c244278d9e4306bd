// The reader's keys on the real program, pressed with XTest: S and Shift+S
// move page by page, Alt+S goes to a typed page, the groups panel's list
// picks a group and G and Shift+G move by group, each heard from its phrase
// on; Space pauses and goes on wherever the focus is; the speed and volume
// keys change what is heard; keys typed while a book opens are done once it
// is open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "player/app/control_ids.h"
#include "player/app/settings_file.h"
#include "player/app/ui_texts.h"
#include "support/book_spoken_book.h"
#include "support/gui_audio_fixtures.h"
#include "support/gui_program_runner.h"
#include "support/temp_folder.h"

namespace {

using spoken_book::SharedPagedBook;
using spoken_book::Written;
constexpr int kRate = audio_fixtures::kCaptureRate;

using audio_fixtures::Quartered;

// Where in source (seconds) the length seconds of heard from the sample from
// on are heard, searched within the seconds around nearSeconds (the whole
// file when negative); -1 when they are nowhere. The book's phrases share
// words ("Page one starts here.", "Page two starts here."), so a search of
// the whole file wants a snippet longer than a word.
double WhereInSource(const std::vector<int16_t>& heard, size_t from, const std::vector<int16_t>& source,
                     double nearSeconds = -1, double around = 0.1, double length = 0.2) {
  const std::vector<int16_t> snippet = Quartered(heard, from, from + static_cast<size_t>(length * kRate));
  const std::vector<int16_t> reference = Quartered(source, 0, source.size());
  if (snippet.size() < static_cast<size_t>(kRate / 20)) return -1;
  const double quarterRate = kRate / 4.0;
  const long expected = nearSeconds < 0 ? static_cast<long>(reference.size() / 2)
                                        : static_cast<long>(nearSeconds * quarterRate);
  const long reach = nearSeconds < 0 ? expected : static_cast<long>(around * quarterRate);
  double correlation = 0;
  const long lag =
      audio_fixtures::BestLag(snippet, 0, snippet.size(), reference, expected, reach, &correlation);
  if (correlation < 0.7) return -1;
  return static_cast<double>(expected + lag) / quarterRate;
}

// How many prompts of that kind ("open", "page", "message") the player showed.
int Asked(PlayerRun& run, const std::string& kind) {
  int count = 0;
  for (const std::string& line : run.Session().Prompts()) count += line.substr(0, line.find('\t')) == kind;
  return count;
}

bool FocusIs(PlayerRun& run, int id) { return FocusIs(run.Session(), id); }

TEST(ReaderKeysProgram, PageAndGroupKeysAreHeardFromTheirPhrase) {
  LoadGermanTexts();  // the panel's caption
  const Written& book = SharedPagedBook();
  PlayerRun run;
  SeedReader(run);
  // The page dialog's answers, in the order the Alt+S steps below ask.
  run.SetAnswers({book.folder + "ncc.html", "ok:2", "ok:iv", "ok:IV", "ok"});
  std::string why;
  ASSERT_TRUE(run.Start({}, &why)) << why;
  ASSERT_TRUE(run.Keys("ctrl+o"));
  ASSERT_TRUE(run.WaitForAudio(book.clips[0][0].End() + 1.0)) << run.Stderr();
  const std::vector<int16_t> a0 = spoken_book::SourceSamples(book, "a0.mp3", kRate);
  const std::vector<int16_t> a2 = spoken_book::SourceSamples(book, "a2.mp3", kRate);
  const auto keys = [&](const char* keys) { return [&run, keys] { return run.Keys(keys); }; };
  // The groups button reached from the page with the keys, its panel's list
  // focused, and the entry below the current one picked with Down.
  const auto pickSecondGroup = [&] {
    if (!CallPlayer(run, "FocusTextView") || !FocusIs(run, kIdTextView)) return false;
    if (!run.Keys("Tab Tab Right Right") || !FocusIs(run, kIdButtonGroups)) return false;
    if (!run.Keys("Return") || !FocusIs(run, kIdPanelGroupList)) return false;
    // The panel paused; what is heard from here on is the pick's.
    AudioStops(run);
    run.Audio().Clear();
    // To the panel's window: the list has the player's focus before the
    // panel has the X server's.
    return run.KeysTo(UiTexts[257], "Down");
  };
  struct Step {
    const char* what;
    std::function<bool()> act;
    int heading, phrase;
    const std::vector<int16_t>* source;
  } steps[] = {
      {"Alt+S, typed \"2\": a page of the heading being heard", keys("alt+s"), 0, 2, &a0},
      {"S: page \"3\", in the next heading (its level sound first)", keys("s"), 1, 1, &a0},
      {"Shift+S: back to page \"2\"", keys("shift+s"), 0, 2, &a0},
      {"Alt+S, typed \"iv\" as the book writes it: another heading and file", keys("alt+s"), 2, 1, &a2},
      {"the groups panel, \"Gruppe B\" picked with Down", pickSecondGroup, 1, 1, &a0},
      {"G: \"Gruppe C\"", keys("g"), 3, 1, &a2},
      {"Shift+G: back to \"Gruppe B\"", keys("shift+g"), 1, 1, &a0},
      {"Shift+G: \"Gruppe A\"", keys("shift+g"), 0, 2, &a0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    run.Audio().Clear();
    ASSERT_TRUE(step.act());
    ASSERT_TRUE(run.WaitForAudio(2.2)) << run.Stderr() << "\nprompts:\n"
                                       << [&] {
                                            std::string text;
                                            for (const std::string& line : run.Session().Prompts())
                                              text += line + "\n";
                                            return text;
                                          }();
    const double at = audio_fixtures::ClipHeardAt(run.Audio().Samples(), *step.source,
                                                  book.clips[step.heading][step.phrase].Begin(), 2.2, kRate);
    EXPECT_GE(at, 0.0) << "the page's phrase was not heard";
    // Sought at once (after a level sound at most), not reached by playing on.
    EXPECT_LT(at, 2.0);
  }
  // "IV" is not how the book writes the page: the message, and playback
  // goes on where it was.
  run.Audio().Clear();
  ASSERT_TRUE(run.Keys("alt+s"));
  ASSERT_TRUE(run.WaitForAudio(0.5)) << run.Stderr();
  // Paused before the end, so that no phrase is being marked while the
  // window closes (what the close does then is another test's).
  ASSERT_TRUE(run.Keys("space"));
  EXPECT_EQ(run.Close(), 0) << run.Stderr();
  // What was asked: the book, three pages, the one message.
  std::vector<std::string> kinds;
  for (const std::string& line : run.Session().Prompts()) kinds.push_back(line.substr(0, line.find('\t')));
  EXPECT_EQ(kinds, (std::vector<std::string>{"open", "page", "page", "page", "message"}));
  const std::string message = run.Session().Prompts().back();
  EXPECT_EQ(message.substr(message.find('\t') + 1),
            "Gehe zu Seite...\tDie angegebene Seite wurde nicht gefunden.");
}

TEST(ReaderKeysProgram, SpacePausesAndGoesOnFromTheSamePlaceWhereverTheFocusIs) {
  const Written& book = SharedPagedBook();
  PlayerRun run;
  SeedReader(run);
  // The book; page "1" for each place below, so that no heading ends while
  // it is heard; the open dialog that Enter on the first button opens
  // (cancelled).
  run.SetAnswers({book.folder + "ncc.html", "ok:1", "ok:1", "ok:1", ""});
  std::string why;
  ASSERT_TRUE(run.Start({}, &why)) << why;
  ASSERT_TRUE(run.Keys("ctrl+o"));
  ASSERT_TRUE(run.WaitForAudio(book.clips[0][0].End() + 0.5)) << run.Stderr();
  const std::vector<int16_t> a0 = spoken_book::SourceSamples(book, "a0.mp3", kRate);
  struct Place {
    const char* name;
    std::function<bool()> focus;
    int id;
  } places[] = {
      {"the page", [&] { return CallPlayer(run, "FocusTextView"); }, kIdTextView},
      {"the current-text field", [&] { return CallPlayer(run, "Command", std::to_string(kCmdBrailleFocus)); },
       kIdCurrentTextField},
      // Space is a shortcut of the default profile: on a button it pauses
      // rather than clicks.
      {"the first button", [&] { return run.Keys("Tab"); }, kIdButtonOpenBook},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    ASSERT_TRUE(run.Keys("alt+s"));
    ASSERT_TRUE(place.focus());
    ASSERT_TRUE(FocusIs(run, place.id)) << "the focus on " << place.id;
    run.Audio().Clear();
    ASSERT_TRUE(run.WaitForAudio(1.0)) << "playing";
    ASSERT_TRUE(run.Keys("space"));
    ASSERT_TRUE(AudioStops(run)) << "paused";
    const std::vector<int16_t> before = run.Audio().Samples();
    const size_t lastStretch = kRate * 4 / 5;
    ASSERT_GT(before.size(), lastStretch);
    // Where the last 0.8 s before the pause are, and so where the pause was.
    const double lastHeard = WhereInSource(before, before.size() - lastStretch, a0, -1, 0.1, 0.8);
    ASSERT_GE(lastHeard, 0.0) << "the last sound before the pause is the book's";
    const double stoppedAt = lastHeard + 0.6;  // where its last 0.2 s begin
    EXPECT_FALSE(run.WaitForAudio(0.3, 1500)) << "nothing heard while paused";
    run.Audio().Clear();
    ASSERT_TRUE(run.Keys("space"));
    ASSERT_TRUE(run.WaitForAudio(0.5)) << "going on";
    EXPECT_GE(WhereInSource(run.Audio().Samples(), 0, a0, stoppedAt + 0.2), 0.0)
        << "went on from " << stoppedAt + 0.2 << " s in the file; heard from "
        << WhereInSource(run.Audio().Samples(), 0, a0) << " s, then from "
        << WhereInSource(run.Audio().Samples(), kRate / 5, a0) << " s";
    EXPECT_EQ(Asked(run, "open"), 1) << "no button was clicked";
  }
  // Enter clicks the focused button: the open dialog.
  ASSERT_TRUE(run.Keys("Return"));
  EXPECT_TRUE(WaitUntil([&] { return Asked(run, "open") == 2; })) << "the open dialog";
  ASSERT_TRUE(run.Keys("space"));
  EXPECT_EQ(run.Close(), 0) << run.Stderr();
}

// Space typed while the book opens (the reading behind its dialog, the
// title clip, the way to the reading position) is done once the book is
// open, as keys queued behind a blocking step would be: the book ends up
// paused, and the next Space goes on. A new book starts at its first phrase;
// the last book (Alt+L) goes back to its stored place and plays from there.
TEST(ReaderKeysProgram, SpaceTypedWhileTheBookOpensPausesItOnceItIsOpen) {
  const Written& book = SharedPagedBook();
  const double title = book.clips[0][0].End();
  const struct {
    const char* name;
    const char* keys;
    bool resumes;  // a run before leaves a stored place
  } ways[] = {
      {"a new book from the file dialog", "ctrl+o", false},
      {"the last book at its stored place", "alt+l", true},
  };
  const struct {
    const char* name;
    double heardFirst;  // seconds of the title clip heard before the key; 0: none
  } moments[] = {
      {"typed right after the open command", 0.0},
      {"typed while the title clip plays", 0.3},
      {"typed as the title clip ends", title - 0.05},
  };
  for (const auto& way : ways) {
    for (const auto& moment : moments) {
      SCOPED_TRACE(std::string(way.name) + ", " + moment.name);
      PlayerRun run;
      SeedReader(run);
      run.SetAnswers({book.folder + "ncc.html"});
      std::string why;
      if (way.resumes) {
        ASSERT_TRUE(run.Start({}, &why)) << why;
        ASSERT_TRUE(run.Keys("ctrl+o"));
        ASSERT_TRUE(run.WaitForAudio(title + 1.5)) << "the reading before";
        ASSERT_EQ(run.Close(), 0) << run.Stderr();
      }
      ASSERT_TRUE(run.Start({}, &why)) << why;
      run.Audio().Clear();
      ASSERT_TRUE(run.Keys(way.keys));
      if (moment.heardFirst > 0) {
        ASSERT_TRUE(run.WaitForAudio(moment.heardFirst)) << "the title clip";
      }
      ASSERT_TRUE(run.Keys("space"));
      // The title clip is heard in full (and a heading's sound prompt, which
      // keeps playing); then the book stays paused.
      const double heard = static_cast<double>(run.Audio().SampleCount()) / kRate;
      ASSERT_TRUE(run.WaitForAudio(std::max(0.0, title - 0.1 - heard))) << "the title clip\n"
                                                                        << run.Diagnosis();
      ASSERT_TRUE(AudioStops(run, 30000)) << "paused once open\n" << run.Diagnosis();
      run.Audio().Clear();
      EXPECT_FALSE(run.WaitForAudio(0.3, 3000)) << "the book played on after the Space typed while it opened";
      // Paused, not stopped: Space goes on.
      run.Audio().Clear();
      ASSERT_TRUE(run.Keys("space"));
      EXPECT_TRUE(run.WaitForAudio(0.5)) << "going on";
      EXPECT_EQ(run.Close(), 0) << run.Stderr();
    }
  }
}

TEST(ReaderKeysProgram, SpeedAndVolumeKeysChangeWhatIsHeard) {
  const Written& book = SharedPagedBook();
  PlayerRun run;
  SeedReader(run);
  run.SetAnswers({book.folder + "ncc.html"});
  std::string why;
  ASSERT_TRUE(run.Start({}, &why)) << why;
  ASSERT_TRUE(run.Keys("ctrl+o"));
  ASSERT_TRUE(run.WaitForAudio(book.clips[0][0].End() + 0.5)) << run.Stderr();
  const auto rms = [&](double seconds) {
    run.Audio().Clear();
    EXPECT_TRUE(run.WaitForAudio(seconds));
    const std::vector<int16_t> heard = run.Audio().Samples();
    return audio_fixtures::Rms(heard, kRate / 5, heard.size());
  };
  // How loud the heard audio is against the book's own at the same place, so
  // that a quiet stretch of speech or a pause between phrases is no change of
  // volume: piece by piece of a fifth of a second, each found in the book's
  // files (a piece of a sound prompt, found nowhere, is left out), after the
  // first piece (the volume change may still be on its way there).
  const std::vector<std::vector<int16_t>> sources = {spoken_book::SourceSamples(book, "a0.mp3", kRate),
                                                     spoken_book::SourceSamples(book, "a2.mp3", kRate)};
  const auto gain = [&](double seconds) {
    run.Audio().Clear();
    EXPECT_TRUE(run.WaitForAudio(seconds));
    const size_t piece = kRate / 5;
    double heardEnergy = 0, spokenEnergy = 0;
    int found = 0;
    // Listening on while too little of the book was heard (the window fell
    // on a heading's sound prompt): the volume stays as the keys left it.
    for (size_t from = piece, round = 0; found < 3 && round < 50; ++round) {
      const std::vector<int16_t> heard = run.Audio().Samples();
      for (; from + piece <= heard.size(); from += piece) {
        for (const std::vector<int16_t>& source : sources) {
          const double at = WhereInSource(heard, from, source);
          const size_t begin = static_cast<size_t>(at * kRate);
          if (at < 0 || begin + piece > source.size()) continue;
          heardEnergy += std::pow(audio_fixtures::Rms(heard, from, from + piece), 2);
          spokenEnergy += std::pow(audio_fixtures::Rms(source, begin, begin + piece), 2);
          ++found;
          break;
        }
      }
      if (found < 3 && !run.WaitForAudio(0.2)) break;
    }
    EXPECT_GE(found, 3) << "too little of the heard audio is in the book's files";
    return spokenEnergy > 0 ? std::sqrt(heardEnergy / spokenEnergy) : 0.0;
  };
  const double normal = gain(0.8);
  ASSERT_GT(normal, 0.1);
  // Shift+L six times from 50: silence, once the player has taken the keys
  // in (a busy machine may be a moment behind), and it stays; the steps stop
  // there.
  // (The sound prompt of a heading that begins meanwhile keeps its own
  // volume: only the book's audio counts.)
  ASSERT_TRUE(run.Keys("shift+l shift+l shift+l shift+l shift+l shift+l"));
  EXPECT_TRUE(WaitUntil([&] { return rms(0.4) < 1.0; }, 20000)) << "no silence after Shift+L";
  {
    run.Audio().Clear();
    EXPECT_TRUE(run.WaitForAudio(0.8));
    const std::vector<int16_t> heard = run.Audio().Samples();
    for (size_t from = 0; from + kRate / 5 <= heard.size(); from += kRate / 5) {
      if (audio_fixtures::Rms(heard, from, from + kRate / 5) < 1.0) continue;
      for (const std::vector<int16_t>& source : sources)
        EXPECT_LT(WhereInSource(heard, from, source), 0.0)
            << "the book heard at volume 0, " << from << " samples in";
    }
  }
  // L: a tenth of the whole (only what is heard counts, so the silence before
  // the key took effect does not).
  ASSERT_TRUE(run.Keys("l"));
  const double tenth = gain(0.8);
  EXPECT_GT(tenth, 0.0);
  EXPECT_LT(tenth, normal * 0.5);
  // Ctrl+L: the normal volume again, once the key is taken in.
  ASSERT_TRUE(run.Keys("ctrl+l"));
  EXPECT_TRUE(WaitUntil([&] { return gain(0.4) > normal * 0.6; }, 20000)) << "not back to the normal volume";
  // W six times from normal speed: 2.0, where the steps stop; the rate the
  // keys left is what the settings keep.
  ASSERT_TRUE(run.Keys("w w w w w w"));
  EXPECT_GT(rms(0.3), 100.0);
  ASSERT_TRUE(run.Keys("space"));
  EXPECT_EQ(run.Close(), 0) << run.Stderr();
  // The steps are kept: normal volume, and the speed the keys left.
  SettingsValues stored;
  ASSERT_TRUE(LoadSettingsFile(stored, run.DataPath("")));
  EXPECT_EQ(stored.options.PlaybackVolume, 50);
  EXPECT_NEAR(stored.options.PlaybackRate, 2.0, 1e-6);
}

}  // namespace
