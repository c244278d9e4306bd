#pragma once
// Extracting a zipped book into a folder (minizip), without a window.
//
// Every entry is written below the target folder and nowhere else: an entry
// whose name is absolute, holds a ".." step, or whose path passes through a
// symbolic link is skipped.
//
// An import is all or nothing. Every file entry is first written to a
// temporary file beside its destination; only when all of them are written
// (and on the disk) do they take their names, each replacing the earlier
// file of that name (read-only or not) whole. An import that stops (a full
// disk, a corrupt entry, an archive past the limits) removes every temporary
// file and every folder it made, so the target holds exactly what it held
// before. Files of earlier imports that the archive does not hold stay.
//
// Names are matched regardless of ASCII letter case, as the books' own
// system does and as the reader finds a book's files: an entry "NCC.HTML"
// replaces an earlier "ncc.html", and an entry in "AUDIO/" goes into an
// existing folder "audio/".
//
// The limits bound what an archive can make the import write: the entry
// count and the size of all entries together, both checked against the
// archive's directory before anything is written and again while writing.
// The data reach the disk with one file-system sync before the files take
// their names and one after, not one per file.
//
// Entry names are read as UTF-8 when the archive flags them so, or when
// they are valid UTF-8 and the archive was not made on a DOS or Windows file
// system (archives made on Linux and macOS carry no flag); otherwise as code
// page 437. They are used only as path components, never interpreted.
// Any thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class ZipExtraction {
  kExtracted,  // every entry was extracted or skipped
  kNoArchive,  // the file is no archive that can be opened
  kFailed,     // an entry could not be extracted; nothing of the archive was kept
  kTooLarge,   // the archive holds more than the limits allow; nothing was kept
};

struct ZipLimits {
  uint64_t maxBytes = uint64_t{4} << 30;  // all entries together, as extracted
  uint64_t maxEntries = 100000;
};

struct ZipExtractionReport {
  ZipExtraction result = ZipExtraction::kNoArchive;
  std::vector<std::string> written;  // the entries' names as extracted (UTF-8)
  std::vector<std::string> skipped;  // the names of the entries left out
};

// Extracts archive into target (a folder that exists, ending in "/").
ZipExtractionReport ExtractZipBook(const std::string& archive, const std::string& target,
                                   const ZipLimits& limits = {});

// An entry's name as UTF-8, from its stored bytes, the archive's UTF-8 flag
// and the host system of "version made by" (0 MS-DOS, 3 Unix, ...).
std::string ZipEntryNameAsUtf8(std::string_view bytes, bool utf8Flag, int host);

// Code page 437 text as UTF-8.
std::string Cp437ToUtf8(std::string_view text);
