#pragma once
// The rule for a term the reader may search for. No toolkit: the term dialog
// and the search commands share it.
#include <string_view>

// Whether the UTF-8 term is long enough to search for: two characters or
// more once folded as the search compares it (FoldForSearch), so that blanks
// at either end and runs of blanks count as at most one character between
// words. A term of blanks alone, or one letter with blanks, is too short: it
// would be folded to nothing or to one letter and match nearly everything.
// In the scripts written without blanks between words (Chinese, Japanese and
// Korean: ideographs, kana, hangul) one character is a word, and is enough.
bool IsSearchableTerm(std::string_view utf8);

// Whether the character belongs to one of those scripts.
bool IsWordCharacterOfUnspacedScript(char32_t cp);
