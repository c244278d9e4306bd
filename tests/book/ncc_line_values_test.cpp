// The fragment of an address, on ordinary, damaged and random lines.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "player/book/text_decoding.h"

namespace {

TEST(NccLineValues, Fragment) {
  const struct {
    const char* what;
    std::string line;
    size_t start;
    std::string value;
  } cases[] = {
      {"fragment", R"(<a href="kap_01.smil#t001">Eins</a>)", 0, "t001"},
      {"fragment without closing quote", R"(<a href="k.smil#t001)", 0, "t001"},
      {"no fragment", R"(<a href="k.smil">)", 0, ""},
      {"an address alone", "kap_01.smil#t001", 0, "t001"},
      {"in a text element", R"(<text src="kapitel.html#satz_12" id="tx12"/>)", 0, "satz_12"},
      {"from the second link on", R"(<a href="a#x">1</a><a href="b#y">2</a>)", 15, "y"},
      {"\"#\" at the end", "a.smil#", 0, ""},
      {"start at the end", "a#b", 3, ""},
      {"start past the end", "a#b", std::string::npos, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractFragment(c.line, c.start), c.value) << c.what;
}

// Lines from a damaged or hostile book: the search finishes and stays in the
// line.
TEST(NccLineValues, HostileLines) {
  std::string huge(10 * 1024 * 1024, 'x');
  huge.replace(0, 9, "<a href=\"");
  huge[5000000] = '#';
  EXPECT_EQ(ExtractFragment(huge, 0).size(), huge.size() - 5000001);
  for (std::string_view line : {"\"", "\">", "#", "#\"", "\xFF\xFE"}) {
    for (size_t start = 0; start <= line.size() + 1; ++start) ExtractFragment(line, start);
  }
}

// Random lines of the markers' pieces and of bytes no book should hold: the
// value is always a piece of the line.
TEST(NccLineValues, RandomLines) {
  const std::string pieces[] = {"\"",   ">",    "<",  "/", "=\"", "\">", "#", "href", std::string(1, '\0'),
                                "\xFF", "\xC3", "\r", "a"};
  std::mt19937 random(3);
  for (int round = 0; round < 20000; ++round) {
    std::string line;
    for (int i = random() % 16; i > 0; --i) line += pieces[random() % std::size(pieces)];
    const size_t start = random() % (line.size() + 2);
    const std::string value = ExtractFragment(line, start);
    ASSERT_NE(line.find(value, std::min(start, line.size())), std::string::npos) << line;
  }
}

}  // namespace
