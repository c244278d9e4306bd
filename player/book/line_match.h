#pragma once
// Keyword searches regardless of ASCII letter case: keywords are lower case,
// and A to Z in the text are compared as a to z (every other byte, UTF-8
// included, as it stands), so a position found is a position in the text as
// read. For the book finder's line reading and the tag reader's names.
#include <cstring>
#include <string>
#include <string_view>

inline constexpr size_t kNotFound = std::string_view::npos;

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// true when line holds keyword (lower case) at position at.
inline bool MatchesAt(std::string_view line, size_t at, std::string_view keyword) {
  if (at > line.size() || line.size() - at < keyword.size()) return false;
  for (size_t i = 0; i < keyword.size(); ++i)
    if (LowerAscii(line[at + i]) != keyword[i]) return false;
  return true;
}

// The position of the first occurrence of keyword (lower case) in the line
// lowered, at or after from; kNotFound when none.
inline size_t FindKeyword(std::string_view line, std::string_view keyword, size_t from = 0) {
  if (keyword.empty() || keyword.size() > line.size()) return kNotFound;
  const size_t last = line.size() - keyword.size();  // the last place it can begin
  const char first = keyword[0];
  const char upper = (first >= 'a' && first <= 'z') ? static_cast<char>(first - ('a' - 'A')) : first;
  const char* data = line.data();
  for (size_t at = from; at <= last;) {
    const void* found = std::memchr(data + at, first, last + 1 - at);
    size_t next = found ? static_cast<const char*>(found) - data : last + 1;
    if (upper != first) {
      if (const void* other = std::memchr(data + at, upper, next - at))
        next = static_cast<const char*>(other) - data;
    }
    if (next > last) return kNotFound;
    if (MatchesAt(line, next, keyword)) return next;
    at = next + 1;
  }
  return kNotFound;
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
