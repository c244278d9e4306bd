/*
 * Tests ParseTotalTime, which reads a colon-separated total time as hours, minutes and seconds.
 * Also tests FormatSpokenDuration, which speaks a number of seconds as hours, minutes and seconds
 * in the words it is given. The parameter tables run as named test instances; a separate test
 * covers NaN and very large values.
 */
#include "player/book/spoken_time.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct ParseCase {
  const char* name;
  const char* text;
  double seconds;
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

// Fields fill hours first, so "5:30" is 5 hours and 30 minutes and "2" is 2 hours. A field ends at
// its first non-digit, and leading blanks are skipped. Fraction digits count as thousandths: ".5"
// adds 0.005, ".500" adds 0.5. A minus sign is not a digit, so "-1:00:00" reads as 0.
const ParseCase kParseCases[] = {
    {"HoursMinutesSeconds", "01:02:03", 3723},
    {"Fraction", "1:02:03.500", 3723.5},
    {"FractionDigitsAreThousandths", "0:00:07.5", 7.005},
    {"OneDigitFields", "12:5:3", 43503},
    {"Empty", "", 0},
    {"LeadingBlanks", " 1: 2: 3", 3723},
    {"NonDigitEndsAField", "1h:2m:3s", 3723},
    {"NoDigits", "a:b:c", 0},
    {"SignIsNoDigit", "-1:00:00", 0},
    {"MinutesAndSecondsOnlyReadAsHoursAndMinutes", "5:30", 5 * 3600 + 30 * 60},
    {"HoursAlone", "2", 7200},
    {"LongBook", "123:45:06", 123 * 3600 + 45 * 60 + 6},
};

class ParseTotalTimeCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTotalTimeCases, ReadsSeconds) {
  EXPECT_DOUBLE_EQ(ParseTotalTime(GetParam().text), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseTotalTimeCases, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Word order: the singular phrase for one hour, the plural word for hours, the same pair for
// minutes and for seconds, then the word placed before the last part.
const SpokenTimeWords kGerman = {"eine Stunde",  "Stunden",  "eine Minute", "Minuten",
                                 "eine Sekunde", "Sekunden", "und"};
const SpokenTimeWords kEnglish = {"one hour",   "hours",   "one minute", "minutes",
                                  "one second", "seconds", "and"};

struct SpokenCase {
  const char* name;
  double seconds;
  const char* german;
  const char* english;
};
void PrintTo(const SpokenCase& c, std::ostream* os) { *os << c.name; }

// Whole seconds are split into parts: 200000 gives 55 hours (198000 s), 33 minutes (1980 s) and 20
// seconds. A count of exactly one uses the singular phrase in place of the number, while zero and
// every other count use the number and the plural. Fractions are cut off, and any value below one,
// negative ones included, gives all zeros.
const SpokenCase kSpokenCases[] = {
    {"SingularsAt3661", 3661, "eine Stunde, eine Minute und eine Sekunde",
     "one hour, one minute and one second"},
    {"ZeroTakesThePlural", 0, "0 Stunden, 0 Minuten und 0 Sekunden", "0 hours, 0 minutes and 0 seconds"},
    {"FractionsAreCutOff", 59.9, "0 Stunden, 0 Minuten und 59 Sekunden", "0 hours, 0 minutes and 59 seconds"},
    {"NegativeIsZero", -5, "0 Stunden, 0 Minuten und 0 Sekunden", "0 hours, 0 minutes and 0 seconds"},
    {"BelowOneIsZero", 0.99, "0 Stunden, 0 Minuten und 0 Sekunden", "0 hours, 0 minutes and 0 seconds"},
    {"Plurals", 2 * 3600 + 2 * 60 + 2, "2 Stunden, 2 Minuten und 2 Sekunden",
     "2 hours, 2 minutes and 2 seconds"},
    {"ManyHours", 200000, "55 Stunden, 33 Minuten und 20 Sekunden", "55 hours, 33 minutes and 20 seconds"},
};

class FormatSpokenDurationCases : public ::testing::TestWithParam<SpokenCase> {};

TEST_P(FormatSpokenDurationCases, SpeaksBothLanguages) {
  EXPECT_EQ(FormatSpokenDuration(GetParam().seconds, kGerman), GetParam().german);
  EXPECT_EQ(FormatSpokenDuration(GetParam().seconds, kEnglish), GetParam().english);
}

INSTANTIATE_TEST_SUITE_P(Durations, FormatSpokenDurationCases, ::testing::ValuesIn(kSpokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// NaN prints as zeros, and 1e300 must still produce some text rather than an empty string.
TEST(FormatSpokenDuration, SurvivesValuesNoBookHas) {
  EXPECT_EQ(FormatSpokenDuration(std::numeric_limits<double>::quiet_NaN(), kEnglish),
            "0 hours, 0 minutes and 0 seconds");
  EXPECT_FALSE(FormatSpokenDuration(1e300, kEnglish).empty());
}

}  // namespace
