#pragma once
// The four tables and the heading tree that a reading of a book fills, with
// their columns made, for readings without a window (tools, tests,
// benchmarks); the main window has its own.
#include "player/book/book_table.h"
#include "player/book/toc_tree.h"

struct ReaderTables {
  ReaderTables();
  BookTable headingList, parList, pageList, divList;
  MemoryTocTree tree;
};
