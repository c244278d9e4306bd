#pragma once
// The metadata of a book's ncc.html: the <meta> elements of its head, and
// reading only the head for the change of volume, which needs to know a book
// without reading it.
#include <string>

#include "player/book/book_info.h"

struct MarkupToken;

// What a <meta> of the NCC's head names, by its name attribute (letter case
// aside).
enum class NccMetaKey { kNone, kDate, kTitle, kIdentifier, kSetInfo, kTocItems, kTotalTime, kCharset };

// The key a <meta> start tag names and its content ("" when it has none), as
// written: the six strings identify the book in the reading-state files.
NccMetaKey ReadNccMeta(const MarkupToken& meta, std::string& content);
// Puts the value of one of the six keys into its string of book; false for
// the other keys.
bool StoreNccMeta(NccMetaKey key, std::string value, BookInfo& book);

// Reads the head of bookFolder + "ncc.html" (found regardless of letter
// case) into book: each key found replaces its string, the others keep
// theirs; there is no default date. Returns false, leaving book as it was,
// when ncc.html does not open (the caller tells the reader).
bool ReadNccMetadata(const std::string& bookFolder, BookInfo& book);
