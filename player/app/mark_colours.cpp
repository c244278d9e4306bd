/*
 * Turns a "#rrggbb" text into channels, rates colours by their sRGB relative luminance, and from
 * that ratio picks black or white as the partner colour when MarkStyleAttribute builds a mark's
 * style.
 */
#include "player/app/mark_colours.h"

#include <cmath>
#include <cstdio>

namespace {

// -1 marks a character that is no hex digit; ParseHexColour rejects the whole text on it.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes the sRGB curve: 128 gives 0.502, then ((0.502 + 0.055) / 1.055)^2.4, about 0.216.
double Linear(int channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const Rgb& c) { return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b); }

std::string Hex(const Rgb& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kOrange{255, 128, 0};  // the mark's colour when none is chosen

}  // namespace

std::optional<Rgb> ParseHexColour(const std::string& text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  int v[6];
  for (int i = 0; i < 6; ++i)
    if ((v[i] = HexDigit(text[i + 1])) < 0) return std::nullopt;
  // "#FF8000" gives 15 * 16 + 15 = 255, 8 * 16 + 0 = 128, and 0.
  return Rgb{v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]};
}

double ContrastRatio(const Rgb& a, const Rgb& b) {
  const double la = Luminance(a), lb = Luminance(b);
  // The 0.05 keeps black's zero luminance from dividing by zero; white against black gives 1.05 /
  // 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string ReadableAgainst(const Rgb& colour) {
  // On equal contrast black wins.
  return ContrastRatio(colour, kBlack) >= ContrastRatio(colour, kWhite) ? Hex(kBlack) : Hex(kWhite);
}

std::string MarkStyleAttribute(const HighlightStyleFlags& style, const std::string& colour) {
  const Rgb chosen = ParseHexColour(colour).value_or(kOrange);
  // Background is tested first, so it overrides font colour, bold and italic.
  if (style.background) return "background-color: " + Hex(chosen) + "; color: " + ReadableAgainst(chosen);
  if (style.fontColor) return "color: " + Hex(chosen) + "; background-color: " + ReadableAgainst(chosen);
  const std::string pair = "; color: " + Hex(kBlack) + "; background-color: " + Hex(kWhite);
  if (style.bold) return "font-weight: bold" + pair;
  if (style.italic) return "font-style: italic" + pair;
  return "";
}
