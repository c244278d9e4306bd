#pragma once
// Zip archives made by tests (minizip), for the zip import's tests: entries
// of any name (also names the import must refuse), and whole folders.
#include <string>
#include <vector>

struct ZipEntry {
  std::string name;  // as stored: bytes in UTF-8 or code page 437
  std::string data;  // a name ending in "/" is a folder entry and has none
  bool utf8Flag = false;
  int host = 0;  // the system it was made on, as "version made by" says: 0 MS-DOS, 3 Unix
};

// Writes the archive at path; false when it could not be written.
bool MakeZip(const std::string& path, const std::vector<ZipEntry>& entries);
// The entries of every file below folder, named prefix + the path below it,
// in byte order.
std::vector<ZipEntry> FolderEntries(const std::string& folder, const std::string& prefix = "");
