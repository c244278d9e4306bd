#include "player/app/mark_colours.h"

#include <gtest/gtest.h>

namespace {

// Checks the colour helpers for text marks. ParseHexColour takes only "#" and six hex digits, in
// either case. ContrastRatio gives the same value for a pair in either order. ReadableAgainst
// picks black or white text for any colour. MarkStyleAttribute turns the chosen style and colour
// into inline style text, and falls back to #ff8000 when the colour does not parse.
TEST(MarkColours, HexColoursAreReadInEitherCaseAndNothingElse) {
  EXPECT_EQ(ParseHexColour("#ff8000"), (Rgb{255, 128, 0}));
  EXPECT_EQ(ParseHexColour("#FF8000"), (Rgb{255, 128, 0}));
  EXPECT_EQ(ParseHexColour("#000000"), (Rgb{0, 0, 0}));
  // Each bad input fails one rule: empty, a bare "#", no "#", five or seven digits, a non-hex
  // digit, a colour name, or text after a valid colour.
  for (const char* bad : {"", "#", "ff8000", "#ff800", "#ff80000", "#ff80g0", "red", "#ff8000;x"})
    EXPECT_EQ(ParseHexColour(bad), std::nullopt) << bad;
}

// Each pair is checked in both orders, within 0.01, so the ratio does not depend on which colour
// comes first.
TEST(MarkColours, ContrastRatiosOfKnownPairs) {
  const struct {
    Rgb a, b;
    double ratio;
  } cases[] = {
      {{0, 0, 0}, {255, 255, 255}, 21.0},       {{128, 128, 128}, {128, 128, 128}, 1.0},
      {{255, 128, 0}, {128, 128, 128}, 1.57},  // a grey note on the orange mark
      {{128, 128, 128}, {255, 255, 255}, 3.95}, {{0, 0, 255}, {255, 255, 255}, 8.59},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01);
    EXPECT_NEAR(ContrastRatio(c.b, c.a), c.ratio, 0.01);
  }
}

// Whatever colour the reader chooses, black or white against it reads.
TEST(MarkColours, BlackOrWhiteReadsAgainstEveryColour) {
  // Starts at 21, the ratio of black against white and the highest any pair reaches, so any real
  // pair can only lower it. The step of 5 gives 52 values per channel (0 to 255), which makes
  // 140608 colours.
  double lowest = 21;
  for (int r = 0; r <= 255; r += 5)
    for (int g = 0; g <= 255; g += 5)
      for (int b = 0; b <= 255; b += 5) {
        const Rgb colour{r, g, b};
        const Rgb other = *ParseHexColour(ReadableAgainst(colour));
        lowest = std::min(lowest, ContrastRatio(colour, other));
      }
  EXPECT_GE(lowest, 4.5);
  EXPECT_EQ(ReadableAgainst({255, 128, 0}), "#000000");
  EXPECT_EQ(ReadableAgainst({0, 0, 255}), "#ffffff");
}

TEST(MarkColours, EachStyleSetsAPairAndKeepsTheChosenColour) {
  HighlightStyleFlags none, background, font, bold, italic, all{true, true, true, true};
  // The chained assignment sets exactly one flag in each of the four single-style sets, and leaves
  // none with no flag at all.
  background.background = font.fontColor = bold.bold = italic.italic = true;
  const struct {
    const char* name;
    HighlightStyleFlags style;
    const char* colour;
    const char* attribute;
  } cases[] = {
      {"background", background, "#ff8000", "background-color: #ff8000; color: #000000"},
      {"dark background", background, "#000080", "background-color: #000080; color: #ffffff"},
      {"font colour", font, "#ff8000", "color: #ff8000; background-color: #000000"},
      {"dark font colour", font, "#0000FF", "color: #0000ff; background-color: #ffffff"},
      {"bold", bold, "#ff8000", "font-weight: bold; color: #000000; background-color: #ffffff"},
      {"italic", italic, "#ffff00", "font-style: italic; color: #000000; background-color: #ffffff"},
      {"background first", all, "#ffffff", "background-color: #ffffff; color: #000000"},
      // From a settings file that holds anything: never into the attribute.
      {"no colour", background, "red\"><b>", "background-color: #ff8000; color: #000000"},
      {"none", none, "#ff8000", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MarkStyleAttribute(c.style, c.colour), c.attribute) << c.name;
}

}  // namespace
