#pragma once
// A book's NCC and SMIL files written in other layouts than they come in, as
// other producers write them; each layout keeps what the files mean (a line
// end is a blank; layout, attribute order and quoting carry no meaning).
#include <string>

enum class BookLayout {
  kOneLine,           // every line end taken out (a blank where text meets text)
  kCrOnly,            // old Mac line ends: CR alone
  kTagPerLine,        // every tag on a line of its own, and the text between tags
  kAttributesTurned,  // attributes in reverse order, single-quoted, each on a line of its own
};

const char* LayoutName(BookLayout layout);
// The text of an NCC or SMIL file in the layout.
std::string Relaid(const std::string& text, BookLayout layout);
// Writes the ncc.html and the SMIL files of the book in folder `from` into
// folder `to` (both ending in "/"), relaid; returns how many files it wrote.
int CopyBookRelaid(const std::string& from, const std::string& to, BookLayout layout);
