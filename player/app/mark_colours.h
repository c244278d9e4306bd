#pragma once
// The style of the phrase and search-term marks, and the colours that keep
// them readable on any page: a book's own text colour (a grey producer's
// note, say) may be unreadable on the colour the reader chose for the mark,
// so a mark sets its text and its background colour together, with a
// contrast of at least 4.5:1 between them. No toolkit.
#include <optional>
#include <string>

#include "player/app/reading_options.h"

struct Rgb {
  int r = 0, g = 0, b = 0;  // 0 to 255
  bool operator==(const Rgb&) const = default;
};

// "#rrggbb" (either letter case); none for anything else.
std::optional<Rgb> ParseHexColour(const std::string& text);

// The contrast ratio of two colours by their relative luminance (sRGB):
// from 1 (the same) to 21 (black and white).
double ContrastRatio(const Rgb& a, const Rgb& b);

// Black or white, whichever has the more contrast against the colour: at
// least 4.58:1 for every colour. "#000000" or "#ffffff".
std::string ReadableAgainst(const Rgb& colour);

// The style attribute of a mark, chosen by priority: background, font
// colour, bold, italic; "" when none of them is set. The chosen colour is
// the mark's background or its text colour as the style says, the other
// colour of the pair is black or white against it; bold and italic marks
// are black on white. A colour that is no "#rrggbb" is taken as orange.
std::string MarkStyleAttribute(const HighlightStyleFlags& style, const std::string& colour);
