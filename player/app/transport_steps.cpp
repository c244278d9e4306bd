#include "player/app/transport_steps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace transport {

namespace {
// Rates come from sums of tenths: 1.0 + 0.2 + 0.2 is a hair above 1.4. The
// limits are compared with that much room, so 1.9 counts as 1.9.
constexpr double kRateSlack = 1e-9;
}  // namespace

double StoredRate(double rate) {
  if (!(rate > 0.0)) return 0.0;
  return std::clamp(rate, kSlowestRate, kFastestRate);
}

std::optional<double> RateUp(double rate) {
  if (rate > 1.9 + kRateSlack) return std::nullopt;
  return rate + 0.2;
}

std::optional<double> RateDown(double rate) {
  if (rate < 0.8 - kRateSlack) return std::nullopt;
  return rate - 0.2;
}

std::optional<double> WoundPosition(double position, double duration, bool forward) {
  const double step = duration / 1000.0;
  const double wound = forward ? position + step : position - step;
  if (forward ? wound > position : wound < position) return wound;
  return std::nullopt;
}

int VolumeSliderPosition(int volume) { return 10 - volume / 10; }

int SpeedSliderPosition(double rate) {
  // The integer part of 20 - 10 * rate, taken after rounding away the sums'
  // hair (1.4 as 1.0 + 0.2 + 0.2 is slider 6, not 5).
  if (!std::isfinite(rate)) return 10;
  return static_cast<int>(std::clamp(20.0 - rate * 10.0 + 1e-6, 0.0, 20.0));
}

bool ColorToHtml(uint32_t color, char* buffer, size_t size) {
  if (!buffer || size == 0) return false;
  const unsigned red = color & 0xFF, green = (color >> 8) & 0xFF, blue = (color >> 16) & 0xFF;
  const int written = std::snprintf(buffer, size, "#%02x%02x%02x", red, green, blue);
  return written > 0 && static_cast<size_t>(written) < size;
}

double TimeInClip(double position, double clipBegin, double clipEnd, bool playerHoldsClip) {
  if (playerHoldsClip && position >= clipBegin && position <= clipEnd) return position;
  return clipBegin;
}

}  // namespace transport
