/*
 * Test helpers built around forked children. A scoped swap points the global DataFolder at a
 * temporary folder and restores it. RunInChild forks, runs a body and turns how the child ended
 * into a status. RunInChildForOutput adds a pipe that carries a text back, and
 * RunWithReadOnlyFolder builds on RunInChild to take away write access. KillWriterRepeatedly kills
 * a looping child at random moments and calls a check after each kill.
 */
#include "support/book_data_files.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "player/book/folders.h"

ScopedDataFolder::ScopedDataFolder() : m_saved(DataFolder) { DataFolder = m_folder.Path(); }

ScopedDataFolder::~ScopedDataFolder() {
  // The destructor body runs before m_folder is destroyed, so this undoes any read-only mode a
  // test set on the folder first.
  chmod(m_folder.Path().c_str(), 0700);
  DataFolder = m_saved;
}

int RunInChild(const std::function<int()>& body) {
  const pid_t pid = fork();
  // _exit ends the child without running the parent's exit handlers or flushing its copied stdio
  // buffers.
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunInChildForOutput(const std::function<int(std::string* out)>& body, std::string* out) {
  out->clear();
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string text;
    const int result = body(&text);
    // A nonzero result skips the hand-back, so *out stays empty.
    if (result != 0) _exit(result);
    _exit(write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 3);
  }
  // The parent's write end must close, or read never sees end of file and blocks.
  close(fds[1]);
  // Read before waiting: a long text fills the pipe and holds the child up.
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out->append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool RunWithReadOnlyFolder(const std::string& folder, const std::function<bool()>& body) {
  const int status = RunInChild([&] {
    if (geteuid() == 0) {
      // Root writes anywhere: run as nobody in a folder of root's that nobody may read.
      chmod(folder.c_str(), 0755);
      for (const auto& entry : std::filesystem::directory_iterator(folder)) chmod(entry.path().c_str(), 0644);
      // The group is dropped first, because after giving up root the child could no longer change
      // it. A failure returns 2, which the caller sees as false.
      if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) return 2;
    } else {
      chmod(folder.c_str(), 0555);
    }
    // The result becomes exit status 1 or 0, so false, a failed drop (2) and a crash (-1) all end
    // as false.
    return body() ? 1 : 0;
  });
  // The child's chmod changed the folder itself, so the parent must give it back its full access.
  chmod(folder.c_str(), 0700);
  return status == 1;
}

void KillWriterRepeatedly(int rounds, const std::function<void(int round)>& body,
                          const std::function<void(int round)>& check) {
  // Seeding with rounds makes the same call pause the same way each run.
  std::mt19937 random(rounds);
  for (int round = 0; round < rounds; ++round) {
    const pid_t pid = fork();
    if (pid == 0) {
      for (int i = 0;; ++i) body(i);
    }
    // The pause lies between 1000 and 80999 microseconds.
    std::this_thread::sleep_for(std::chrono::microseconds(1000 + random() % 80000));
    kill(pid, SIGKILL);
    // Reaping makes sure the child is gone before check looks at what it left.
    waitpid(pid, nullptr, 0);
    check(round);
  }
}
