/*
 * Finds the files a book names on a case-sensitive file system and reads them. FindBookFile
 * resolves a name one component at a time, trying each exact name before scanning the folder for a
 * match regardless of case; PathAsOnDisk and FileInBook build on it, and FileInBook also checks
 * through realpath that links stay inside the book. BookFileReader holds one descriptor and a
 * growing buffer whose first byte lies at file offset m_fileOffset minus m_end; Fill compacts and
 * refills it, ReadLine and ReadBlock consume it, and Seek moves within it or drops it. ReadHead
 * reads straight from the descriptor, past the buffer.
 */
#include "player/book/book_file_lookup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// stat follows links, so a link to a regular file counts as a file; a missing entry or any stat
// error gives false.
bool IsKind(const std::string& path, bool wantFolder) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  return wantFolder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

// Only A to Z are folded; bytes above 127 are compared as they are, so non-ASCII letters in
// another case do not match.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return false;
  }
  return true;
}

// The components of name that stay after "." and ".." are applied; false when
// ".." would climb out of the folder.
bool SplitName(std::string_view name, std::vector<std::string_view>& parts) {
  // The loop runs while pos is at most the size, so the last component is taken even with no
  // separator after it; e.g. "a/../b" leaves ["b"], "../x" fails, and "a/.." leaves nothing.
  size_t pos = 0;
  while (pos <= name.size()) {
    size_t end = name.find_first_of("/\\", pos);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(pos, end - pos);
    if (part == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = end + 1;
  }
  return true;
}

// The entry of folder whose name equals part regardless of case, of the wanted
// kind, first in byte order; "" when none.
std::string MatchInFolder(const std::string& folder, std::string_view part, bool wantFolder) {
  // Every match is collected and sorted, so the choice does not depend on readdir's order; folder
  // must end in "/" for folder + match.
  DIR* dir = opendir(folder.c_str());
  if (!dir) return std::string();
  std::vector<std::string> matches;
  while (dirent* entry = readdir(dir)) {
    if (EqualIgnoringAsciiCase(entry->d_name, part)) matches.emplace_back(entry->d_name);
  }
  closedir(dir);
  std::sort(matches.begin(), matches.end());
  for (const std::string& match : matches) {
    if (match == "." || match == "..") continue;
    if (IsKind(folder + match, wantFolder)) return match;
  }
  return std::string();
}

}  // namespace

std::string PathAsOnDisk(const std::string& path) {
  struct stat st;
  // A relative path, or one where anything exists (stat follows links), is returned as it is.
  if (path.empty() || path[0] != '/' || stat(path.c_str(), &st) == 0) return path;
  const std::string found = FindBookFile("/", std::string_view(path).substr(1));
  return found.empty() ? path : found;
}

std::string FindBookFile(const std::string& folder, std::string_view name) {
  std::vector<std::string_view> parts;
  if (!SplitName(name, parts) || parts.empty()) return std::string();
  // The name as given is tried first, with no folder scans.
  std::string exact = folder + std::string(name);
  if (IsKind(exact, false)) return exact;

  std::string path = folder;
  // Components before the last must be folders and the last a regular file; e.g. "Audio/T1.MP3" on
  // a disk that has "audio/t1.mp3" finds "audio" by scanning, then "t1.mp3".
  for (size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    std::string candidate = path + std::string(parts[i]);
    if (!IsKind(candidate, !last)) {
      std::string match = MatchInFolder(path, parts[i], !last);
      if (match.empty()) return std::string();
      candidate = path + match;
    }
    path = last ? candidate : candidate + "/";
  }
  return path;
}

bool IsRegularFile(const std::string& path) { return IsKind(path, false); }

std::string FileInBook(const std::string& folder, const std::string& path) {
  // path must begin with folder's bytes exactly; only the rest is looked up regardless of case.
  if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return std::string();
  const std::string found = FindBookFile(folder, std::string_view(path).substr(folder.size()));
  if (found.empty()) return found;
  // A link inside the book may lead out of it.
  char* realFolder = realpath(folder.c_str(), nullptr);
  char* realFile = realpath(found.c_str(), nullptr);
  std::string inside;
  // The folder is followed by "/" unless it is the root, so "/book" does not accept
  // "/bookshelf/x"; if either realpath fails, inside stays empty and nothing is found.
  if (realFolder && realFile) inside = std::string(realFolder) + (std::strcmp(realFolder, "/") ? "/" : "");
  const bool within = !inside.empty() && std::strncmp(realFile, inside.c_str(), inside.size()) == 0;
  free(realFolder);
  free(realFile);
  return within ? found : std::string();
}

// OpenPath refuses anything but a regular file, and the reader's destructor closes the descriptor.
bool ReadFileHead(const std::string& path, size_t maxBytes, std::string& bytes) {
  bytes.clear();
  BookFileReader probe;
  if (!probe.OpenPath(path)) return false;
  return probe.ReadHead(maxBytes, bytes);
}

