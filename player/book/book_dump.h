#pragma once
// The open book's tables as plain text, every cell exactly as the tables hold
// it, for the book-tables tool and the tests that compare readings. In cells,
// backslash, tab, LF and CR are written as \\, \t, \n and \r, so one row is
// one line.
#include <string>
#include <string_view>

#include "player/book/book_info.h"

class BookTable;
class MemoryTocTree;

std::string EscapeCell(std::string_view text);
// One line per row: the row number and the cells, tab-separated.
std::string DumpTableRows(const BookTable& table);
// Pre-order, one line per item: depth (1 at the root), item data, text.
std::string DumpTocTree(const MemoryTocTree& tree);
// "[BookInfo]", "[BookFlags]", the four tables and "[TocTree]", each followed
// by its lines.
std::string DumpBook(const BookInfo& info, const BookFlags& flags, const BookTable& headingList,
                     const BookTable& parList, const BookTable& pageList, const BookTable& divList,
                     const MemoryTocTree& tree);
