// Stored values out of all reason, on the running player: a speed far past
// any the player offers plays the book at the fastest one, and a key profile
// of a hundred megabytes lets the player start and take its keys.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "player/app/settings_file.h"
#include "support/book_spoken_fixture.h"
#include "support/gui_audio_fixtures.h"
#include "support/gui_program.h"
#include "support/gui_program_runner.h"

namespace {

using spoken_fixture::SpokenBook;
constexpr int kRate = audio_fixtures::kCaptureRate;

// The last heading of the standard book, heard from its start to its end at
// the stored speed: the seconds of sound it took. Automatic playback is off,
// so nothing plays on after the heading; no sounds mark the headings.
double SecondsOfLastHeading(const std::string& storedRate, std::string* savedRate) {
  const SpokenBook& book = spoken_fixture::SharedStandard();
  const int last = static_cast<int>(book.written.clips.size()) - 1;
  PlayerRun run;
  SeededReader reader;
  reader.autoPlay = false;
  reader.lastBook = book.written.folder;
  reader.headingSounds = false;
  SeedReader(run, reader);
  // The speed as the file holds it, written as it stands.
  std::vector<std::string> settings = run.ReadDataFile("Settings.rv");
  EXPECT_EQ(settings.size(), 23u);
  if (settings.size() != 23u) return -1;
  settings[1] = storedRate;
  EXPECT_TRUE(run.WriteDataFile("Settings.rv", settings));
  EXPECT_TRUE(run.WriteDataFile("AResume.rv", book.PlaceRecord(last, 0)));

  std::string why;
  EXPECT_TRUE(run.Start({}, &why)) << why;
  EXPECT_TRUE(AudioStops(run));  // the start sound
  run.Audio().Clear();
  EXPECT_TRUE(run.Keys("alt+l"));
  // The title, then the heading from the place kept, heard once as the book
  // opens; at the heading's end the book waits. The wait for the silence
  // begins inside the heading, which follows the title at once.
  const spoken_book::Clip& title = book.written.clips[0][0];
  const double titleLength = title.End() - title.Begin();
  EXPECT_TRUE(run.WaitForAudio(titleLength + 0.2)) << run.Stderr();
  EXPECT_TRUE(AudioStops(run, 30000));
  const double heard = static_cast<double>(run.Audio().SampleCount()) / kRate - titleLength;
  EXPECT_TRUE(run.Answers());
  EXPECT_EQ(run.Close(), 0) << run.Stderr();
  const std::vector<std::string> saved = run.ReadDataFile("Settings.rv");
  *savedRate = saved.size() > 1 ? saved[1] : "";
  return heard;
}

}  // namespace

TEST(StoredValuesProgram, ASpeedPastAllReasonPlaysTheBookAtTheFastestSpeed) {
  const SpokenBook& book = spoken_fixture::SharedStandard();
  const auto& clips = book.written.clips.back();
  const double length = clips.back().End() - clips.front().Begin();
  // At the normal speed first: how long the heading takes here, beyond its
  // length (the watch timer's steps, the tempo filter's start).
  std::string saved;
  const double normal = SecondsOfLastHeading("1.000000", &saved);
  ASSERT_NEAR(normal, length, 0.5);
  const double overhead = normal - length;
  // A speed of 1e12 once crashed the tempo element at every book opened.
  const double fastest = SecondsOfLastHeading("1000000000000.000000", &saved);
  EXPECT_EQ(saved, "2.100000");
  const double expected = length / 2.1 + overhead;
  EXPECT_NEAR(fastest, expected, 0.3) << "normal " << normal << " s";
}

// The profile was read whole once for every menu command at each rebuild:
// one of 100 MB held the window for minutes. Its head holds the keys.
TEST(StoredValuesProgram, AHundredMegabyteKeyProfileStartsThePlayerWithItsKeys) {
  PlayerRun run;
  SeedReader(run);
  // The delivered keys and the about box's key, then a second section of
  // the name (never read) and the rest.
  std::string head = ReadFile(ProgramSession::ProgramFolder() + "Documents/Default.kbd");
  const size_t keys = head.find("[Keys]");
  ASSERT_NE(keys, std::string::npos);
  head.insert(head.find('\n', keys) + 1, "32866=75\\3\r\n");
  {
    std::ofstream out(run.DataPath("Active.kbd"), std::ios::binary);
    out << head << "\r\n[Keys]\r\n";
    const std::string line = "; " + std::string(97, '=') + "\r\n";
    for (int i = 0; i < 100 * 1000 * 1000 / 101; ++i) out << line;
    ASSERT_TRUE(out.good());
  }
  run.SetAnswers({});
  std::string why;
  // Start waits for the window and the player's answer on the bus, with a
  // bound far above what a start takes.
  ASSERT_TRUE(run.Start({}, &why)) << why;
  EXPECT_TRUE(run.Answers());
  ASSERT_TRUE(run.Keys("ctrl+shift+k"));
  EXPECT_TRUE(WaitUntil(
      [&] {
        for (const std::string& line : run.Session().Prompts())
          if (line.rfind("about\t", 0) == 0) return true;
        return false;
      },
      20000))
      << "the profile's key did not reach its command";
  EXPECT_EQ(run.Close(), 0) << run.Stderr();
}
