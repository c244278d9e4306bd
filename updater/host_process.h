#pragma once
// Processes between the player and the updater: the updater waits for the
// player to end and starts it again; the player starts the updater, through
// pkexec when its folder is not the user's to write. No wx; any thread.
#include <string>
#include <vector>

namespace update {

// A process to wait for, opened once: after the watch is made, the process's
// end is seen even when its id is reused later. A process that does not
// exist (or id 0) is not watched.
class ProcessWatch {
 public:
  explicit ProcessWatch(long pid);
  ~ProcessWatch();
  ProcessWatch(const ProcessWatch&) = delete;
  ProcessWatch& operator=(const ProcessWatch&) = delete;
  // The process existed when the watch was made.
  bool Watching() const { return m_watching; }
  // It has ended (a process that is not watched has); does not block.
  bool Ended();

 private:
  long m_pid;
  int m_fd = -1;
  bool m_watching = false;
};

// The file name the host of an application id is started by.
std::string HostExecutableName(const std::string& appId);

// Starts program with args in a session of its own, with none of this
// process's open files but stdin, stdout and stderr; an empty folder keeps
// the current one. Run as root for a user through pkexec (PKEXEC_UID), the
// program runs as that user again. False when it could not be started.
bool StartProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::string& folder = "");

// The user may write into folder (the updater replaces files there).
bool FolderWritable(const std::string& folder);

// The arguments the player hands the updater: "/app KOV /id <pid> /lang <n>",
// as one text and split at its spaces.
std::string UpdaterParameters(long pid, int languageIndex);
std::vector<std::string> SplitParameters(const std::string& parameters);

// The command that starts the updater: the updater itself with the
// parameters, or, when elevated, pkexec running it with the display and
// session variables it needs to show its window (pkexec clears them).
std::vector<std::string> UpdaterCommand(const std::string& updaterPath, const std::string& parameters,
                                        bool elevated);

}  // namespace update
