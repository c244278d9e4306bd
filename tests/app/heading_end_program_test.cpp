// A heading's end without automatic playback, on the real program, judged
// by what is heard: the heading once, then silence, the player waiting at
// the heading's first phrase; Space then plays the heading again from that
// phrase, once. At normal speed and fast, in a heading of one phrase and in
// one of several, each in a file of its own (the first clip begins at 0 s,
// so the return to the start plays nothing of the file it seeks in).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/book_spoken_book.h"
#include "support/book_spoken_fixture.h"
#include "support/gui_audio_fixtures.h"
#include "support/gui_program_runner.h"

namespace {

using spoken_book::Written;
constexpr int kRate = audio_fixtures::kCaptureRate;
constexpr int kSlowRate = kRate / 4;

spoken_book::Book HeadingEndBookText() {
  spoken_book::Book b;
  b.title = "Heading end book";
  b.identifier = "kel-heading-end-0001";
  b.headings = {
      {1, {"Heading end book.", "It opens here."}, "e0.mp3"},
      {1, {"A single phrase makes up the whole of this heading, from its start to its end."}, "e1.mp3"},
      {1,
       {"Several phrases.", "The second of them follows the first one.",
        "And the third one closes the heading after them."},
       "e2.mp3"},
  };
  return b;
}

const Written& HeadingEndBook() {
  static const Written book =
      spoken_book::Write(spoken_book::SharedBooks().Path() + "heading-end/", HeadingEndBookText());
  return book;
}

// Seconds of sound the capture holds.
double Heard(PlayerRun& run) { return static_cast<double>(run.Audio().SampleCount()) / kRate; }

TEST(HeadingEndProgram, WithoutAutomaticPlaybackTheHeadingIsHeardOnceAndSpacePlaysItOnceFromItsStart) {
  const Written& book = HeadingEndBook();
  const struct {
    const char* name;
    double rate;
    int heading;
  } cases[] = {
      {"one phrase, normal speed", 1.0, 1},
      {"several phrases, normal speed", 1.0, 2},
      {"one phrase, fast", 2.1, 1},
      {"several phrases, fast", 2.1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto& clips = book.clips[c.heading];
    const double length = (clips.back().End() - clips.front().Begin()) / c.rate;
    PlayerRun run;
    SeededReader reader;
    reader.autoPlay = false;
    reader.lastBook = book.folder;
    reader.headingSounds = false;
    reader.rate = c.rate;
    ASSERT_NO_FATAL_FAILURE(SeedReader(run, reader));
    const spoken_fixture::SpokenBook spoken{HeadingEndBookText(), book,
                                            spoken_fixture::ReadInfo(book.folder)};
    ASSERT_TRUE(run.WriteDataFile("AResume.rv", spoken.PlaceRecord(c.heading, 0)));

    std::string why;
    ASSERT_TRUE(run.Start({}, &why)) << why;
    ASSERT_TRUE(AudioStops(run));  // the start sound
    run.Audio().Clear();
    ASSERT_TRUE(run.Keys("alt+l"));
    // The title, then the heading from its start; the wait for the silence
    // begins inside the heading, which follows the title at once.
    const spoken_book::Clip& title = book.clips[0][0];
    const double titleLength = title.End() - title.Begin();
    ASSERT_TRUE(run.WaitForAudio(titleLength + 0.2)) << run.Diagnosis();
    ASSERT_TRUE(AudioStops(run, 30000)) << run.Diagnosis();
    // Beyond the heading's length: the watch timer's steps and the tempo
    // filter's start, far below a second hearing.
    const double slack = std::max(0.3, length / 3);
    EXPECT_NEAR(Heard(run) - titleLength, length, slack) << "the heading was not heard once\n"
                                                         << run.Stderr();
    run.Audio().Clear();
    EXPECT_FALSE(run.WaitForAudio(0.2, 3000)) << "something was heard after the heading's end\n"
                                              << run.Stderr();

    run.Audio().Clear();
    ASSERT_TRUE(run.Keys("space"));
    ASSERT_TRUE(run.WaitForAudio(std::min(0.3, length / 2))) << "Space played nothing\n" << run.Stderr();
    ASSERT_TRUE(AudioStops(run, 30000)) << run.Diagnosis();
    EXPECT_NEAR(Heard(run), length, slack) << "Space did not play the heading once\n" << run.Stderr();
    if (c.rate == 1.0) {
      // From the first phrase's begin: its first words open what was heard.
      const std::vector<int16_t> source =
          audio_fixtures::Quartered(spoken_book::SourceSamples(book, clips[0].audio, kRate));
      const std::vector<int16_t> heard = audio_fixtures::Quartered(run.Audio().Samples());
      const double at =
          audio_fixtures::SnippetHeardAt(heard, source, clips[0].Begin() + 0.05, 0.8, kSlowRate);
      EXPECT_GE(at, 0.0) << "not heard from the heading's first phrase";
      EXPECT_LT(at, 0.5);
    }
    EXPECT_TRUE(run.Answers());
    EXPECT_EQ(run.Close(), 0) << run.Stderr();
  }
}

}  // namespace
