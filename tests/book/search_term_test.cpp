/*
 * Checks IsSearchableTerm, which decides whether a UTF-8 search term is long enough. After
 * folding, blanks of any kind do not count and two characters are needed, but one character of a
 * script written without spaces, such as ideographs, kana or hangul, is enough. Each table entry
 * runs as its own parameterized test, named after the case.
 */
#include "player/book/search_term.h"

#include <gtest/gtest.h>

namespace {

// What the search compares is the folded term, so that is what is counted.
struct TermCase {
  // name becomes the test instance's name through PrintTo and the name lambda.
  const char* name;
  const char* term;  // UTF-8
  bool searchable;
};
void PrintTo(const TermCase& c, std::ostream* os) { *os << c.name; }

// A lone emoji, one umlaut with a blank, or an invalid byte before one letter all stay below two
// counted characters. Full-width Latin, Greek and CJK punctuation get no one-character exception.
const TermCase kTermCases[] = {
    {"Empty", "", false},
    {"OneLetter", "a", false},
    {"TwoBlanks", "  ", false},
    {"TabsAndLineBreaks", "\t\r\n", false},
    {"BlankThenLetter", " a", false},
    {"LetterBetweenBlanks", "  a  ", false},
    {"LetterThenNoBreakSpace", "a\u00A0", false},
    {"IdeographicSpaceAlone", "\u3000", false},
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
    // Written without blanks, one character is a word.
    {"OneIdeograph", "\u4E8C", true},
    {"OneIdeographInIdeographicSpaces", "\u3000\u65E5\u3000", true},
    {"OneIdeographOfExtensionB", "\U0002000B", true},
    {"OneIterationMark", "\u3005", true},
    {"OneHiragana", "\u3054", true},
    {"OneKatakana", "\u30AE", true},
    {"OneHalfWidthKatakana", "\uFF7A", true},
    {"OneHangulSyllable", "\uD55C", true},
    // Punctuation, full-width Latin and Greek of those pages are not.
    {"IdeographicFullStop", "\u3002", false},
    {"FullWidthLatinLetter", "\uFF21", false},
    {"OneGreekLetter", "\u03A9", false},
};

class SearchTermCases : public ::testing::TestWithParam<TermCase> {};

TEST_P(SearchTermCases, NeedsTwoCharactersOnceFoldedOrOneOfAnUnspacedScript) {
  EXPECT_EQ(IsSearchableTerm(GetParam().term), GetParam().searchable);
}

INSTANTIATE_TEST_SUITE_P(Terms, SearchTermCases, ::testing::ValuesIn(kTermCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
