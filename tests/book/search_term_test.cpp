#include "player/book/search_term.h"

#include <gtest/gtest.h>

namespace {

// What the search compares is the folded term, so that is what is counted.
struct TermCase {
  const char* name;
  const char* term;  // UTF-8
  bool searchable;
};
void PrintTo(const TermCase& c, std::ostream* os) { *os << c.name; }

const TermCase kTermCases[] = {
    {"Empty", "", false},
    {"OneLetter", "a", false},
    {"TwoBlanks", "  ", false},
    {"TabsAndLineBreaks", "\t\r\n", false},
    {"BlankThenLetter", " a", false},
    {"LetterBetweenBlanks", "  a  ", false},
    {"LetterThenNoBreakSpace", "a\u00A0", false},
    {"IdeographicSpacesAroundOneCharacter", "\u3000\u65E5\u3000", false},
    {"OneUmlautOfTwoBytesWithABlank", "\xC3\xA4 ", false},
    {"OneEmojiOfFourBytes", "\xF0\x9F\x98\x80", false},
    {"InvalidByteAndOneLetter",
     "\xFF"
     "a",
     false},
    {"TwoLetters", "ab", true},
    {"TwoUmlauts", "\xC3\xA4\xC3\xB6", true},
    {"TwoLettersInBlanks", "  ab ", true},
    {"TwoOneLetterWords", "a b", true},
    {"Word", "Berge", true},
};

class SearchTermCases : public ::testing::TestWithParam<TermCase> {};

TEST_P(SearchTermCases, NeedsTwoCharactersOnceFolded) {
  EXPECT_EQ(IsSearchableTerm(GetParam().term), GetParam().searchable);
}

INSTANTIATE_TEST_SUITE_P(Terms, SearchTermCases, ::testing::ValuesIn(kTermCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
