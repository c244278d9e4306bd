#include "player/app/main_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool Overlap(const LayoutRect& a, const LayoutRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

std::string Text(const LayoutRect& r) {
  return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + " x " +
         std::to_string(r.height) + ")";
}

// The empty slots of the button bar.
bool EmptySlot(int i) { return i == 1 || i == 7 || i == 15; }

// The shown controls with their names.
std::vector<std::pair<std::string, LayoutRect>> Shown(const MainLayoutInput& in, const MainLayout& out) {
  std::vector<std::pair<std::string, LayoutRect>> shown;
  if (!in.hideButtons)
    for (int i = 0; i < 22; ++i)
      if (!EmptySlot(i)) shown.emplace_back("button " + std::to_string(i), out.slots[i]);
  if (in.treeShown) {
    shown.emplace_back("tree caption", out.treeCaption);
    shown.emplace_back("tree", out.tree);
  }
  shown.emplace_back("page caption", out.viewCaption);
  shown.emplace_back("page", out.view);
  if (!in.hideCurrentText) {
    shown.emplace_back("field caption", out.fieldCaption);
    shown.emplace_back("field", out.field);
  }
  return shown;
}

// At every text size (the captions' and the field's heights, the template's
// buttons) and window size a reader meets, and in every combination of the
// settings: every control lies within the window, none overlaps another,
// every caption is as tall as its text and every button shows its picture.
TEST(MainLayout, AtAnyTextSizeNothingIsCutOrOverlaps) {
  constexpr int kPicture = 60;  // a 48-pixel picture in its frame
  int layouts = 0;
  for (const int width : {800, 1024, 1280, 1920})
    for (const int height : {540, 738, 1050})
      for (const auto& [side, caption, field] :
           {std::tuple{68, 13, 77}, {68, 17, 77}, {104, 26, 117}, {128, 32, 144}, {150, 40, 170}})
        for (int settings = 0; settings < 8; ++settings) {
          MainLayoutInput in;
          in.clientWidth = width;
          in.clientHeight = height;
          in.buttonSide = side;
          in.smallestButton = kPicture;
          in.captionHeight = caption;
          in.fieldHeight = field;
          in.hideButtons = settings & 1;
          in.hideCurrentText = settings & 2;
          in.treeShown = settings & 4;
          const MainLayout out = ComputeMainLayout(in);
          const auto shown = Shown(in, out);
          const std::string where = std::to_string(width) + "x" + std::to_string(height) + ", side " +
                                    std::to_string(side) + ", caption " + std::to_string(caption) +
                                    ", settings " + std::to_string(settings);
          SCOPED_TRACE(where);
          ++layouts;
          for (size_t i = 0; i < shown.size(); ++i) {
            const auto& [name, r] = shown[i];
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= width && r.y + r.height <= height)
                << name << " " << Text(r) << " outside the window";
            for (size_t j = i + 1; j < shown.size(); ++j)
              EXPECT_FALSE(Overlap(r, shown[j].second))
                  << name << " " << Text(r) << " overlaps " << shown[j].first << " " << Text(shown[j].second);
          }
          for (const LayoutRect* c : {&out.treeCaption, &out.viewCaption, &out.fieldCaption})
            if (c->height) {
              EXPECT_EQ(c->height, caption);
            }
          EXPECT_GE(out.buttonSide, kPicture);
          EXPECT_LE(out.buttonSide, side);
          EXPECT_GT(out.view.height, 100) << "room left for the page";
        }
  EXPECT_EQ(layouts, 4 * 3 * 5 * 8);
}

// At the toolkit's own text size the layout is the one the window always had.
TEST(MainLayout, ThirteenPixelCaptionsGiveTheClassicPlaces) {
  MainLayoutInput in;
  in.clientWidth = 1800;
  in.clientHeight = 800;
  in.buttonSide = 68;
  in.smallestButton = 60;
  in.captionHeight = 13;
  in.fieldHeight = 40;
  in.treeShown = true;
  const MainLayout out = ComputeMainLayout(in);
  EXPECT_EQ(out.buttonRows, 1);
  EXPECT_EQ(out.slots[11], (LayoutRect{5 + 12 * 73, 5, 68, 68}));
  const int T = (1800 - 10) / 3, Y = 78, Ht = 800 - 68 - 40 - 40 - 5;
  EXPECT_EQ(out.treeCaption, (LayoutRect{5, Y, T - 1, 13}));
  EXPECT_EQ(out.tree, (LayoutRect{5, Y + 15, T - 1, Ht}));
  EXPECT_EQ(out.view, (LayoutRect{5 + T, Y + 15, 2 * T, Ht}));
  EXPECT_EQ(out.fieldCaption, (LayoutRect{5, 800 - 40 - 20, 1790, 13}));
  EXPECT_EQ(out.field, (LayoutRect{5, 800 - 40 - 5, 1790, 40}));
  EXPECT_EQ(out.player, (LayoutRect{10, Y + 5, 5, 5}));
}

// Buttons too wide for the bar at a large text size become narrower, down to
// their picture; in a wide window they keep the template's side.
TEST(MainLayout, ButtonsNarrowerOnlyWhereTheBarHasNoRoom) {
  const struct {
    int width, side, expected, rows;
  } cases[] = {
      {1024, 104, 87, 2}, {1024, 68, 68, 2}, {1920, 104, 104, 2}, {3000, 104, 104, 1}, {600, 104, 60, 2},
  };
  for (const auto& c : cases) {
    MainLayoutInput in;
    in.clientWidth = c.width;
    in.clientHeight = 900;
    in.buttonSide = c.side;
    in.smallestButton = 60;
    in.captionHeight = 26;
    in.fieldHeight = 60;
    const MainLayout out = ComputeMainLayout(in);
    EXPECT_EQ(out.buttonSide, c.expected) << c.width << " " << c.side;
    EXPECT_EQ(out.buttonRows, c.rows) << c.width << " " << c.side;
  }
}

}  // namespace
