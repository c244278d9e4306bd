#pragma once
// Text from book files (element ids, phrase texts, search terms) reaches the
// text view's scripts only as string literals made here, never as script
// text of its own.
#include <string>

// A JavaScript string literal, quotes included, that evaluates to `text`.
// `text` is UTF-8; a byte that is not part of valid UTF-8 becomes U+FFFD.
// The literal is plain ASCII with nothing that could end it early, close a
// <script> element or break a line: every character outside printable
// ASCII, and < > & ' " \, is written as a \uXXXX escape.
std::string JsStringLiteral(const std::string& text);
