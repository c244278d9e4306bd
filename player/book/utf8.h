#pragma once
// Small UTF-8 helpers of the book engine.
#include <cstddef>
#include <string>
#include <string_view>

// The length of the valid UTF-8 sequence at text[pos] (pos < text.size())
// and its code point in cp; 0 when the byte there starts none (overlong
// forms, surrogates and values past U+10FFFF are not valid).
size_t DecodeUtf8At(std::string_view text, size_t pos, char32_t& cp);

// Appends the UTF-8 form of a code point up to U+10FFFF.
void AppendUtf8(std::string& out, char32_t cp);
