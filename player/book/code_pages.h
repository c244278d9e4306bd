#pragma once
// Conversions between a book's code page and UTF-8, for the text decoding.
#include <cstdint>
#include <string>
#include <string_view>

// True for the code page whose text is UTF-8 already (65001) and for those
// this system cannot convert, which are read as UTF-8 too.
bool ReadsAsUtf8(int32_t codePage);

// The code page of text that declares none (code page 0): 65001 when it is
// valid UTF-8, else 1252; codePage itself when it is not 0.
int32_t ResolveCodePage(int32_t codePage, std::string_view text);

// Appends the character as the code page writes it (from its initial shift
// state, returning to it); false, appending nothing, when it cannot hold it.
bool AppendInCodePage(std::string& out, char32_t cp, int32_t codePage);
