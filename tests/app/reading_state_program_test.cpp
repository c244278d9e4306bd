// The reader's place between runs, on the real program with real audio: a
// book is opened, heard, the player ends, starts again and the last book
// comes back at the same heading, phrase and position; the two volumes of a
// set keep places of their own and the change of volume goes on at the same
// heading. What is checked is what a reader would notice: the stored records
// and the sound that is played.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "support/book_reading.h"
#include "support/book_spoken_fixture.h"
#include "support/gui_audio_fixtures.h"
#include "support/gui_program_runner.h"
#include "support/temp_folder.h"

namespace {

using spoken_fixture::SpokenBook;
constexpr int kRate = spoken_fixture::kSourceRate;

// A book's record in the position file.
struct Place {
  int heading = -1;
  double seconds = -1;
  int row = -1;
};

// The settings of a reader who has used the player before, one value a
// line: normal volume and speed, automatic playback, English, the focus into
// the heading tree once a book is open (which starts a book never read).
std::vector<std::string> Settings(const PlayerRun& run) {
  return {"50", "1.000000", "0", "0", "0", "0",       "1",  // volume, rate, skips, automatic playback
          "1",  "#ff8000",  "0", "0", "0", "#ff8000",       // the highlight
          "1",                                              // English
          "0",  "1",        "0", "0", "1", "3",       "1", run.DataPath("ZipTemp/"),
          "0"};  // the global settings
}

std::optional<Place> StoredPlace(const PlayerRun& run, const SpokenBook& book) {
  const auto records = spoken_fixture::Records(run.ReadDataFile("AResume.rv"), 9);
  const auto* record = spoken_fixture::FindRecord(records, book.KeyLines());
  if (!record || record->size() != 9) return std::nullopt;
  return Place{std::atoi((*record)[6].c_str()), std::atof((*record)[7].c_str()),
               std::atoi((*record)[8].c_str())};
}

size_t RecordCount(const PlayerRun& run) {
  return spoken_fixture::Records(run.ReadDataFile("AResume.rv"), 9).size();
}

// The heading and phrase of a ParList row of the written book.
std::pair<int, int> HeadingAndPhrase(const spoken_book::Written& written, int row) {
  for (int h = 0; h < static_cast<int>(written.clips.size()); ++h) {
    const int count = static_cast<int>(written.clips[h].size());
    if (row < count) return {h, row};
    row -= count;
  }
  return {-1, -1};
}

const spoken_book::Clip& ClipOfRow(const spoken_book::Written& written, int row) {
  const auto [h, p] = HeadingAndPhrase(written, row);
  return written.clips[h][p];
}

// The capture brought to the book's rate: the sink doubled every sample.
std::vector<int16_t> AtBookRate(const std::vector<int16_t>& captured) {
  std::vector<int16_t> out(captured.size() / 2);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<int16_t>((captured[2 * i] + captured[2 * i + 1]) / 2);
  return out;
}

size_t At(double seconds) { return static_cast<size_t>(std::max(0.0, seconds) * kRate); }

bool Loud(const std::vector<int16_t>& samples, size_t begin, size_t length) {
  return audio_fixtures::Rms(samples, begin, std::min(samples.size(), begin + length)) > 800;
}

// Where in the heard audio (seconds) the source's [from, from + length) was
// heard, looked for within search seconds of expected; nullopt when it
// was not heard there.
std::optional<double> HeardAt(const std::vector<int16_t>& heard, const std::vector<int16_t>& source,
                              double from, double length, double expected, double search) {
  double correlation = 0;
  const long lag =
      audio_fixtures::BestLag(source, At(from), At(length), heard, static_cast<long>(At(expected)),
                              static_cast<long>(At(search)), &correlation);
  if (correlation < 0.7) return std::nullopt;
  return expected + static_cast<double>(lag) / kRate;
}

// Where in the source (seconds) the heard [from, from + length) comes
// from, looked for within search seconds of expected.
std::optional<double> SourceOf(const std::vector<int16_t>& heard, double from, double length,
                               const std::vector<int16_t>& source, double expected, double search) {
  double correlation = 0;
  const long lag =
      audio_fixtures::BestLag(heard, At(from), At(length), source, static_cast<long>(At(expected)),
                              static_cast<long>(At(search)), &correlation);
  if (correlation < 0.7) return std::nullopt;
  return expected + static_cast<double>(lag) / kRate;
}

// Starts the player, opens the book from the file dialog and waits until
// its title clip and then seconds of the book have been heard (the capture
// holds them).
void OpenFromTheDialogAndHear(PlayerRun& run, const SpokenBook& book, double seconds) {
  run.SetAnswers({book.Ncc()});
  std::string why;
  ASSERT_TRUE(run.Start({}, &why)) << why;
  run.Audio().Clear();
  ASSERT_TRUE(run.Keys("ctrl+o"));
  ASSERT_TRUE(run.WaitForAudio(book.written.clips[0][0].End() + seconds))
      << "the title clip and " << seconds << " s of the book were not heard\n"
      << run.Diagnosis() << ::testing::PrintToString(run.Session().Prompts()) << run.Audio().SampleCount();
}

// The book's stored place, checked against what was heard: heardBeforeClose
// is the capture taken right before the player was asked to end, heardInAll
// the capture once it had ended. The row belongs to the stored heading, and
// the stored position is where the heard audio had come to in the row's
// file when the player paused.
std::optional<Place> ExpectStoredIsLastHeard(const PlayerRun& run, const SpokenBook& book,
                                             const std::vector<int16_t>& heardBeforeClose,
                                             const std::vector<int16_t>& heardInAll) {
  const auto stored = StoredPlace(run, book);
  EXPECT_TRUE(stored) << "no record of the book";
  if (!stored) return stored;
  const auto [heading, phrase] = HeadingAndPhrase(book.written, stored->row);
  EXPECT_EQ(stored->heading, heading) << "row " << stored->row;
  if (heading < 0) return std::nullopt;
  const spoken_book::Clip& clip = ClipOfRow(book.written, stored->row);
  EXPECT_GE(stored->seconds, clip.Begin() - 0.2);
  // The last phrase of a heading plays on past its end to the end of its file.
  if (phrase + 1 < static_cast<int>(book.written.clips[heading].size())) {
    EXPECT_LE(stored->seconds, clip.End() + 0.2);
  }
  // Looked at only when the row's file had played for a while (before that,
  // the heading's sound prompt was heard).
  if (stored->seconds - clip.Begin() > 0.8) {
    const auto source = book.Source(clip.audio);
    // Between the last sample taken and the pause of the exit routine the
    // player plays on, the longer the busier the machine: the position is
    // not before what had been heard. That is looked for in the row's file
    // up to the stored position and, when the capture ended in the file
    // before (the player went on into the next heading meanwhile), there.
    const double end = static_cast<double>(heardBeforeClose.size()) / kRate;
    const double reach = stored->seconds + 0.2;
    const auto lastHeard = SourceOf(heardBeforeClose, end - 0.6, 0.4, source, reach / 2, reach / 2 + 0.1);
    if (!lastHeard) {
      const bool earlierFile = heading > 0 && book.written.clips[heading - 1].front().audio != clip.audio;
      const auto previous = earlierFile ? book.Source(book.written.clips[heading - 1].front().audio)
                                        : std::vector<int16_t>{};
      const double length = static_cast<double>(previous.size()) / kRate;
      EXPECT_TRUE(earlierFile && SourceOf(heardBeforeClose, end - 0.6, 0.4, previous, length / 2, length / 2))
          << "the end of what was heard (" << end << " s) is neither in the stored row's file up to "
          << stored->seconds << " s (row " << stored->row << ") nor in the file before it";
    } else {
      EXPECT_GE(stored->seconds, *lastHeard + 0.6 - 0.2);
    }
    // ...and the audio right before it was the book's last that was heard:
    // the sound stopped there.
    const double before = stored->seconds - 0.45;
    const double heardEnd = static_cast<double>(heardInAll.size()) / kRate;
    const double from = end - 0.9;
    const auto stoppedAt =
        HeardAt(heardInAll, source, before, 0.4, (from + heardEnd) / 2, (heardEnd - from) / 2);
    EXPECT_TRUE(stoppedAt) << "the audio before the stored position " << stored->seconds
                           << " was not heard after the capture's end at " << end << " s";
    if (stoppedAt && Loud(source, At(stored->seconds + 0.15), At(0.3))) {
      EXPECT_FALSE(HeardAt(heardInAll, source, stored->seconds + 0.15, 0.3, *stoppedAt + 0.6, 0.1))
          << "the audio went on past the stored position " << stored->seconds;
    }
  }
  return stored;
}

}  // namespace

