/*
 * Holds the per-user lock. RuntimeFolder picks a folder that passes IsPrivateFolder, LockFilePath
 * adds the mutex name and ".lock", and Acquire opens that file and takes a non-blocking exclusive
 * flock. The descriptor stays in m_fd until Release or the destructor.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace {

// A folder we may keep a lock in: a real folder (no symlink), ours, not
// writable by others.
bool IsPrivateFolder(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  // lstat makes a symlink fail even when it points at a folder; the 0022 mask turns down any group
  // or world write bit.
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 0022) == 0;
}

}  // namespace

SingleInstanceLock::SingleInstanceLock(std::string mutexName) : m_name(std::move(mutexName)) {}

SingleInstanceLock::~SingleInstanceLock() { Release(); }

std::string SingleInstanceLock::RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/' && IsPrivateFolder(runtime)) {
    std::string folder = runtime;
    if (folder.back() != '/') folder += '/';
    return folder;
  }
  // No runtime folder: a private one in /tmp, made by us and for us only.
  const std::string fallback = "/tmp/kel-orvane-" + std::to_string(getuid());
  // EEXIST is accepted here; the check below then turns the entry down if it is a symlink, another
  // user's, or writable by others.
  if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) return "";
  if (!IsPrivateFolder(fallback)) return "";
  return fallback + "/";
}

std::string SingleInstanceLock::LockFilePath() const {
  const std::string folder = RuntimeFolder();
  return folder.empty() ? "" : folder + m_name + ".lock";
}

SingleInstanceLock::Result SingleInstanceLock::Acquire() {
  // A second call while the lock is held succeeds without reopening the file.
  if (m_fd >= 0) return Result::kAcquired;
  const std::string path = LockFilePath();
  if (path.empty()) return Result::kUnavailable;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Result::kUnavailable;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // EWOULDBLOCK means another process holds the lock; any other flock failure is reported as
    // kUnavailable.
    const bool taken = errno == EWOULDBLOCK;
    close(fd);
    return taken ? Result::kAlreadyRunning : Result::kUnavailable;
  }
  m_fd = fd;
  return Result::kAcquired;
}

void SingleInstanceLock::Release() {
  if (m_fd < 0) return;
  flock(m_fd, LOCK_UN);
  close(m_fd);
  m_fd = -1;
}
