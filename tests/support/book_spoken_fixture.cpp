/*
 * Pairs spoken books written by spoken_book with the BookInfo the reader finds in their NCC, and
 * helps tests match the player's position records against them. WriteStandard, SharedStandard and
 * WriteVolumeSet write or reuse books and pass them through Finish, which runs the reader once.
 * WriteVolumeSet first rewrites both volumes' totalTime to the set's sum, so that reading sees it.
 * KeyLines and PlaceRecord build expected records, while Records and FindRecord cut a file's lines
 * into records and search them.
 */
#include "support/book_spoken_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "support/book_reading.h"
#include "support/temp_folder.h"

namespace spoken_fixture {
namespace {

// Fields sscanf cannot read stay 0; "00:02:16" gives 136.
int Seconds(const std::string& clock) {
  int h = 0, m = 0, s = 0;
  std::sscanf(clock.c_str(), "%d:%d:%d", &h, &m, &s);
  return h * 3600 + m * 60 + s;
}

std::string Clock(int total) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", total / 3600, total / 60 % 60, total % 60);
  return text;
}

// Puts the set's total time into a volume's NCC.
void SetTotalTime(const std::string& folder, const std::string& total) {
  const std::string path = folder + "ncc.html";
  const std::string ncc = std::regex_replace(
      ReadFile(path), std::regex("(name=\"ncc:totalTime\" content=\")[^\"]*"), "$01" + total);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << ncc;
}

SpokenBook Finish(spoken_book::Book book, spoken_book::Written written) {
  // info stays empty until ReadInfo fills it on the next line.
  SpokenBook out{std::move(book), std::move(written), {}};
  out.info = ReadInfo(out.written.folder);
  return out;
}

}  // namespace

std::vector<std::string> SpokenBook::KeyLines() const {
  return {info.date, info.identifier, info.title, info.setInfo, info.tocItems, info.totalTime};
}

std::vector<std::string> SpokenBook::PlaceRecord(int heading, int phrase, const std::string& seconds) const {
  std::vector<std::string> lines = KeyLines();
  // Heading, seconds and the par row follow the key lines: PlaceRecord(2, 1) on the standard book
  // ends with "2", heading 2's second clip begin and "6".
  lines.insert(lines.end(),
               {std::to_string(heading), seconds.empty() ? written.clips[heading][phrase].begin : seconds,
                std::to_string(written.ParRow(heading, phrase))});
  return lines;
}

std::vector<int16_t> SpokenBook::Source(const std::string& audio) const {
  const std::string wav = ReadFile(written.folder + audio + ".wav");
  const size_t data = wav.find("data");
  std::vector<int16_t> samples;
  if (data == std::string::npos) return samples;
  // Raw samples at the file's own rate, without the resampling of spoken_book::SourceSamples; an
  // odd last byte is dropped.
  for (size_t i = data + 8; i + 1 < wav.size(); i += 2)
    samples.push_back(
        static_cast<int16_t>(static_cast<uint8_t>(wav[i]) | (static_cast<uint8_t>(wav[i + 1]) << 8)));
  return samples;
}

BookInfo ReadInfo(const std::string& folder) {
  BookReading reading;
  // EXPECT_EQ does not stop the test, so a failed reading still returns its info.
  EXPECT_EQ(reading.Read(folder), 1) << folder;
  return reading.info;
}

SpokenBook WriteStandard(const std::string& folder) {
  spoken_book::Book book = spoken_book::StandardBook();
  spoken_book::Written written = spoken_book::Write(folder, book);
  return Finish(std::move(book), std::move(written));
}

const SpokenBook& SharedStandard() {
  // Copies the shared Written, which is built on the first call only.
  static const SpokenBook book = Finish(spoken_book::StandardBook(), spoken_book::SharedStandardBook());
  return book;
}

VolumeSet WriteVolumeSet(const std::string& folder) {
  spoken_book::Book first;
  first.title = "Spoken set";
  first.identifier = "kel-spoken-set-01";
  first.setInfo = "1 of 2";
  first.headings = {
      {1, {"Volume one.", "The first volume opens."}, "v1a.mp3"},
      {2, {"A section.", "Its words are few."}, "v1a.mp3"},
      // Long enough to change the volume while it plays: only this first
      // phrase of the heading offers it.
      {1,
       {"Go on with volume two. The first volume ends here, and the reader may change to the next one now.",
        "Change the volume now."},
       "v1b.mp3",
       true},
  };
  // The copy keeps title, identifier and date, so only setInfo and the headings differ.
  spoken_book::Book second = first;
  second.setInfo = "2 of 2";
  second.headings = {
      {1, {"Volume two.", "The second volume opens."}, "v2a.mp3"},
      {2, {"Another section.", "More words here."}, "v2a.mp3"},
      {1, {"Here the reader goes on.", "In the third heading.", "And the set ends."}, "v2b.mp3"},
  };
  spoken_book::Written w1 = spoken_book::Write(folder + "vol1/", first);
  spoken_book::Written w2 = spoken_book::Write(folder + "vol2/", second);
  // A set names its whole playing time in every volume.
  const std::string total = Clock(Seconds(w1.totalTime) + Seconds(w2.totalTime));
  SetTotalTime(w1.folder, total);
  SetTotalTime(w2.folder, total);
  // Kept in step with what the NCCs now say.
  w1.totalTime = w2.totalTime = total;
  VolumeSet set{Finish(std::move(first), std::move(w1)), Finish(std::move(second), std::move(w2))};
  return set;
}

std::vector<std::vector<std::string>> Records(const std::vector<std::string>& lines, size_t record_lines) {
  std::vector<std::vector<std::string>> records;
  // Cuts every record_lines lines; the last record takes what is left.
  for (size_t at = 0; at < lines.size(); at += record_lines)
    records.emplace_back(lines.begin() + at, lines.begin() + std::min(lines.size(), at + record_lines));
  return records;
}

const std::vector<std::string>* FindRecord(const std::vector<std::vector<std::string>>& records,
                                           const std::vector<std::string>& key) {
  for (const auto& r : records)
    if (r.size() >= key.size() && std::equal(key.begin(), key.end(), r.begin())) return &r;
  return nullptr;
}

}  // namespace spoken_fixture