TEST(ReadingStateProgram, ResumesTheLastBookAtTheSameHeadingPhraseAndPosition) {
  TempFolder books;
  const SpokenBook book = spoken_fixture::WriteStandard(books.Path() + "spoken/");
  const auto title = book.Source(book.written.clips[0][0].audio);

  // First run: the book opened from the file dialog, heard for a while.
  PlayerRun run;
  ASSERT_TRUE(run.WriteDataFile("Settings.rv", Settings(run)));
  // The title clip, then into the book: past the first heading's first phrases.
  ASSERT_NO_FATAL_FAILURE(OpenFromTheDialogAndHear(run, book, 3.2));
  const double titleLength = book.written.clips[0][0].End();
  std::string why;
  const auto heardBeforeClose = AtBookRate(run.Audio().Samples());
  ASSERT_EQ(run.Close(), 0) << run.Stderr();

  // The exit routine stored the book as the last one and where it was.
  EXPECT_EQ(run.ReadDataFile("Letztes.rv"), std::vector<std::string>{book.written.folder});
  const auto stored = ExpectStoredIsLastHeard(run, book, heardBeforeClose, AtBookRate(run.Audio().Samples()));
  ASSERT_TRUE(stored);
  const auto source = book.Source(ClipOfRow(book.written, stored->row).audio);

  // Second run: the last book.
  ASSERT_TRUE(run.Start({}, &why)) << why;
  run.Audio().Clear();
  ASSERT_TRUE(run.Keys("alt+l"));
  ASSERT_TRUE(run.WaitForAudio(titleLength + 3.5)) << run.Diagnosis();
  const auto heard = AtBookRate(run.Audio().Samples());
  // This time the reader ends the player with its key.
  ASSERT_TRUE(run.Keys("alt+F4"));
  ASSERT_EQ(run.Process()->WaitExit(20000), 0) << run.Stderr();

  // The title clip is heard first...
  const auto titleEnd = HeardAt(heard, title, titleLength - 0.45, 0.4, titleLength - 0.45, 1.0);
  ASSERT_TRUE(titleEnd) << "the title clip was not heard";
  // ...then the book where it was left, soon after.
  const double resumeFrom = stored->seconds;
  // (The heading's sound prompt may come between.)
  const auto resumed = HeardAt(heard, source, resumeFrom, 0.5, *titleEnd + 0.45 + 1.2, 1.2);
  ASSERT_TRUE(resumed) << "the stored position was not heard after the title clip";
  // It began there, not before: what precedes the stored position in the file
  // is not heard right before it (when that part of the file is not quiet).
  if (Loud(source, At(resumeFrom - 0.45), At(0.25))) {
    EXPECT_FALSE(HeardAt(heard, source, resumeFrom - 0.45, 0.25, *resumed - 0.45, 0.05))
        << "playback began before the stored position";
  }
  // Where the reader stopped this time: on from there, and what was heard.
  const auto again = ExpectStoredIsLastHeard(run, book, heard, AtBookRate(run.Audio().Samples()));
  ASSERT_TRUE(again);
  EXPECT_GE(again->row, stored->row);
  EXPECT_EQ(RecordCount(run), 1u);
}

