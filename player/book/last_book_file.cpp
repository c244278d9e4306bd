/*
 * Stores and reads the last-book folder as the first line of a scrambled data file in DataFolder,
 * with the path built fresh on each call.
 */
#include "player/book/last_book_file.h"

#include <vector>

#include "player/book/folders.h"
#include "player/book/scrambled_file.h"

std::string LastBookFilePath() { return DataFolder + "Letztes.rv"; }

bool StoreLastBook(const std::string& book_folder, int* error) {
  return WriteScrambledLines(LastBookFilePath(), {book_folder}, error);
}

bool LoadLastBook(std::string& book_folder) {
  std::vector<std::string> lines;
  if (ReadScrambledFile(LastBookFilePath(), lines) != DataFileRead::kRead) return false;
  // Lines past the first are ignored.
  book_folder = lines.empty() ? std::string() : lines.front();
  return true;
}
