// The single-instance lock: one holder at a time, released with its holder,
// never blocked by a lock file left behind.
#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "support/temp_folder.h"

namespace {

class RuntimeFolderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saves the caller's value so TearDown can restore it; a set but empty value is treated as
    // unset there.
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) m_old = old;
    // Makes the temp folder private, since the unsafe-folder test shows that a folder others may
    // write to is passed over.
    chmod(m_temp.Path().c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", m_temp.Path().c_str(), 1);
  }
  void TearDown() override {
    if (m_old.empty())
      unsetenv("XDG_RUNTIME_DIR");
    else
      setenv("XDG_RUNTIME_DIR", m_old.c_str(), 1);
  }
  TempFolder m_temp;
  std::string m_old;
};

using Result = SingleInstanceLock::Result;

}  // namespace

TEST_F(RuntimeFolderFixture, SecondHolderIsTurnedAwayUntilTheFirstReleases) {
  SingleInstanceLock first("KEL KEL Orvane.exe");
  // The lock file is the runtime folder's path plus the name plus ".lock", so the path must end in
  // a slash.
  EXPECT_EQ(first.LockFilePath(), m_temp.Path() + "KEL KEL Orvane.exe.lock");
  ASSERT_EQ(first.Acquire(), Result::kAcquired);
  {
    SingleInstanceLock second("KEL KEL Orvane.exe");
    // A second holder in the same process is refused too, so the lock is not only per process.
    EXPECT_EQ(second.Acquire(), Result::kAlreadyRunning);
    EXPECT_FALSE(second.Held());
  }
  // Another name is another mutex.
  SingleInstanceLock other("Other.exe");
  EXPECT_EQ(other.Acquire(), Result::kAcquired);
  first.Release();
  SingleInstanceLock third("KEL KEL Orvane.exe");
  EXPECT_EQ(third.Acquire(), Result::kAcquired);
}

TEST_F(RuntimeFolderFixture, LockOfAnotherProcessCountsAndDiesWithIt) {
  // The child writes one byte through this pipe only after trying the lock, so the parent never
  // checks too early.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    SingleInstanceLock lock("KEL KEL Orvane.exe");
    const char state = lock.Acquire() == Result::kAcquired ? 'y' : 'n';
    (void)!write(ready[1], &state, 1);
    // pause keeps the child, and with it the lock, alive until the SIGKILL below.
    pause();
    _exit(0);
  }
  char state = 0;
  ASSERT_EQ(read(ready[0], &state, 1), 1);
  ASSERT_EQ(state, 'y');
  SingleInstanceLock mine("KEL KEL Orvane.exe");
  EXPECT_EQ(mine.Acquire(), Result::kAlreadyRunning);
  // A player that crashes leaves its file, not its lock.
  kill(child, SIGKILL);
  // waitpid makes sure the child is gone, and its lock with it, before trying again.
  waitpid(child, nullptr, 0);
  EXPECT_EQ(mine.Acquire(), Result::kAcquired);
  close(ready[0]);
  close(ready[1]);
}

TEST_F(RuntimeFolderFixture, TurnedAwayHolderLeavesTheFileAsItWas) {
  SingleInstanceLock first("KEL KEL Orvane.exe");
  ASSERT_EQ(first.Acquire(), Result::kAcquired);
  struct stat before {};
  ASSERT_EQ(stat(first.LockFilePath().c_str(), &before), 0);
  // st_mtime has one-second resolution, so the wait makes any write by the refused holder show up
  // as a changed time.
  sleep(1);
  SingleInstanceLock second("KEL KEL Orvane.exe");
  EXPECT_EQ(second.Acquire(), Result::kAlreadyRunning);
  struct stat after {};
  ASSERT_EQ(stat(first.LockFilePath().c_str(), &after), 0);
  EXPECT_EQ(before.st_mtime, after.st_mtime);
  // The holder writes nothing into the file.
  EXPECT_EQ(after.st_size, 0);
}

TEST(SingleInstanceLock, UnsafeRuntimeFolderIsNotUsed) {
  TempFolder temp;
  const std::string open = temp.Path() + "open";
  mkdir(open.c_str(), 0777);
  chmod(open.c_str(), 0777);
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = old ? old : "";
  // A folder others may write to, or a relative one, is passed over for the private /tmp one.
  for (const std::string& value : {open, std::string("relative/run")}) {
    setenv("XDG_RUNTIME_DIR", value.c_str(), 1);
    const std::string folder = SingleInstanceLock::RuntimeFolder();
    // Both values fall back to /tmp/kel-orvane-<uid>/, for example /tmp/kel-orvane-1000/ for uid
    // 1000.
    EXPECT_EQ(folder, "/tmp/kel-orvane-" + std::to_string(getuid()) + "/") << value;
  }
  // Restores the caller's value; it was saved before the loop overwrote it.
  if (old)
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}
