/*
 * Checks the page zoom module: the steps that `PageZoomIn` and `PageZoomOut` take between the ends
 * of 50 and 300, and reading and writing the stored zoom as scrambled lines. `TempFolder` gives
 * each file test a fresh place for its zoom file.
 */
#include "player/app/page_zoom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/book/scrambled_file.h"
#include "support/temp_folder.h"

namespace {

// Zoom values between steps go to the neighbouring step, such as 112 to 125 in and 110 out. Values
// outside 50 to 300 land on the nearer end either way, such as 10 to 50 and 999 to 300. At the
// ends a step stays put.
TEST(PageZoom, StepsUpAndDownAsABrowserDoesAndStopsAtTheEnds) {
  const struct {
    int from, in, out;
  } cases[] = {
      {100, 110, 90}, {110, 125, 100}, {125, 150, 110}, {50, 67, 50},    {300, 300, 250},
      {67, 75, 50},   {112, 125, 110}, {10, 50, 50},    {999, 300, 300},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PageZoomIn(c.from), c.in) << c.from;
    EXPECT_EQ(PageZoomOut(c.from), c.out) << c.from;
  }
  // Up from the normal size and down again returns there.
  EXPECT_EQ(PageZoomOut(PageZoomOut(PageZoomIn(PageZoomIn(kNormalPageZoom)))), kNormalPageZoom);
}

// Only the first line counts: "175" then "50" reads as 175. Numbers clamp even when they overflow
// an int. Text that is not wholly a number, including a leading space or a percent sign, reads as
// 100.
TEST(PageZoom, TheStoredZoomIsReadClampedAndAnythingElseIsTheNormalSize) {
  TempFolder folder;
  const std::string path = folder.Path() + "Zoom.rv";
  EXPECT_EQ(ReadPageZoom(path), kNormalPageZoom) << "no file";
  const struct {
    std::vector<std::string> lines;
    int zoom;
  } cases[] = {
      {{"125"}, 125},
      {{"175", "50"}, 175},
      {{"500"}, 300},
      {{"-7"}, 50},
      {{"0"}, 50},
      {{"99999999999999999999"}, 300},
      {{"-99999999999999999999"}, 50},
      {{"abc"}, 100},
      {{"125%"}, 100},
      {{" 125"}, 100},
      {{""}, 100},
      {{}, 100},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteScrambledLines(path, c.lines));
    EXPECT_EQ(ReadPageZoom(path), c.zoom) << (c.lines.empty() ? "<no line>" : c.lines[0]);
  }
}

// A written value is clamped before it is stored, so 1000 becomes 300. A write into a missing
// folder returns false and leaves the existing file reading 300.
TEST(PageZoom, AWrittenZoomIsReadBackAndAFailedWriteKeepsTheOldFile) {
  TempFolder folder;
  const std::string path = folder.Path() + "Zoom.rv";
  ASSERT_TRUE(WritePageZoom(path, 150));
  EXPECT_EQ(ReadPageZoom(path), 150);
  EXPECT_EQ(ReadScrambledLines(path), std::vector<std::string>{"150"});
  ASSERT_TRUE(WritePageZoom(path, 1000));
  EXPECT_EQ(ReadScrambledLines(path), std::vector<std::string>{"300"}) << "stored clamped";
  EXPECT_FALSE(WritePageZoom(folder.Path() + "no such folder/Zoom.rv", 125));
  EXPECT_EQ(ReadPageZoom(path), 300);
}

}  // namespace
