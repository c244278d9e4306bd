#pragma once
// Reading only the head of a book's ncc.html: its six metadata strings, for
// the change of volume, which needs to know a book without reading it.
#include <string>

#include "player/book/book_info.h"

// Reads the head of bookFolder + "ncc.html" (found regardless of letter
// case) into book: each key found replaces its string, the others keep
// theirs; there is no default date. Returns false, leaving book as it was,
// when ncc.html does not open (the caller tells the reader).
bool ReadNccMetadata(const std::string& bookFolder, BookInfo& book);
