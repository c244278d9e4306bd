#pragma once
// The matching rules of the book reader: every keyword is searched in a
// lower-case copy of the raw line, which keeps every byte at its position, so
// that a position found in the copy is valid in the line.
#include <string>
#include <string_view>

// Appends text lower-cased byte for byte (A to Z only; every other byte,
// UTF-8 included, stays) to lower.
inline void AppendLower(std::string& lower, std::string_view text) {
  size_t at = lower.size();
  lower.resize(at + text.size());
  char* out = lower.data() + at;
  for (char c : text) *out++ = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

inline void LowerCopy(const std::string& line, std::string& lower) {
  lower.clear();
  AppendLower(lower, line);
}

// The integer at the start of text as atoi reads it (leading white space and a
// sign allowed, no digits give 0), held within int.
inline int LeadingInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > 2147483648LL) value = 2147483648LL;
  }
  if (negative) value = -value;
  if (value > 2147483647LL) value = 2147483647LL;
  return static_cast<int>(value);
}
