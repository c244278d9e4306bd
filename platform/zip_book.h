#pragma once
// Extracting a zipped book into a folder (minizip), without a window.
//
// Every entry is written below the target folder and nowhere else: an entry
// whose name is absolute, holds a ".." step, or whose path passes through a
// symbolic link is skipped. A file entry is written to a temporary file beside
// its destination, flushed and renamed over it, so an earlier file of the same
// name (read-only or not) is replaced whole, and a failed or interrupted
// entry leaves it as it was. A write or read that fails (a full disk, a
// corrupt entry) removes its temporary file and stops the extraction; the
// entries already extracted stay. Files of earlier imports that the archive
// does not hold are never removed.
//
// Entry names are UTF-8 when the archive flags them so, code page 437
// otherwise; they are used only as path components, never interpreted.
// Any thread.
#include <string>
#include <string_view>
#include <vector>

enum class ZipExtraction {
  kExtracted,  // every entry was extracted or skipped
  kNoArchive,  // the file is no archive that can be opened
  kFailed,     // an entry could not be extracted; the extraction stopped there
};

struct ZipExtractionReport {
  ZipExtraction result = ZipExtraction::kNoArchive;
  std::vector<std::string> written;  // the entries' names as extracted (UTF-8)
  std::vector<std::string> skipped;  // the names of the entries left out
};

// Extracts archive into target (a folder that exists, ending in "/").
ZipExtractionReport ExtractZipBook(const std::string& archive, const std::string& target);

// Code page 437 text as UTF-8.
std::string Cp437ToUtf8(std::string_view text);
