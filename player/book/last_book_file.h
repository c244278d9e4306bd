#pragma once
// The last-book file, DataFolder + "Letztes.rv": one scrambled line, the
// folder of the book that was open when it was written (with its trailing
// "/"). Written when a book is closed or the player ends with a book open;
// read by the "last book" command. The file is replaced as a whole, so a
// failed or interrupted write leaves the previous content.
#include <string>

// DataFolder + "Letztes.rv".
std::string LastBookFilePath();

// Stores book_folder as the last book. False when the file could not be
// replaced; what it held before is then kept, and *error (if given) is the errno.
bool StoreLastBook(const std::string& book_folder, int* error = nullptr);

// Reads the stored folder into book_folder ("" for an empty file). False when
// the file does not exist or cannot be read; book_folder is then unchanged.
bool LoadLastBook(std::string& book_folder);
