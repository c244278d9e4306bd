// The arithmetic of the transport commands: where the speed steps stop, the
// slider positions of volume and speed, the winding step and the colour text.
#include "player/app/transport_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Steps a rate until it stays; the rates passed through.
std::vector<double> StepUntilItStays(double rate, bool up) {
  // Steps at most 30 times, so a step function that never stays put still ends. The starting rate
  // is not among the rates returned.
  std::vector<double> rates;
  for (int i = 0; i < 30; ++i) {
    const auto next = up ? transport::RateUp(rate) : transport::RateDown(rate);
    if (!next) break;
    rate = *next;
    rates.push_back(rate);
  }
  return rates;
}

// From 1.0, five steps up reach 2.0 and two steps down reach 0.6. This fits steps of 0.2: 1.2,
// 1.4, 1.6, 1.8, 2.0 upward and 0.8, 0.6 downward.
TEST(TransportSteps, SpeedStepsFromNormalReachTwoUpwardAndPointSixDownward) {
  const std::vector<double> up = StepUntilItStays(1.0, true);
  ASSERT_EQ(up.size(), 5u);
  EXPECT_NEAR(up.back(), 2.0, 1e-9);
  const std::vector<double> down = StepUntilItStays(1.0, false);
  ASSERT_EQ(down.size(), 2u);
  EXPECT_NEAR(down.back(), 0.6, 1e-9);
}

// A step may pass 2.0, as 1.9 to 2.1 shows, but no step starts at 2.0 or above. Downward, a step
// that would fall below 0.6, as 0.7 to 0.5, does not move, yet 0.1 still steps up to 0.3.
TEST(TransportSteps, SpeedStepsAtTheEdges) {
  struct Case {
    double rate;
    bool up;
    bool moves;
    double to;
  } cases[] = {
      {2.0, true, false, 0},   {1.9, true, true, 2.1},  {1.8, true, true, 2.0}, {2.1, true, false, 0},
      {0.6, false, false, 0},  {0.8, false, true, 0.6}, {0.7, false, false, 0}, {0.1, true, true, 0.3},
      {1.0, false, true, 0.8}, {2.0, false, true, 1.8},
  };
  for (const Case& c : cases) {
    const auto next = c.up ? transport::RateUp(c.rate) : transport::RateDown(c.rate);
    SCOPED_TRACE(std::to_string(c.rate) + (c.up ? " up" : " down"));
    ASSERT_EQ(next.has_value(), c.moves);
    if (c.moves) {
      EXPECT_NEAR(*next, c.to, 1e-9);
    }
  }
}

TEST(TransportSteps, SliderPositions) {
  struct VolumeCase {
    int volume, position;
  } volumes[] = {{100, 0}, {0, 10}, {50, 5}, {55, 5}, {9, 10}, {91, 1}};
  // The pairs fit ten minus the volume's tens: 55 gives 5, 9 gives 10 and 91 gives 1.
  for (const auto& c : volumes) {
    EXPECT_EQ(transport::VolumeSliderPosition(c.volume), c.position) << c.volume;
  }
  struct SpeedCase {
    double rate;
    int position;
  } speeds[] = {{2.0, 0}, {1.0, 10}, {0.1, 19}, {0.6, 14},   {1.9, 1},
                {2.1, 0}, {1e12, 0}, {0.0, 20}, {-1e12, 20}, {std::nan(""), 10}};
  // The pairs fit 20 minus ten times the rate, held within 0 to 20. For example, 0.6 gives 14, 2.1
  // and 1e12 give 0, negatives give 20, and NaN gives the middle, 10.
  for (const auto& c : speeds) {
    EXPECT_EQ(transport::SpeedSliderPosition(c.rate), c.position) << c.rate;
  }
  // Rates reached by the steps land on their slider position, not one below.
  double rate = 1.0;
  for (int position = 10; position >= 0; position -= 2) {
    EXPECT_EQ(transport::SpeedSliderPosition(rate), position) << rate;
    // value_or keeps the rate once it stays, so the last pass checks 2.0 at position 0. Step
    // results such as 1.2 and 1.4 must not fall one position low through rounding.
    rate = transport::RateUp(rate).value_or(rate);
  }
}

