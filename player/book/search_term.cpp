#include "player/book/search_term.h"

#include "player/book/phrase_search.h"
#include "player/book/utf8.h"

bool IsWordCharacterOfUnspacedScript(char32_t cp) {
  struct Range {
    char32_t first, last;
  };
  static constexpr Range kRanges[] = {
      {0x1100, 0x11FF},    // Hangul Jamo
      {0x3005, 0x3007},    // ideographic iteration and closing marks, ideographic zero
      {0x3041, 0x309F},    // Hiragana
      {0x30A1, 0x30FF},    // Katakana
      {0x3131, 0x318E},    // Hangul compatibility Jamo
      {0x31F0, 0x31FF},    // Katakana phonetic extensions
      {0x3400, 0x4DBF},    // CJK unified ideographs, extension A
      {0x4E00, 0x9FFF},    // CJK unified ideographs
      {0xA960, 0xA97F},    // Hangul Jamo extended A
      {0xAC00, 0xD7AF},    // Hangul syllables
      {0xD7B0, 0xD7FF},    // Hangul Jamo extended B
      {0xF900, 0xFAFF},    // CJK compatibility ideographs
      {0xFF66, 0xFF9F},    // half-width Katakana
      {0xFFA0, 0xFFDC},    // half-width Hangul
      {0x20000, 0x3134F},  // CJK unified ideographs, extensions B to G
  };
  for (const Range& range : kRanges)
    if (cp >= range.first && cp <= range.last) return true;
  return false;
}

bool IsSearchableTerm(std::string_view utf8) {
  // Characters, not bytes: "ä" is one.
  const std::string folded = FoldForSearch(utf8);
  if (folded.empty()) return false;
  char32_t first = 0;
  const size_t length = DecodeUtf8At(folded, 0, first);
  if (length < folded.size()) return true;  // FoldForSearch leaves valid UTF-8 only
  return IsWordCharacterOfUnspacedScript(first);
}
