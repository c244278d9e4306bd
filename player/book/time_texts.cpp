// The two time conversions of the book tables: "h:m:s.f" texts to seconds
// and seconds to "hh:mm:ss".
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "player/book/text_decoding.h"

namespace {

// A decimal integer from the field's leading digits, after leading spaces
// and a sign; no digits give 0. Only the first 9 characters count, so the
// value always fits.
long FieldValue(std::string_view field) {
  field = field.substr(0, 9);
  size_t i = 0;
  while (i < field.size() && (field[i] == ' ' || (field[i] >= '\t' && field[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  long value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) value = value * 10 + (field[i] - '0');
  return negative ? -value : value;
}

// Cuts the text before the first of the end characters off text; a field
// that is not there (the text used up) is empty.
std::string_view CutField(std::string_view& text, std::string_view ends, bool& more) {
  if (!more) return {};
  const size_t end = text.find_first_of(ends);
  const std::string_view field = text.substr(0, end);
  if (end == std::string_view::npos) {
    more = false;
    text = {};
  } else {
    text.remove_prefix(end + 1);
  }
  return field;
}

}  // namespace

double ParseTime(std::string_view text) {
  bool more = true;
  const long hours = FieldValue(CutField(text, ":", more));
  const long minutes = FieldValue(CutField(text, ":", more));
  const long seconds = FieldValue(CutField(text, ".", more));
  const long thousandths = FieldValue(CutField(text, "", more));
  return hours * 3600.0 + minutes * 60.0 + seconds + thousandths / 1000.0;
}

std::string FormatSeconds(double seconds) {
  // Below one second, and anything that is no number, is 0; the top is far
  // beyond any book and keeps the cast defined.
  long long whole = 0;
  if (seconds >= 1) whole = seconds < 1e15 ? static_cast<long long>(seconds) : 1000000000000000LL;
  char text[64];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  return text;
}
