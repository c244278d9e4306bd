// The main road on the real program, started as a reader starts it: a book
// opened with Ctrl+O through the file dialog, the program ended with the book
// open, started again and the last book opened with Alt+L, which resumes
// where the reader stopped; and the reading state surviving a program killed
// while it saves, or a data folder that turns read-only under it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "player/book/book_info.h"
#include "player/book/enigma.h"
#include "support/book_spoken_book.h"
#include "support/book_spoken_fixture.h"
#include "support/gui_audio_fixtures.h"
#include "support/gui_program_runner.h"
#include "support/temp_folder.h"

namespace {

using spoken_book::SharedStandardBook;
using spoken_book::Written;
constexpr int kRate = audio_fixtures::kCaptureRate;

// The book's six key lines as its records begin.
std::vector<std::string> KeyLines() { return spoken_fixture::SharedStandard().KeyLines(); }

struct Position {
  int heading = -1, row = -1;
  double seconds = -1;
};

// The book's record in the position file.
Position StoredPosition(PlayerRun& run) {
  const std::vector<std::string> lines = run.ReadDataFile("AResume.rv");
  const std::vector<std::string> key = KeyLines();
  for (size_t at = 0; at + 9 <= lines.size(); at += 9) {
    if (!std::equal(key.begin(), key.end(), lines.begin() + at)) continue;
    return Position{std::atoi(lines[at + 6].c_str()), std::atoi(lines[at + 8].c_str()),
                    std::atof(lines[at + 7].c_str())};
  }
  return {};
}

// The samples of a sound prompt as the capture holds them.
size_t PromptSamples(const std::string& name) {
  std::ifstream in(ProgramSession::ProgramFolder() + "UISounds/" + name, std::ios::binary);
  std::string wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (wav.size() < 44) return 0;
  auto le = [&](size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(wav[at + i])) << (8 * i);
    return v;
  };
  const uint32_t rate = le(24, 4), align = le(32, 2);
  const size_t data = wav.find("data");
  if (data == std::string::npos || !rate || !align) return 0;
  const double seconds = static_cast<double>(le(data + 4, 4)) / align / rate;
  return static_cast<size_t>(seconds * kRate);
}

TEST(MainRoadProgram, EndedWithABookOpenItResumesThereAfterTheNextStart) {
  const Written& book = SharedStandardBook();
  PlayerRun run;
  SeedReader(run);
  // Where the reader was: heading 2, its second phrase, a little into it.
  const double stored = book.clips[2][1].Begin() + 0.3;
  std::vector<std::string> record = KeyLines();
  record.insert(record.end(), {"2", std::to_string(stored), std::to_string(book.ParRow(2, 1))});
  ASSERT_TRUE(run.WriteDataFile("AResume.rv", record));

  // First run: Ctrl+O, the file dialog answered with the book.
  run.SetAnswers({book.folder + "ncc.html"});
  std::string why;
  ASSERT_TRUE(run.Start({}, &why)) << why;
  ASSERT_TRUE(run.Keys("ctrl+o"));
  ASSERT_TRUE(run.WaitForAudio(book.clips[0][0].End() + 1.0)) << run.Stderr();
  EXPECT_EQ(run.Close(), 0) << run.Stderr();
  const Position first = StoredPosition(run);
  EXPECT_EQ(first.heading, 2);
  EXPECT_GE(first.row, book.ParRow(2, 1));
  EXPECT_GT(first.seconds, stored);
  std::vector<std::string> last = run.ReadDataFile("Letztes.rv");
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0], book.folder);

  // Second run: Alt+L opens the last book, its title first, then the reading
  // goes on where the first run ended.
  run.SetAnswers({});
  run.Audio().Clear();
  ASSERT_TRUE(run.Start({}, &why)) << why;
  // The start prompt has played: all of it heard (the resampler may keep a
  // sample or two of its end), then silence.
  const size_t started = PromptSamples("KelOrvaneStarted.wav") - kRate / 50;
  ASSERT_TRUE(WaitUntil([&] { return run.Audio().SampleCount() >= started; }, 60000))
      << "the start prompt was not heard: " << run.Audio().SampleCount() << " of " << started << " samples\n"
      << run.Diagnosis();
  ASSERT_TRUE(AudioStops(run)) << "the start prompt did not end\n" << run.Diagnosis();
  run.Audio().Clear();
  ASSERT_TRUE(run.Keys("alt+l"));
  const double title = book.clips[0][0].End();
  const size_t heard_before = static_cast<size_t>(title * kRate) + PromptSamples("Level1.wav");
  ASSERT_TRUE(run.WaitForAudio(static_cast<double>(heard_before) / kRate + 1.2)) << run.Stderr();
  const std::vector<int16_t> heard = run.Audio().Samples();
  EXPECT_EQ(run.Close(), 0) << run.Stderr();

  // The title clip: the book's first clip, from its beginning.
  const std::vector<int16_t> a0 = spoken_book::SourceSamples(book, "a0.mp3", kRate);
  double correlation = 0;
  long lag = audio_fixtures::BestLag(heard, kRate / 10, kRate / 4, a0, kRate / 10, kRate / 10, &correlation);
  EXPECT_GT(correlation, 0.6);
  EXPECT_LT(std::abs(lag), kRate / 10);
  // Then, after the heading's sound, the stored place: same file, within 0.2 s.
  const std::vector<int16_t> a1 = spoken_book::SourceSamples(book, "a1.mp3", kRate);
  const size_t window_at = heard_before + kRate / 2;
  ASSERT_LT(window_at + kRate / 4, heard.size());
  lag = audio_fixtures::BestLag(heard, window_at, kRate / 4, a1,
                                static_cast<long>((first.seconds + 0.5) * kRate), kRate / 2, &correlation);
  EXPECT_GT(correlation, 0.6);
  EXPECT_LT(std::abs(static_cast<double>(lag) / kRate), 0.2)
      << "resumed " << static_cast<double>(lag) / kRate << " s away from " << first.seconds;
  // Stored at the close: on from there. Heading 2 has a few seconds left, and
  // a busy machine may act on the close only once the next heading plays.
  const Position second = StoredPosition(run);
  EXPECT_TRUE(second.heading == 2 || second.heading == 3) << second.heading;
  EXPECT_GE(second.row, first.row);
}

