#pragma once
// The six lines that begin every record of the reading-state files and tell
// whose record it is: a book's date, identifier, title, setinfo, tocitems
// and totaltime, in this order (setinfo fourth, unlike in BookInfo).
#include <array>
#include <string>
#include <vector>

#include "player/book/book_info.h"

using BookKey = std::array<std::string, 6>;

// The key lines of a book as the file stores them. A line can hold no NUL
// (the scrambler drops it) and no line feed (it would end the line), so
// those are left out, and a book with such a string still finds its records.
BookKey KeyOf(const BookInfo& book);

// The lines of a record in the file, lines[first ...]; a line past the end
// of the file reads as empty text.
std::string LineAt(const std::vector<std::string>& lines, size_t index);

// True when the record starting at lines[first] belongs to the book: each of
// its six key lines equals the book's, exactly and with case.
bool RecordMatches(const std::vector<std::string>& lines, size_t first, const BookKey& key);

// A text field made fit for one line of a record: line feeds become spaces,
// NULs are left out.
std::string OneLine(const std::string& text);
