/*
 * Reads play-time texts of the form "h:m:s.f" into seconds, and turns seconds back into a spoken
 * sentence of hours, minutes and seconds. ParseTotalTime cuts the text at its first two colons and
 * at the first dot after them, and FieldValue reads each piece on its own. FormatSpokenDuration
 * floors the seconds into whole units, and Part chooses the singular word or "count plural" for
 * each unit.
 */
#include "player/book/spoken_time.h"

#include <cmath>
#include <cstdio>

namespace {

// The decimal number at the start of a field: blanks skipped, digits up to
// the first other character. Large values saturate instead of overflowing.
double FieldValue(std::string_view field) {
  size_t i = 0;
  while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
  double value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
    // Once value reaches 1e15 further digits are dropped, so a long run of digits stays finite
    // instead of growing without bound.
    if (value < 1e15) value = value * 10 + (field[i] - '0');
  }
  return value;
}

std::string Part(long long count, const std::string& one, const std::string& many) {
  // Only exactly 1 takes the singular word, so 0 reads as "0 Stunden".
  if (count == 1) return one;
  char number[32];
  std::snprintf(number, sizeof number, "%lld", count);
  return std::string(number) + " " + many;
}

}  // namespace

double ParseTotalTime(std::string_view text) {
  if (text.empty()) return 0.0;
  // For "1:02:03.5": first is 1, hours "1", second is 4, minutes "02", rest "03.5".
  const size_t first = text.find(':');
  const std::string_view hours = text.substr(0, first);
  std::string_view minutes, rest;
  if (first != std::string_view::npos) {
    const size_t second = text.find(':', first + 1);
    // Without a second colon, minutes runs to the end and rest stays empty, so "1:30" is one hour
    // and thirty minutes.
    minutes = text.substr(first + 1,
                          second == std::string_view::npos ? std::string_view::npos : second - first - 1);
    if (second != std::string_view::npos) rest = text.substr(second + 1);
  }
  const size_t dot = rest.find('.');
  const std::string_view seconds = rest.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
  return FieldValue(hours) * 3600 + FieldValue(minutes) * 60 + FieldValue(seconds) +
         FieldValue(fraction) / 1000.0;
}

std::string FormatSpokenDuration(double seconds, const SpokenTimeWords& words) {
  long long whole = 0;
  // NaN, infinities and values below 1 stay 0; the cap keeps the cast to long long in range.
  if (seconds >= 1 && std::isfinite(seconds))
    whole = seconds > 9e15 ? 9000000000000000LL : static_cast<long long>(std::floor(seconds));
  // 3725 seconds gives h 1, m 2, s 5: "eine Stunde, 2 Minuten und 5 Sekunden".
  const long long h = whole / 3600, m = whole / 60 % 60, s = whole % 60;
  return Part(h, words.oneHour, words.hours) + ", " + Part(m, words.oneMinute, words.minutes) + " " +
         words.andWord + " " + Part(s, words.oneSecond, words.seconds);
}
