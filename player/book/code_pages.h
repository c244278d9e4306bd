#pragma once
// Conversions between a book's code page and UTF-8, for the text decoding.
#include <cstdint>
#include <string>

// True for the code pages whose text is UTF-8 already (0, 65001) and for
// those this system cannot convert, which are read as UTF-8 too.
bool ReadsAsUtf8(int32_t codePage);

// Appends the character as the code page writes it (from its initial shift
// state, returning to it); false, appending nothing, when it cannot hold it.
bool AppendInCodePage(std::string& out, char32_t cp, int32_t codePage);
