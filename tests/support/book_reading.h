#pragma once
// A headless reading of a book for the tests: the four tables the reader
// fills, an in-memory heading tree and the reader, with the progress it
// reported. Also builds the text of small ncc.html and SMIL files.
#include <string>
#include <vector>

#include "player/book/book_table.h"
#include "player/book/ncc_reader.h"
#include "player/book/read_progress.h"
#include "player/book/reader_tables.h"
#include "player/book/toc_tree.h"

struct BookReading : ReaderTables, ReadProgress {
  int result = 0;
  BookInfo info;
  BookFlags flags;
  int32_t codePage = 0;  // the one the book declares
  // "toc E T", "entry E T" and "missing", in the order reported.
  std::vector<std::string> progress;

  // Reads the book in folder (ending in "/"); the tables may hold an earlier reading.
  int Read(const std::string& folder);

  std::string HeadingRows() const;
  std::string ParRows() const;
  std::string PageRows() const;
  std::string DivRows() const;
  std::string Tree() const;
  // The whole reading as book-tables prints it.
  std::string Dump() const;

  void TocItemsRead(int entriesRead, int tocItems) override;
  void EntryRead(int entriesRead, int tocItems) override;
  void NccNotOpened() override;
};

// An ncc.html: the XHTML frame around `head` and `body` (each line as given,
// ended by CR LF, as books made on Windows are).
std::string NccText(const std::vector<std::string>& head, const std::vector<std::string>& body);
// A SMIL file with the given head lines (meta) and body lines, inside a seq.
std::string SmilText(const std::vector<std::string>& head, const std::vector<std::string>& body);
// A par line set with one text element and one audio clip.
std::string ParLines(const std::string& id, const std::string& textSrc, const std::string& audio,
                     const std::string& begin, const std::string& end);
