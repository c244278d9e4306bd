#pragma once
// The text operations of the book reader: the fragment of an address, the
// code page of a book and the conversion of its text to UTF-8, the decoding
// of character references and the two time conversions.
//
// A code page is a Windows code page number (65001 UTF-8, 1252 windows-1252,
// ...); 0 means the book declares none: such books are made on Windows in
// its ANSI code page, windows-1252 for the books readers have, or in UTF-8,
// so a text of such a book that is valid UTF-8 is read as UTF-8 and any other
// as windows-1252 (ReadUndeclaredText, the one place that decides it).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The fragment of an address ("a.smil#p1" gives "p1"): from start on, after
// the first "#", up to the next double quote or the end; "" without "#" or
// from a start at or past the end (std::string::npos included).
std::string ExtractFragment(std::string_view line, size_t start);

// The code page named by an "ncc:charset" line (any case, names found as
// substrings, in a fixed order of groups), or 0 when it names none that
// this system can convert.
int32_t CharsetToCodePage(std::string_view line);
// True when the text of a book in this code page can be converted.
bool IsValidCodePage(int32_t codePage);
// The iconv name of a code page ("" when it has none).
const char* CodePageName(int32_t codePage);

// The text up to its first NUL converted from the code page to UTF-8, whole;
// bytes that are invalid in it or that it does not map become U+FFFD. An
// unknown code page is read as UTF-8; code page 0 as ReadUndeclaredText reads.
std::string RecodeToAnsi(std::string_view text, int32_t codePage);

// True when text is UTF-8 throughout (no overlong form, surrogate or value
// past U+10FFFF).
bool IsValidUtf8(std::string_view text);
// 65001 for text that is valid UTF-8, 1252 for any other.
int32_t UndeclaredCodePage(std::string_view text);
// Text that declares no charset, in UTF-8: as it is when it is valid UTF-8,
// else read as windows-1252 (its few unmapped bytes become U+FFFD).
std::string ReadUndeclaredText(std::string_view text);

// "&amp;" becomes "&"; then numeric references (decimal, or hexadecimal after
// "x" or "X") are decoded by their value, again and again until none is left
// that can be; then "%20" (a blank) and every named entity of HTML (the
// spaces among them as plain blanks, "&circ;" and "&tilde;" as "^" and "~";
// "&amp;" is not decoded twice). Each character goes in as
// the code page writes it, so that RecodeToAnsi reads it back; a reference
// whose value is 0, is no character, or which the code page cannot hold,
// stays as written.
std::string DecodeEntities(std::string_view text, int32_t codePage);

// Seconds of "h:m:s.f": each field read as a decimal integer from its
// leading digits (spaces and a sign allowed, at most its first 9 characters),
// a missing field counting 0; the fraction's digits are thousandths.
double ParseTime(std::string_view text);
// Whole seconds as "%02i:%02i:%02i" (hours get more digits from 100 on).
std::string FormatSeconds(double seconds);
