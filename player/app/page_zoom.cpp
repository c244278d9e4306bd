/*
 * Steps the page zoom through a fixed ladder of percentages. It stores the zoom as one line in a
 * scrambled file and reads it back, turning every bad value into a percentage in range.
 */
#include "player/app/page_zoom.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <vector>

#include "player/book/scrambled_file.h"

namespace {

constexpr int kSteps[] = {50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};

}  // namespace

int PageZoomIn(int percent) {
  // This finds the first step above percent: 100 gives 110 and 95 gives 100, while 300 or more
  // gives the largest.
  for (int step : kSteps)
    if (step > percent) return step;
  return kLargestPageZoom;
}

int PageZoomOut(int percent) {
  // This walks down from the top: 100 gives 90 and 55 gives 50, while 50 or less gives the
  // smallest.
  for (auto step = std::rbegin(kSteps); step != std::rend(kSteps); ++step)
    if (*step < percent) return *step;
  return kSmallestPageZoom;
}

int ClampedPageZoom(int percent) { return std::clamp(percent, kSmallestPageZoom, kLargestPageZoom); }

int ReadPageZoom(const std::string& path) {
  const std::vector<std::string> lines = ReadScrambledLines(path);
  if (lines.empty()) return kNormalPageZoom;
  const std::string& line = lines.front();
  long long value = 0;
  const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
  // A number too big for long long still shows which end it lies past, so its sign picks the
  // smallest or the largest.
  if (error == std::errc::result_out_of_range)
    return line.front() == '-' ? kSmallestPageZoom : kLargestPageZoom;
  // A non-number, an empty line, or trailing text such as "120%" gives the normal size rather than
  // a partial number.
  if (error != std::errc() || end != line.data() + line.size()) return kNormalPageZoom;
  return static_cast<int>(std::clamp<long long>(value, kSmallestPageZoom, kLargestPageZoom));
}

bool WritePageZoom(const std::string& path, int percent) {
  return WriteScrambledLines(path, {std::to_string(ClampedPageZoom(percent))});
}
