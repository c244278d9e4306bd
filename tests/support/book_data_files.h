#pragma once
// Helpers for the tests of the player's data files: a private DataFolder,
// a child process (also one that hands back a text), and a folder the child cannot write to.
#include <functional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

// Points DataFolder at a fresh temporary folder for the life of the object.
class ScopedDataFolder {
 public:
  ScopedDataFolder();
  ~ScopedDataFolder();
  const std::string& Path() const { return m_folder.Path(); }
  const TempFolder& Folder() const { return m_folder; }

 private:
  TempFolder m_folder;
  std::string m_saved;
};

// Runs body in a forked child; its exit status, or -1 when it did not exit.
int RunInChild(const std::function<int()>& body);

// Runs body in a forked child that hands back a text: what body wrote into
// *out when it returned 0 (a status of its own otherwise, or 3 when the text
// could not be handed back). The status as RunInChild gives it; the text in *out.
int RunInChildForOutput(const std::function<int(std::string* out)>& body, std::string* out);

// Runs body in a child that may not write into folder (made read-only for
// it; as root, the child runs as nobody). Returns body's result.
bool RunWithReadOnlyFolder(const std::string& folder, const std::function<bool()>& body);

// Starts a child that runs body in an endless loop, kills it with SIGKILL
// after a random pause (up to 80 ms, a few saves of a big file), and does so
// rounds times; check runs after each kill.
void KillWriterRepeatedly(int rounds, const std::function<void(int round)>& body,
                          const std::function<void(int round)>& check);