TEST(ReadingStateProgram, TwoVolumesKeepTheirOwnPlacesAndTheChangeGoesOnAtTheSameHeading) {
  TempFolder books;
  const auto set = spoken_fixture::WriteVolumeSet(books.Path());
  ASSERT_EQ(set.first.info.title, set.second.info.title);
  ASSERT_EQ(set.first.info.totalTime, set.second.info.totalTime);
  ASSERT_NE(set.first.info.setInfo, set.second.info.setInfo);
  constexpr int kHeading = spoken_fixture::kChangeHeading;
  {
    // The heading's first phrase offers the change of volume.
    BookReading reading;
    ASSERT_EQ(reading.Read(set.first.written.folder), 1);
    ASSERT_EQ(reading.parList.GetItemText(set.first.written.ParRow(kHeading, 0), par_col::kSkip), "change");
  }

  // Volume 1 was left at its change heading; volume 2 has a place of its own.
  PlayerRun run;
  const int firstRow = set.first.written.ParRow(kHeading, 0);
  const auto& changeClip = set.first.written.clips[kHeading][0];
  auto record = [](const SpokenBook& b, int heading, double seconds, int row) {
    auto lines = b.KeyLines();
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    lines.insert(lines.end(), {std::to_string(heading), text, std::to_string(row)});
    return lines;
  };
  auto lines = record(set.first, kHeading, changeClip.Begin(), firstRow);
  const auto second = record(set.second, 0, set.second.written.clips[0][1].Begin(), 1);
  lines.insert(lines.end(), second.begin(), second.end());
  ASSERT_TRUE(run.WriteDataFile("AResume.rv", lines));
  ASSERT_TRUE(run.WriteDataFile("Letztes.rv", {set.first.written.folder}));
  ASSERT_TRUE(run.WriteDataFile("Settings.rv", Settings(run)));

  run.SetAnswers({set.second.Ncc()});
  std::string why;
  ASSERT_TRUE(run.Start({}, &why)) << why;
  ASSERT_TRUE(run.Keys("alt+l"));
  // The title clip of volume 1, then its change heading.
  ASSERT_TRUE(run.WaitForAudio(set.first.written.clips[0][0].End() + 0.8)) << run.Diagnosis();
  ASSERT_TRUE(run.Keys("alt+w"));
  // What is heard from the moment the new volume was asked for is the new
  // volume's (the old one pauses as it closes, before the question).
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (const std::string& p : run.Session().Prompts())
          if (p.rfind("open\t", 0) == 0) return true;
        return false;
      },
      30000))
      << "Alt+W did not ask for the new volume within 30 s\n"
      << run.Diagnosis();
  run.Audio().Clear();
  ASSERT_TRUE(run.WaitForAudio(1.6, 30000)) << "1.6 s of the new volume were not heard within 30 s\n"
                                            << run.Diagnosis();
  const auto heard = AtBookRate(run.Audio().Samples());
  ASSERT_EQ(run.Close(), 0) << run.Stderr();

  // The file dialog was asked once, and no question about the volume.
  const auto asked = run.Session().Prompts();
  EXPECT_EQ(std::count_if(asked.begin(), asked.end(),
                          [](const std::string& p) { return p.rfind("open\t", 0) == 0; }),
            1)
      << ::testing::PrintToString(asked);
  EXPECT_EQ(std::count_if(asked.begin(), asked.end(),
                          [](const std::string& p) { return p.rfind("message\t", 0) == 0; }),
            0)
      << ::testing::PrintToString(asked);

  // Volume 2 plays from the first phrase of the same heading, without its title clip.
  const auto& target = set.second.written.clips[kHeading][0];
  const auto source = set.second.Source(target.audio);
  EXPECT_TRUE(HeardAt(heard, source, target.Begin() + 0.05, 0.4, 0.5, 0.5))
      << "volume 2's heading " << kHeading << " was not heard after the change";
  const auto title2 = set.second.Source(set.second.written.clips[0][0].audio);
  EXPECT_FALSE(HeardAt(heard, title2, 0.05, 0.4, 0.5, 0.5)) << "volume 2's title clip was played";

  // Two records, one per volume: volume 1 at its change heading, volume 2 at
  // the same heading now; the last book is volume 2.
  EXPECT_EQ(RecordCount(run), 2u);
  const auto first = StoredPlace(run, set.first);
  const auto now = StoredPlace(run, set.second);
  ASSERT_TRUE(first && now);
  EXPECT_EQ(first->heading, kHeading);
  EXPECT_EQ(HeadingAndPhrase(set.first.written, first->row).first, kHeading);
  EXPECT_EQ(now->heading, kHeading);
  EXPECT_EQ(HeadingAndPhrase(set.second.written, now->row).first, kHeading);
  EXPECT_EQ(run.ReadDataFile("Letztes.rv"), std::vector<std::string>{set.second.written.folder});

  // Volume 2 opened again resumes at its own place, heading kHeading.
  run.SetAnswers({});
  ASSERT_TRUE(run.Start({}, &why)) << why;
  ASSERT_TRUE(run.Keys("alt+l"));
  ASSERT_TRUE(run.WaitForAudio(set.second.written.clips[0][0].End() + 0.5)) << run.Diagnosis();
  ASSERT_EQ(run.Close(), 0) << run.Stderr();
  const auto reopened = StoredPlace(run, set.second);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->heading, kHeading);
  EXPECT_EQ(StoredPlace(run, set.first)->heading, kHeading);
  EXPECT_EQ(RecordCount(run), 2u);
}

TEST(ReadingStateProgram, AFirstRunWithoutSettingsIsHeardAndStoresAnAudibleVolume) {
  TempFolder books;
  const SpokenBook book = spoken_fixture::WriteStandard(books.Path() + "spoken/");
  PlayerRun run;  // a fresh DataFolder: no settings file yet
  ASSERT_NO_FATAL_FAILURE(OpenFromTheDialogAndHear(run, book, 3.0));
  const auto heard = AtBookRate(run.Audio().Samples());
  ASSERT_EQ(run.Close(), 0) << run.Stderr();
  // After the title clip and the heading's prompt, the book itself is heard.
  const double end = static_cast<double>(heard.size()) / kRate;
  EXPECT_TRUE(Loud(heard, At(end - 1.2), At(1.0))) << "the book plays silently";
  // And the volume stored for the next run is one that can be heard.
  const auto settings = run.ReadDataFile("Settings.rv");
  ASSERT_EQ(settings.size(), 23u);
  EXPECT_GT(std::atoi(settings[0].c_str()), 0) << "the next run would be silent too";
}