// Many books' records, so that a save takes long enough to be caught in the middle.
std::vector<std::string> OtherBooks(int books, int lines_each) {
  std::vector<std::string> lines;
  for (int b = 0; b < books; ++b) {
    lines.insert(lines.end(), {"2001-01-01", "other-" + std::to_string(b),
                               "Ein anderes Buch Nr. " + std::to_string(b), "1 of 1", "12", "01:02:03"});
    for (int i = 6; i < lines_each; ++i) lines.push_back(std::to_string(b * 7 + i));
  }
  return lines;
}

// lines holds, in order, every record of others and one record of the book.
bool KeepsEveryBook(const std::vector<std::string>& lines, const std::vector<std::string>& others,
                    const std::vector<std::string>& key, size_t lines_each) {
  if (lines.size() % lines_each) return false;
  std::vector<std::string> without;
  int own = 0;
  for (size_t at = 0; at < lines.size(); at += lines_each) {
    if (std::equal(key.begin(), key.end(), lines.begin() + at))
      ++own;
    else
      without.insert(without.end(), lines.begin() + at, lines.begin() + at + lines_each);
  }
  return own <= 1 && without == others;
}

TEST(MainRoadProgram, KilledWhileItSavesItLosesNoStoredBook) {
  const Written& book = SharedStandardBook();
  const std::vector<std::string> positions = OtherBooks(4000, 9);
  std::vector<std::string> bookmarks = OtherBooks(3000, 10);
  PlayerRun run;
  SeedReader(run);
  const std::vector<std::string> settings = run.ReadDataFile("Settings.rv");
  ASSERT_TRUE(run.WriteDataFile("AResume.rv", positions));
  ASSERT_TRUE(run.WriteDataFile("MResume.rv", bookmarks));
  ASSERT_TRUE(run.WriteDataFile("Letztes.rv", {book.folder}));
  const std::vector<std::string> key = KeyLines();
  std::mt19937 random(4);
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string why;
    ASSERT_TRUE(run.Start({}, &why)) << why;
    ASSERT_TRUE(run.Keys("alt+l"));
    ASSERT_TRUE(run.WaitForAudio(book.clips[0][0].End() + 0.3)) << run.Stderr();
    // The exit routine saves the last book, the position, the bookmarks and
    // the settings; the program is killed somewhere in the middle.
    ASSERT_TRUE(run.Keys("alt+F4"));
    std::this_thread::sleep_for(std::chrono::milliseconds(round == 0 ? 0 : random() % 400));
    run.Kill();
    EXPECT_TRUE(KeepsEveryBook(run.ReadDataFile("AResume.rv"), positions, key, 9));
    EXPECT_TRUE(KeepsEveryBook(run.ReadDataFile("MResume.rv"), bookmarks, key, 10));
    EXPECT_EQ(run.ReadDataFile("Letztes.rv"), std::vector<std::string>{book.folder});
    EXPECT_EQ(run.ReadDataFile("Settings.rv").size(), settings.size());
  }
}

TEST(MainRoadProgram, ADataFolderThatTurnsReadOnlyKeepsWhatWasStored) {
  const Written& book = SharedStandardBook();
  PlayerRun run(/*in_own_mount_namespace=*/true);
  SeedReader(run);
  std::vector<std::string> record = KeyLines();
  record.insert(record.end(), {"3", "0.500", std::to_string(book.ParRow(3, 0))});
  ASSERT_TRUE(run.WriteDataFile("AResume.rv", record));
  ASSERT_TRUE(run.WriteDataFile("Letztes.rv", {book.folder}));
  std::vector<std::vector<std::string>> before;
  for (const char* name : {"AResume.rv", "Letztes.rv", "Settings.rv"})
    before.push_back(run.ReadDataFile(name));

  std::string why;
  ASSERT_TRUE(run.Start({}, &why)) << why;
  if (!run.MakeDataFolderReadOnly()) GTEST_SKIP() << "no mount namespaces on this machine";
  ASSERT_TRUE(run.Keys("alt+l"));
  ASSERT_TRUE(run.WaitForAudio(book.clips[0][0].End() + 1.0)) << run.Stderr();
  EXPECT_EQ(run.Close(), 0) << run.Stderr();  // every save fails; the program still ends normally
  std::vector<std::vector<std::string>> after;
  for (const char* name : {"AResume.rv", "Letztes.rv", "Settings.rv"})
    after.push_back(run.ReadDataFile(name));
  EXPECT_EQ(after, before);
  EXPECT_FALSE(run.DataFileExists("MResume.rv"));
}

}  // namespace
