#pragma once
// The player's data files (settings, last book, positions, bookmarks, the
// per-drive book lists): text files of lines, each line scrambled on its own
// with CA_Enigma. Lines are written with CR LF; on reading a line ends at LF,
// with or without a CR before it.
#include <string>
#include <vector>

enum class DataFileRead {
  kRead,     // the file was read (it may have held no lines)
  kMissing,  // there is no such file
  kFailed,   // it exists but could not be read
};

// Reads every line of the file at path, unscrambled, into lines (emptied
// first). A last line without a line end still counts; an empty file gives
// no lines. When it fails, *error (if given) is the errno of the failure.
DataFileRead ReadScrambledFile(const std::string& path, std::vector<std::string>& lines,
                               int* error = nullptr);

// The unscrambled lines of the file; none when it is missing or unreadable.
std::vector<std::string> ReadScrambledLines(const std::string& path);

// Replaces the file at path with lines, each scrambled and ended by CR LF.
// The new content is written to a temporary file in the same folder, flushed
// to the disk and renamed over the old file, so the file always holds either
// its old or its new whole content. Returns false when the file could not be
// replaced (the folder is read-only, the disk is full, a line holds a line
// feed and so cannot be stored as one line...); the old file is then as it
// was, and *error (if given) the errno of the step that failed (EINVAL for
// the line feed).
bool WriteScrambledLines(const std::string& path, const std::vector<std::string>& lines,
                         int* error = nullptr);