bool BookFileReader::ReadHead(size_t maxBytes, std::string& bytes) {
  bytes.clear();
  if (m_fd < 0) return false;
  struct stat st;
  if (fstat(m_fd, &st) == 0 && st.st_size > 0)
    bytes.reserve(std::min(maxBytes, static_cast<size_t>(st.st_size)));
  char chunk[64 * 1024];
  // Reads from the descriptor's current offset in chunks of up to 64 KiB, retrying on EINTR, until
  // maxBytes or end of file; m_buffer and m_fileOffset are not touched.
  while (bytes.size() < maxBytes) {
    const size_t want = std::min(sizeof chunk, maxBytes - bytes.size());
    ssize_t got;
    do {
      got = read(m_fd, chunk, want);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return false;
    if (got == 0) break;
    bytes.append(chunk, static_cast<size_t>(got));
  }
  return true;
}

BookFileReader::~BookFileReader() { Close(); }

bool BookFileReader::Open(const std::string& folder, std::string_view name) {
  // Closing first leaves the reader closed whenever the open fails.
  Close();
  std::vector<std::string_view> parts;
  if (!SplitName(name, parts) || parts.empty()) return false;
  // The exact name first, without looking it up: most books name their files
  // as they are.
  if (OpenPath(folder + std::string(name))) return true;
  // The case-insensitive lookup is reached only when the exact path does not open as a regular
  // file.
  std::string path = FindBookFile(folder, name);
  return !path.empty() && OpenPath(path);
}

bool BookFileReader::OpenPath(const std::string& path) {
  Close();
  // Non-blocking, so that a pipe put in a book's place cannot stall the
  // reading before it is turned down below.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  // fstat checks the descriptor actually opened, so the kind tested is that of the file that will
  // be read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  m_fd = fd;
  // The buffer starts at 64 KiB; Fill doubles it as long lines need.
  m_buffer.resize(64 * 1024);
  m_begin = m_end = 0;
  m_eof = false;
  m_fileOffset = 0;
  return true;
}

bool BookFileReader::Seek(long long offset) {
  if (m_fd < 0) return false;
  // Back to a place still in the buffer (a look ahead of a few lines): no read.
  const long long bufferStart = m_fileOffset - static_cast<long long>(m_end);
  if (offset >= bufferStart && offset <= m_fileOffset) {
    m_begin = static_cast<size_t>(offset - bufferStart);
    return true;
  }
  // Outside the buffer, the buffered bytes are dropped and reading starts again at offset.
  if (lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(offset)) return false;
  m_begin = m_end = 0;
  m_eof = false;
  m_fileOffset = offset;
  return true;
}

void BookFileReader::Close() {
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
  m_begin = m_end = 0;
  // m_eof is set so that Fill reads nothing until OpenPath reopens.
  m_eof = true;
}

bool BookFileReader::Fill() {
  if (m_fd < 0 || m_eof) return false;
  // Unread bytes move to the front, which keeps m_buffer[0] at offset m_fileOffset minus m_end.
  if (m_begin > 0) {
    std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
    m_end -= m_begin;
    m_begin = 0;
  }
  // A buffer full of unread bytes (one unfinished line) doubles, e.g. 64 KiB to 128 KiB, so lines
  // of any length fit.
  if (m_end == m_buffer.size()) m_buffer.resize(m_buffer.size() * 2);
  ssize_t got;
  do {
    got = read(m_fd, m_buffer.data() + m_end, m_buffer.size() - m_end);
  } while (got < 0 && errno == EINTR);
  // Both the end of the file and a read error mark m_eof, so later calls return false without
  // reading.
  if (got <= 0) {
    m_eof = true;
    return false;
  }
  m_end += static_cast<size_t>(got);
  m_fileOffset += got;
  return true;
}

bool BookFileReader::ReadLine(std::string& line) {
  if (m_fd < 0) return false;
  // scanned keeps how far the search has reached, so after each Fill only the new bytes are
  // searched for a line end.
  size_t scanned = m_begin;
  for (;;) {
    const char* start = m_buffer.data() + scanned;
    const void* nl = std::memchr(start, '\n', m_end - scanned);
    if (nl) {
      size_t end = static_cast<const char*>(nl) - m_buffer.data();
      size_t length = end - m_begin;
      // Only a CR right before the LF is dropped; a lone CR stays in the line.
      if (length > 0 && m_buffer[end - 1] == '\r') --length;
      line.assign(m_buffer.data() + m_begin, length);
      m_begin = end + 1;
      return true;
    }
    scanned = m_end - m_begin;  // offset from m_begin, kept across the move in Fill
    if (!Fill()) break;
    scanned += m_begin;
  }
  // The last line, without a line end.
  if (m_end == m_begin) return false;
  line.assign(m_buffer.data() + m_begin, m_end - m_begin);
  m_begin = m_end;
  return true;
}

bool BookFileReader::ReadBlock(std::string& out) {
  // Whatever is buffered is appended, or else one Fill's worth; out is not cleared.
  if (m_fd < 0 || (m_begin == m_end && !Fill())) return false;
  out.append(m_buffer.data() + m_begin, m_end - m_begin);
  m_begin = m_end;
  return true;
}
