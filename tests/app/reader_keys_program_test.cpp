// The reader's keys on the real program, pressed with XTest: S and Shift+S
// move page by page and G and Shift+G by group, each heard from its phrase
// on; the speed and volume keys change what is heard.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "player/app/settings_file.h"
#include "support/book_spoken_book.h"
#include "support/gui_audio_fixtures.h"
#include "support/gui_program_runner.h"
#include "support/temp_folder.h"

namespace {

using spoken_book::SharedPagedBook;
using spoken_book::Written;
constexpr int kRate = audio_fixtures::kCaptureRate;

// Where in heard (seconds from its start) the first 0.15 s of the clip at
// clipBegin of the audio file is heard, searched within the first
// withinSeconds; -1 when it is not heard there.
double HeardAt(const std::vector<int16_t>& heard, const std::vector<int16_t>& source, double clipBegin,
               double withinSeconds) {
  const long half = static_cast<long>(withinSeconds / 2 * kRate);
  double correlation = 0;
  const long lag = audio_fixtures::BestLag(source, static_cast<size_t>((clipBegin + 0.03) * kRate),
                                           kRate * 15 / 100, heard, half, half, &correlation);
  if (correlation < 0.6) return -1;
  return static_cast<double>(half + lag) / kRate;
}

TEST(ReaderKeysProgram, PageAndGroupKeysAreHeardFromTheirPhrase) {
  const Written& book = SharedPagedBook();
  PlayerRun run;
  SeedReader(run);
  run.SetAnswers({book.folder + "ncc.html"});
  std::string why;
  ASSERT_TRUE(run.Start({}, &why)) << why;
  ASSERT_TRUE(run.Keys("ctrl+o"));
  ASSERT_TRUE(run.WaitForAudio(book.clips[0][0].End() + 1.0)) << run.Stderr();
  const std::vector<int16_t> a0 = spoken_book::SourceSamples(book, "a0.mp3", kRate);
  struct Step {
    const char* keys;
    int heading, phrase;
    const std::vector<int16_t>* source;
  } steps[] = {
      {"s", 0, 2, &a0},        // page "2"
      {"s", 1, 1, &a0},        // page "3", in the next heading (its level sound first)
      {"shift+s", 0, 2, &a0},  // back to page "2"
      {"g", 0, 2, &a0},        // the first group, "Gruppe A"
      {"g", 1, 1, &a0},        // "Gruppe B"
      {"shift+g", 0, 2, &a0},  // back to "Gruppe A"
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.keys);
    run.Audio().Clear();
    ASSERT_TRUE(run.Keys(step.keys));
    ASSERT_TRUE(run.WaitForAudio(2.2)) << run.Stderr() << "\nprompts:\n"
                                       << [&] {
                                            std::string text;
                                            for (const std::string& line : run.Session().Prompts())
                                              text += line + "\n";
                                            return text;
                                          }();
    const double at =
        HeardAt(run.Audio().Samples(), *step.source, book.clips[step.heading][step.phrase].Begin(), 2.2);
    EXPECT_GE(at, 0.0) << "the page's phrase was not heard";
    // Sought at once (after a level sound at most), not reached by playing on.
    EXPECT_LT(at, 2.0);
  }
  // Paused before the end, so that no phrase is being marked while the
  // window closes (what the close does then is another test's).
  ASSERT_TRUE(run.Keys("space"));
  EXPECT_EQ(run.Close(), 0) << run.Stderr();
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
  const double normal = rms(0.8);
  ASSERT_GT(normal, 100.0);
  // Shift+L six times from 50: silence; the steps stop there.
  ASSERT_TRUE(run.Keys("shift+l shift+l shift+l shift+l shift+l shift+l"));
  EXPECT_LT(rms(0.8), 1.0);
  ASSERT_TRUE(run.Keys("l"));
  const double tenth = rms(0.8);
  EXPECT_GT(tenth, 1.0);
  EXPECT_LT(tenth, normal * 0.5);
  ASSERT_TRUE(run.Keys("ctrl+l"));
  EXPECT_GT(rms(0.8), normal * 0.6);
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
