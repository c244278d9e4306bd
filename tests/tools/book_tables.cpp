// book-tables FOLDER: reads the book in FOLDER with the player's own reader
// and prints its tables, every cell as the tables hold it.
#include <cstdio>
#include <string>

#include "player/book/book_dump.h"
#include "player/book/book_table.h"
#include "player/book/ncc_reader.h"
#include "player/book/reader_tables.h"
#include "player/book/toc_tree.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: book-tables FOLDER\n");
    return 1;
  }
  std::string folder = argv[1];
  if (folder.empty() || folder.back() != '/') folder += '/';

  ReaderTables t;
  auto& [headingList, parList, pageList, divList, tree] = t;

  NccReader reader(&tree, &headingList, &parList, &pageList, &divList, folder);
  if (reader.ReadNcc(nullptr) != kNccRead) {
    std::fprintf(stderr, "Could not open ncc.html!\n");
    return 2;
  }
  std::string out = DumpBook(reader.Info(), reader.Flags(), headingList, parList, pageList, divList, tree);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
