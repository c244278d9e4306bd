/*
 * Stores and restores where the reader stopped in each book, as nine-line records in one scrambled
 * file: six key lines from KeyOf, then heading id, position and row. LoadPositionRecord scans the
 * file in steps of nine for the first record whose key matches. SavePositionRecord rebuilds the
 * whole line list and rewrites the file through WriteScrambledLines. PlaybackRecord turns a
 * ParList mark and a player time into a record. The record's accessors read its text back,
 * tolerating blanks and a plus sign.
 */
#include "player/book/position_file.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string_view>
#include <vector>

#include "player/book/book_key.h"
#include "player/book/book_table.h"
#include "player/book/folders.h"
#include "player/book/scrambled_file.h"

namespace {

// The six key lines plus headingId, position and parRow.
constexpr size_t kRecordLines = 9;

// The text after leading blanks, with a "+" sign left out (from_chars takes
// only "-").
std::string_view NumberStart(std::string_view text) {
  // Skips the space and '\t' to '\r', the blanks of the C locale.
  while (!text.empty() && (text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r')))
    text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  return text;
}

int LeadingInt(std::string_view text) {
  text = NumberStart(text);
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Only a digit run can overflow, so text is not empty here; "-99999999999999999999" gives
  // INT_MIN.
  if (error == std::errc::result_out_of_range) return text.front() == '-' ? INT_MIN : INT_MAX;
  if (error != std::errc()) return 0;
  // Values that fit a long long but not an int are clamped: "3000000000" gives INT_MAX.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// Seconds written with a point, whatever the locale; 0 when there are none.
double LeadingSeconds(std::string_view text) {
  text = NumberStart(text);
  double value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  // from_chars still accepts "inf" and "nan", which are turned into 0 here. The fixed format stops
  // at an exponent, so "1e5" reads as 1.
  return error == std::errc() && std::isfinite(value) ? value : 0;
}

}  // namespace

PositionRecord PositionRecord::Make(const std::string& treeId, double seconds, int parRow) {
  // The largest double in fixed notation has about 309 digits before the point, so 400 chars leave
  // room for the sign and ".000".
  char text[400];  // room for the widest double in fixed notation
  // Infinity or NaN would be written as text that Seconds() reads back as 0 anyway, so 0 is stored
  // as a plain number.
  if (!std::isfinite(seconds)) seconds = 0;
  // Rounded to three decimals: 12.3456 becomes "12.346".
  const auto position = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, 3);
  return {treeId, position.ec == std::errc() ? std::string(text, position.ptr) : std::string("0.000"),
          std::to_string(parRow)};
}

int PositionRecord::HeadingIndex() const { return LeadingInt(headingId); }

int PositionRecord::Row() const { return LeadingInt(parRow); }

double PositionRecord::Seconds() const { return LeadingSeconds(position); }

std::string PositionFilePath() { return DataFolder + "AResume.rv"; }

PositionLookup LoadPositionRecord(const BookInfo& book, PositionRecord& record) {
  std::vector<std::string> lines;
  // A file that exists but cannot be read also reports kNoFile.
  if (ReadScrambledFile(PositionFilePath(), lines) != DataFileRead::kRead) return PositionLookup::kNoFile;
  const BookKey key = KeyOf(book);
  for (size_t first = 0; first < lines.size(); first += kRecordLines) {
    if (!RecordMatches(lines, first, key)) continue;
    // The record's last three lines.
    record = {LineAt(lines, first + 6), LineAt(lines, first + 7), LineAt(lines, first + 8)};
    return PositionLookup::kFound;
  }
  return PositionLookup::kNoRecord;
}

bool SavePositionRecord(const BookInfo& book, const PositionRecord& record, int* error) {
  std::vector<std::string> old;
  // A missing file counts as empty, but a failed read stops here. Otherwise every other book's
  // record would be replaced by this one alone.
  if (ReadScrambledFile(PositionFilePath(), old, error) == DataFileRead::kFailed) return false;

  const BookKey key = KeyOf(book);
  std::vector<std::string> lines;
  lines.reserve(old.size() + 2 * kRecordLines);
  bool written = false;
  // Appends the book's six key lines and its three record lines, each passed through OneLine.
  const auto write_new = [&] {
    lines.insert(lines.end(), key.begin(), key.end());
    for (const std::string* text : {&record.headingId, &record.position, &record.parRow})
      lines.push_back(OneLine(*text));
    written = true;
  };
  for (size_t first = 0; first < old.size(); first += kRecordLines) {
    if (RecordMatches(old, first, key)) {
      write_new();
    } else if (!old[first].empty()) {
      for (size_t i = 0; i < kRecordLines; ++i) lines.push_back(LineAt(old, first + i));
    } else if (!written) {
      write_new();  // an empty record gives its place to the book's
    }
  }
  // Neither a match nor an empty slot: the record goes at the end.
  if (!written) write_new();
  return WriteScrambledLines(PositionFilePath(), lines, error);
}

PositionRecord PlaybackRecord(const BookTable& parList, int mark, double seconds) {
  const int rows = parList.GetItemCount();
  int row = mark;
  if (row >= 0 && row < rows) {
    const auto cell = [&](int r, int column) { return parList.GetItemText(r, column); };
    const auto time = [&](int r, int column) { return LeadingSeconds(cell(r, column)); };
    const auto sameHeading = [&](int next) {
      return next < rows && cell(next, par_col::kTreeId) == cell(row, par_col::kTreeId);
    };
    // Example: rows 4 (10.0–12.5) and 5 (12.5–15.0) share heading and audio, seconds 13. Both
    // times are at most 13, so row becomes 5.
    while (sameHeading(row + 1) && cell(row + 1, par_col::kAudio) == cell(row, par_col::kAudio) &&
           time(row, par_col::kEnd) <= seconds && time(row + 1, par_col::kBegin) <= seconds)
      ++row;
    // Not the heading's last phrase, so the time is held inside the phrase. If row 5 began at 12.8
    // and seconds were 12.6, the row stays 4 and seconds become 12.5.
    if (sameHeading(row + 1)) seconds = std::min(seconds, time(row, par_col::kEnd));
  }
  return PositionRecord::Make(parList.GetItemText(row, par_col::kTreeId), seconds, row);
}
