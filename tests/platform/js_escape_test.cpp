/*
 * Checks JsStringLiteral against a table of inputs and the exact double-quoted literals they must
 * give, then feeds it every byte value at once and requires printable ASCII back.
 */
#include "platform/js_escape.h"

#include <gtest/gtest.h>

namespace {

// The text is a std::string so the nul case keeps its embedded zero byte; name only labels a
// failing case.
struct Case {
  const char* name;
  std::string text;
  std::string literal;
};

TEST(JsStringLiteral, EscapesEverythingThatCouldEndOrBreakTheLiteral) {
  const Case cases[] = {
      {"plain", "par_12", "\"par_12\""},
      {"empty", "", "\"\""},
      {"double quote", "a\"b", "\"a\\u0022b\""},
      {"single quote", "a'b", "\"a\\u0027b\""},
      {"backslash", "a\\b", "\"a\\u005cb\""},
      {"quote after backslash", "\\\"", "\"\\u005c\\u0022\""},
      {"script end", "</script>", "\"\\u003c/script\\u003e\""},
      {"ampersand", "&amp;", "\"\\u0026amp;\""},
      {"line ends", "a\nb\rc", "\"a\\u000ab\\u000dc\""},
      {"line separator",
       "a\xE2\x80\xA8"
       "b",
       "\"a\\u2028b\""},
      {"paragraph separator",
       "a\xE2\x80\xA9"
       "b",
       "\"a\\u2029b\""},
      {"nul", std::string("a\0b", 3), "\"a\\u0000b\""},
      {"umlaut", "\xC3\xA4", "\"\\u00e4\""},
      {"outside the BMP", "\xF0\x9F\x98\x80", "\"\\ud83d\\ude00\""},
      {"stray continuation byte",
       "a\x80"
       "b",
       "\"a\\ufffdb\""},
      {"truncated sequence", "a\xC3", "\"a\\ufffd\""},
      {"overlong slash", "\xC0\xAF", "\"\\ufffd\\ufffd\""},
      {"encoded surrogate", "\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
  };
  for (const Case& c : cases) EXPECT_EQ(JsStringLiteral(c.text), c.literal) << c.name;
}

TEST(JsStringLiteral, OutputIsPrintableAscii) {
  std::string all;
  // All 256 byte values in one string: controls, ASCII and bytes that are no valid UTF-8.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (char c : JsStringLiteral(all)) {
    EXPECT_GE(static_cast<unsigned char>(c), 0x20);
    EXPECT_LT(static_cast<unsigned char>(c), 0x7F);
  }
}

}  // namespace
