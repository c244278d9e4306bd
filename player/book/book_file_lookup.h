#pragma once
// Finding and reading the files a book names (ncc.html, SMIL files, text
// documents, audio). Books are made on Windows, where names are found whatever
// their letter case, and real books rely on that.
#include <string>
#include <string_view>

// The regular file that `name` (relative to `folder`, which ends in "/") names:
// folder + name when that exists; otherwise each component of name (separated
// by "/" or "\") matched regardless of ASCII letter case, taking the first match
// in byte order. "." and empty components are skipped and ".." goes up a level,
// but never above `folder`: a name that climbs out of the book finds nothing.
// Returns the full path, or "" when there is no such regular file (a folder, a
// device or a pipe does not count as one).
std::string FindBookFile(const std::string& folder, std::string_view name);

// An absolute path as it stands on disk: the path itself when something
// exists there; else the regular file FindBookFile finds for it from the root
// (each component regardless of letter case); else the path unchanged. For the
// pages and audio files a book's files name.
std::string PathAsOnDisk(const std::string& path);

// The file that `path` (a full path, as the book's tables hold it) names when
// it lies inside the book's folder `folder` (ending in "/"): the part of path
// after folder found as FindBookFile finds it, so that ".." may not climb out
// of the book; and the file found, its links followed, must lie in the folder
// too. A path outside the folder (an absolute one a book named), a folder, a
// pipe or a device finds nothing. Returns the full path as on disk, or "".
std::string FileInBook(const std::string& folder, const std::string& path);

// True when path is a regular file (links followed).
bool IsRegularFile(const std::string& path);

// The first maxBytes bytes of a regular file (all of it when it is shorter);
// false, with bytes empty, when path is no regular file or does not open. A
// pipe or a device is refused without waiting on it.
bool ReadFileHead(const std::string& path, size_t maxBytes, std::string& bytes);

// Reads a book file line by line, as a text-mode file reads: a line is the
// bytes between line ends ("\n", or "\r\n"), without them; no byte is
// converted and NUL bytes stay. Lines may be of any length.
class BookFileReader {
 public:
  BookFileReader() = default;
  ~BookFileReader();
  BookFileReader(const BookFileReader&) = delete;
  BookFileReader& operator=(const BookFileReader&) = delete;

  // Opens FindBookFile(folder, name); false when it finds nothing or it does
  // not open.
  bool Open(const std::string& folder, std::string_view name);
  // Opens a path as it stands (a regular file only).
  bool OpenPath(const std::string& path);
  bool IsOpen() const { return m_fd >= 0; }
  // The next line into `line`; false at the end of the file (or on a read error).
  bool ReadLine(std::string& line);
  // Appends the bytes not read yet, a block at a time, to `out`; false at the
  // end of the file (or on a read error). For readers that take the file as
  // a stream of bytes rather than of lines.
  bool ReadBlock(std::string& out);
  // The place of the next line, for Seek: a reader may look ahead and come back.
  long long Tell() const { return m_fileOffset - static_cast<long long>(m_end - m_begin); }
  // Goes on reading at a place Tell gave; false when the file cannot seek.
  bool Seek(long long offset);
  // Up to maxBytes bytes from where the file stands, into bytes (not mixed
  // with ReadLine); false on a read error.
  bool ReadHead(size_t maxBytes, std::string& bytes);
  void Close();

 private:
  bool Fill();

  int m_fd = -1;
  std::string m_buffer;
  size_t m_begin = 0;  // unread bytes are m_buffer[m_begin, m_end)
  size_t m_end = 0;
  bool m_eof = false;
  long long m_fileOffset = 0;  // the file's offset of m_buffer[m_end]
};
