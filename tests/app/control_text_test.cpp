// What a control is given of a book text: the text itself up to the limit,
// past it the leading characters, never a character cut in two.
#include "player/app/control_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ControlText, KeepsShortTextsAndCutsLongOnesBetweenCharacters) {
  const std::string umlauts = "\xC3\xA4\xC3\xB6\xC3\xBC";  // äöü, two bytes each
  const std::string kana = "\xE3\x81\x82\xE3\x81\x84";     // あい, three bytes each
  const struct {
    const char* name;
    std::string text;
    size_t maxChars;
    std::string expected;
  } cases[] = {
      {"empty", "", 3, ""},
      {"shorter", "ab", 3, "ab"},
      {"exactly the limit", "abc", 3, "abc"},
      {"longer", "abcdef", 3, "abc"},
      {"two-byte characters", umlauts + "x", 2, "\xC3\xA4\xC3\xB6"},
      {"three-byte characters", kana + kana, 3, kana + "\xE3\x81\x82"},
      {"an unfinished character counts byte by byte", "a\xE3\x81", 2, "a\xE3"},
      {"bytes that start no character count one each", "\x80\x80\x80\x80", 2, "\x80\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(ControlTextPrefix(c.text, c.maxChars)), c.expected) << c.name;
  }
}

TEST(ControlText, AHeadingLineOfMegabytesIsCutToTheLimit) {
  std::string line;
  for (int i = 0; i < 1000000; ++i) line += "Kapitel \xC3\xBC ";
  const std::string_view cut = ControlTextPrefix(line);
  EXPECT_EQ(cut.substr(0, 10), "Kapitel \xC3\xBC");
  // Each piece of ten characters takes eleven bytes.
  EXPECT_EQ(cut.size(), kControlTextMaxChars / 10 * 11 + kControlTextMaxChars % 10);
}

}  // namespace
