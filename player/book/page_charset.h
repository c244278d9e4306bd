#pragma once
// The character set of a book's text document, found one way for the page
// view and for the searches, so that a page is searched in the characters it
// is shown in.
#include <cstddef>
#include <string>
#include <string_view>

// How much of a page is read to find its character set: where a page declares
// it (its head) lies well within, and a page of any size, or a device put in
// its place, costs no more than this.
inline constexpr size_t kCharsetHeadBytes = 1 << 20;

// The character set a page names, as a browser finds it: a byte-order mark
// ("UTF-8", "UTF-16LE", "UTF-16BE"), else the encoding of an XML declaration
// at the start, else the first meta charset of the head (`<meta charset=...>`
// or the charset in a meta's content), in any letter case and wherever the
// head declares it; "" when it names none. head: the page's first bytes.
std::string DeclaredCharset(std::string_view head);

// The character set the page is read in: DeclaredCharset, else as the book
// engine reads text that declares none ("UTF-8" when the head is valid UTF-8,
// a sequence cut at its end included, else "windows-1252").
std::string PageCharset(std::string_view head);
