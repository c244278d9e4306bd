/*
 * Tests ParseTime and FormatSeconds, which turn "h:m:s" text into seconds and back again, and
 * checks that whole seconds survive the round trip.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "player/book/text_decoding.h"

namespace {

TEST(TimeTexts, ParseTime) {
  const struct {
    const char* text;
    double seconds;
  } cases[] = {
      {"01:02:03.5", 3723.005},  // the fraction's digits are thousandths
      {"00:00:10", 10},
      {"00:00:01.250", 1.25},
      {"0:14:52", 892},
      {"", 0},  // an empty "Zeit" cell
      {"12", 43200},
      {"1:30", 5400},
      {"00:10.5", 600},  // the fraction belongs to the seconds field only
      {" +1: -2:  3.  7", 3600 - 120 + 3 + 0.007},
      {"ab:cd:ef.gh", 0},
      {"1:2:3:4", 3723},
      {"::", 0},
      {"0000000001:00:00", 0},  // only the first 9 characters of a field count
      {"999999999999:00:00", 999999999.0 * 3600},
      {"00:00:00.1234567890123", 123456.789},
  };
  // A lone field is hours, and two fields are hours and minutes. A fraction counts only after the
  // third field, as thousandths. Signs and blanks are accepted, and fields past the third are
  // ignored. Each field reads at most 9 characters, so "0000000001" is 0 and "1234567890123" gives
  // 123456.789.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ParseTime(c.text), c.seconds) << c.text;
}

TEST(TimeTexts, FormatSeconds) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {3723.9, "01:02:03"},
      {0.5, "00:00:00"},
      {360000, "100:00:00"},
      {59.999, "00:00:59"},
      {-5, "00:00:00"},
      {std::nan(""), "00:00:00"},
      {std::numeric_limits<double>::infinity(), "277777777777:46:40"},
  };
  // Seconds are cut to whole numbers, and hours may go past 24. Negative values and NaN give
  // zeros. Infinity is capped at 10^15 seconds, which prints as 277777777777:46:40.
  for (const auto& c : cases) EXPECT_EQ(FormatSeconds(c.seconds), c.text) << c.seconds;
}

TEST(TimeTexts, FormattedTimesParseBack) {
  for (double seconds : {0.0, 1.0, 59.0, 61.0, 3599.0, 3723.0, 86399.0, 360000.0})
    EXPECT_EQ(ParseTime(FormatSeconds(seconds)), seconds);
}

}  // namespace
