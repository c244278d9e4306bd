/*
 * Reads and writes line files whose lines are each scrambled by CA_Enigma. A read loads the whole
 * file, splits it at LF, drops one CR before each LF and unscrambles each line. A write builds the
 * full scrambled text in memory first, then writes it to a temporary file in the same folder,
 * syncs it, closes it and renames it over the target. A failure reports its errno through *error.
 */
#include "player/book/scrambled_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "player/book/enigma.h"

namespace {

// Appends until read returns 0 at end of file, retrying reads cut by a signal. On any other error
// it returns false, with errno set by read.
bool ReadAll(int fd, std::string& bytes) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.append(buffer, static_cast<size_t>(got));
  }
}

// write may put fewer bytes than asked, so it loops from where it stopped.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(put);
  }
  return true;
}

// "a/b" gives "a", "b" gives "." and "/b" gives "/".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Makes the rename itself last across a power cut; a failure here no longer
// matters for what the file holds, so it is not reported.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

DataFileRead ReadScrambledFile(const std::string& path, std::vector<std::string>& lines, int* error) {
  lines.clear();
  const auto failed = [error] {
    if (error) *error = errno;
    return DataFileRead::kFailed;
  };
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A path through something that is not a folder also counts as missing.
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? DataFileRead::kMissing : failed();
  std::string bytes;
  const bool read_ok = ReadAll(fd, bytes);
  // close may change errno, so the read's errno is kept for failed().
  const int read_error = errno;
  close(fd);
  errno = read_error;
  if (!read_ok) return failed();

  const CA_Enigma enigma;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    const size_t next = end == std::string::npos ? bytes.size() : end + 1;
    if (end == std::string::npos) end = bytes.size();
    // "ab\r\n" gives "ab". A final LF adds no empty line, because the loop ends when start reaches
    // the end.
    if (end > start && bytes[end - 1] == '\r') --end;
    lines.push_back(enigma.Unscramble(bytes.substr(start, end - start)));
    start = next;
  }
  return DataFileRead::kRead;
}

std::vector<std::string> ReadScrambledLines(const std::string& path) {
  std::vector<std::string> lines;
  if (ReadScrambledFile(path, lines) != DataFileRead::kRead) lines.clear();
  return lines;
}

bool WriteScrambledLines(const std::string& path, const std::vector<std::string>& lines, int* error) {
  // The errno of the step that failed, kept past the clean-up.
  const auto failed = [error](int why) {
    if (error) *error = why;
    return false;
  };
  const CA_Enigma enigma;
  std::string bytes;
  for (const std::string& line : lines) {
    // Checked before any file is made, so nothing on disk changes.
    if (line.find('\n') != std::string::npos) return failed(EINVAL);
    bytes += enigma.Scramble(line);
    bytes += "\r\n";
  }

  const std::string folder = FolderOf(path);
  // Same folder so that rename stays within one file system. mkostemp replaces the X's with a
  // unique name.
  std::string temp = folder + "/." + NameOf(path) + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return failed(errno);
  int why = 0;
  if (!WriteAll(fd, bytes) || fsync(fd) != 0) why = errno;
  // A close error counts only when no earlier step failed, so the first cause is the one reported.
  if (close(fd) != 0 && why == 0) why = errno;
  if (why == 0 && rename(temp.c_str(), path.c_str()) != 0) why = errno;
  if (why != 0) {
    // On any failure the temporary file is removed and the target is left untouched.
    unlink(temp.c_str());
    return failed(why);
  }
  SyncFolder(folder);
  return true;
}