TEST(TransportSteps, AStoredRateIsHeldWithinTheRatesThePlayerIsSetTo) {
  const struct {
    double stored, read;
  } cases[] = {{1.0, 1.0},    {0.1, 0.1},          {2.1, 2.1},      {1e12, 2.1},
               {2.2, 2.1},    {0.05, 0.1},         {0.0, 0.0},      {-2.0, 0.0},
               {1e-300, 0.1}, {std::nan(""), 0.0}, {HUGE_VAL, 2.1}, {-HUGE_VAL, 0.0}};
  // Exact comparison: anything above 2.1 reads 2.1 and a positive value below 0.1 reads 0.1, while
  // zero, negatives and NaN read 0.0.
  for (const auto& c : cases) EXPECT_EQ(transport::StoredRate(c.stored), c.read) << c.stored;
}

TEST(TransportSteps, WindingMovesByAThousandthOfTheFile) {
  // A thousandth of 600 s is 0.6 s, so a position of 10 s goes to 10.6 or to 9.4.
  EXPECT_NEAR(transport::WoundPosition(10.0, 600.0, true).value(), 10.6, 1e-9);
  EXPECT_NEAR(transport::WoundPosition(10.0, 600.0, false).value(), 9.4, 1e-9);
  // Before the file's start: the player is asked for it and holds it at 0.
  EXPECT_NEAR(transport::WoundPosition(0.2, 600.0, false).value(), -0.4, 1e-9);
  // A file of unknown length does not move.
  EXPECT_FALSE(transport::WoundPosition(10.0, 0.0, true).has_value());
  EXPECT_FALSE(transport::WoundPosition(10.0, 0.0, false).has_value());
}

TEST(TransportSteps, APlaceIsKeptInsideThePhrasesClip) {
  const struct {
    const char* name;
    double position;
    bool holds;
    double kept;
  } cases[] = {
      {"within the clip", 14.9, true, 14.9},
      {"at its begin", 13.03, true, 13.03},
      {"at its end, before the next phrase is marked", 17.62, true, 17.62},
      {"stopped: the player stands at the file's start", 0.0, false, 13.03},
      {"ended: past the clip", 20.9, false, 13.03},
      {"before the clip (wound back)", 12.0, true, 13.03},
      {"past the clip", 17.8, true, 13.03},
      {"inside, but of a player not holding the phrase", 14.9, false, 13.03},
  };
  // The clip runs from 13.03 to 17.62, with both ends inside. A position outside it, or any
  // position when holds is false, gives the clip's begin.
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(transport::TimeInClip(c.position, 13.03, 17.62, c.holds), c.kept) << c.name;
}

// The colour's low byte is written first and the top byte is dropped: 0x0080FF gives #ff8000, and
// 0xFF0A0B0C gives #0c0b0a.
TEST(TransportSteps, ColorToHtml) {
  struct Case {
    uint32_t color;
    std::string text;
  } cases[] = {{0x0080FF, "#ff8000"},
               {0xFFFFFF, "#ffffff"},
               {0x000000, "#000000"},
               {0xABCDEF, "#efcdab"},
               {0xFF0A0B0C, "#0c0b0a"}};
  for (const Case& c : cases) {
    char buffer[8] = {};
    ASSERT_TRUE(transport::ColorToHtml(c.color, buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), c.text);
  }
  // Seven characters plus the terminator need 8 bytes, so both a 7-byte buffer and a null buffer
  // are refused.
  char small[7] = {};
  EXPECT_FALSE(transport::ColorToHtml(0x0080FF, small, sizeof small));
  EXPECT_FALSE(transport::ColorToHtml(0x0080FF, nullptr, 8));
}

}  // namespace
