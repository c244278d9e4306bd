#pragma once
// SingleInstanceLock: the named mutex that lets only one player run per user.
// It is a lock file named after the mutex in the user's runtime folder
// (XDG_RUNTIME_DIR, else a private folder /tmp/kel-orvane-<uid>), held with an
// exclusive flock() from Acquire() until the object goes or Release() runs.
// The system drops the lock when the process ends, however it ends, so a
// crashed player never blocks the next start.
//
// A second process finds the lock taken and is turned away; its attempt opens
// the existing file without changing it. When no lock file can be made at all
// (no writable runtime folder), Acquire() reports kUnavailable and the caller
// runs without the guard rather than not at all.
#include <string>

class SingleInstanceLock {
 public:
  enum class Result { kAcquired, kAlreadyRunning, kUnavailable };

  explicit SingleInstanceLock(std::string mutexName);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  Result Acquire();
  void Release();
  bool Held() const { return m_fd >= 0; }

  // The lock file's path ("" when there is no usable runtime folder).
  std::string LockFilePath() const;
  // The user's runtime folder, ending in "/"; "" when none is usable.
  static std::string RuntimeFolder();

 private:
  std::string m_name;
  int m_fd = -1;
};
