#pragma once
// The matching rules of the book reader. Keywords are searched as substrings
// of a lower-case copy of the raw line (A to Z lowered, every other byte,
// UTF-8 included, kept in its place), from the line's start; only the first
// occurrence counts. Rather than making that copy, the searches here compare
// with the letters folded, which finds the same positions; values are then cut
// from the line as read.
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

// The first occurrence of each of several keywords that all begin with "<",
// in one pass over the line: first[i] is the position of tags[i], or kNotFound.
template <size_t N>
void FindTags(std::string_view line, const std::string_view (&tags)[N], size_t (&first)[N]) {
  size_t open = N;
  for (size_t i = 0; i < N; ++i) first[i] = kNotFound;
  const char* data = line.data();
  for (size_t at = 0; open > 0 && at < line.size(); ++at) {
    const void* lt = std::memchr(data + at, '<', line.size() - at);
    if (!lt) break;
    at = static_cast<const char*>(lt) - data;
    const char next = at + 1 < line.size() ? LowerAscii(data[at + 1]) : '\0';
    for (size_t i = 0; i < N; ++i) {
      if (first[i] == kNotFound && tags[i][1] == next && MatchesAt(line, at, tags[i])) {
        first[i] = at;
        --open;
      }
    }
  }
}

// The lower-case copy itself, for readers that search it with std::string.
inline void AppendLower(std::string& lower, std::string_view text) {
  size_t at = lower.size();
  lower.resize(at + text.size());
  char* out = lower.data() + at;
  for (char c : text) *out++ = LowerAscii(c);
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
