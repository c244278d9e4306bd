#pragma once
// The helper processes of the program tests (X server, bus, player, screen
// reader, speech server), started and ended one way.
#include <string>
#include <vector>

namespace test_process {

// A value for SetVar that removes the variable.
inline constexpr const char* kUnset = "\x01";

// Starts argv with env in a process group of its own: stdin from
// /dev/null, stdout into outFd and stderr into errFd when >= 0, else into
// /dev/null; every other descriptor but keepFd closed. Nothing started here
// keeps the test's own output open, and each ends with the test (it is sent
// SIGTERM when the test process goes): a test that dies leaves nothing
// behind, and ctest, which waits for the test's output to close, learns of
// the end at once. Returns the pid.
int Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int outFd, int errFd,
          int keepFd = -1);
// The same with stdout and stderr both into the file at outPath.
int Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const std::string& outPath);

// A line a child writes into fd (without its line end), waiting up to
// timeoutMs for it; what came so far when the time is up or fd closes.
std::string ReadLine(int fd, int timeoutMs);

// The test process's own environment, "NAME=value" a line.
std::vector<std::string> CurrentEnvironment();
// Sets name to value in env (kUnset removes it).
void SetVar(std::vector<std::string>& env, const std::string& name, const std::string& value);

// What a process wrote into the file at path ("" when there is none).
std::string ReadOutput(const std::string& path);

// Whether the child pid still runs.
bool Alive(int pid);
// Asks the child's process group to end, after 2 s ends it; pid becomes -1.
void Stop(int& pid);

}  // namespace test_process
