#pragma once
// NccReader: reads one DAISY 2.02 book, its ncc.html and the SMIL file of every
// heading, into the book tables and the heading tree, element by element in
// one pass over each file (MarkupReader: layout, attribute order and quoting
// carry no meaning). It needs no display: the open-book dialog runs it behind
// its progress bar, the tests and tools run it alone.
//
// The tables and the tree are the caller's and must outlive the reading; their
// columns must exist. One reader serves one reading, on one thread.
#include <cstdint>
#include <string>

#include "player/book/book_info.h"

class BookFileReader;
class BookTable;
class TocTreeWriter;
class ReadProgress;

// Results of ReadNcc, the values the open-book dialog ends with.
inline constexpr int kNccRead = 1;       // the NCC was read, whatever became of its SMIL files
inline constexpr int kNccNotOpened = 2;  // ncc.html did not open: no book

class NccReader {
 public:
  // bookFolder ends in "/"; ncc.html and every file the book names are looked
  // up below it.
  NccReader(TocTreeWriter* tocTree, BookTable* headingList, BookTable* parList, BookTable* pageList,
            BookTable* divList, std::string bookFolder);

  // Empties ParList, PageList, HeadingList and the tree, then reads the book.
  // progress may be null.
  int ReadNcc(ReadProgress* progress);

  // The title of the first heading of an open ncc.html as ReadNcc gives it
  // ("" when it has none or an empty one), read up to that heading only; no
  // SMIL file is opened, and a file without a body tag counts as all body.
  // codePage: the code page to read with until the file declares one; on
  // return, the last one it declared.
  static std::string ReadFirstTitle(BookFileReader& ncc, int32_t& codePage);

  // The book's metadata and findings, after ReadNcc.
  BookInfo Info() const;
  const BookFlags& Flags() const { return m_flags; }
  int32_t CodePage() const { return m_codePage; }

 private:
  friend class NccReading;

  TocTreeWriter* m_pTocTree;
  BookTable* m_pHeadingList;
  BookTable* m_pParList;
  BookTable* m_pDivList;
  BookTable* m_pPageList;
  std::string m_bookFolder;
  BookInfo m_info;
  int32_t m_codePage = 0;
  BookFlags m_flags;
};
