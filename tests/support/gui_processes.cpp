/*
 * Starts and ends the child processes of the program tests. Spawn forks a child into a process
 * group of its own that dies with the test, and Stop later ends that whole group. ReadLine reads
 * the readiness line a child writes into an inherited pipe. Environments are lists of "NAME=value"
 * strings edited with SetVar.
 */
#include "gui_processes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace test_process {

int Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int outFd, int errFd,
          int keepFd) {
  // The parent's pid is taken before fork, so the child can tell whether the test died before the
  // death signal was armed; in that case, and when exec fails, the child exits with 127. A failed
  // fork returns -1 to the caller.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // The child's own group lets Stop signal every process it starts.
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(127);
  const int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(outFd >= 0 ? outFd : null, 1);
  dup2(errFd >= 0 ? errFd : null, 2);
  // keepFd survives, so a server can write its ready line into the pipe the caller passed.
  for (int fd = 3; fd < 1024; ++fd)
    if (fd != keepFd) close(fd);
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  execvpe(args[0], args.data(), envp.data());
  _exit(127);
}

int Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const std::string& outPath) {
  // When the file cannot be opened, out is -1 and both streams go to /dev/null.
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int pid = Spawn(argv, env, out, out);
  if (out >= 0) close(out);
  return pid;
}

std::string ReadLine(int fd, int timeoutMs) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The descriptor stays non-blocking afterwards. A read with no data (-1) waits 5 ms; end of file
  // ends the line early.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  while (std::chrono::steady_clock::now() < deadline) {
    char c;
    const ssize_t n = read(fd, &c, 1);
    if (n == 1) {
      if (c == '\n') return line;
      line += c;
    } else if (n == 0) {
      break;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return line;
}

std::vector<std::string> CurrentEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  return env;
}

void SetVar(std::vector<std::string>& env, const std::string& name, const std::string& value) {
  const std::string prefix = name + "=";
  for (auto it = env.begin(); it != env.end();) {
    // The prefix includes "=", so SetVar for "DISPLAY" leaves "DISPLAY_X=..." alone but removes
    // every "DISPLAY=" entry, duplicates included.
    if (it->compare(0, prefix.size(), prefix) == 0)
      it = env.erase(it);
    else
      ++it;
  }
  if (value != kUnset) env.push_back(prefix + value);
}

std::string ReadOutput(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool Alive(int pid) { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }

void Stop(int& pid) {
  if (pid <= 0) return;
  kill(-pid, SIGTERM);
  // The pid itself is signalled too, in case the child has not reached setpgid yet. Then 200 polls
  // of 10 ms give it 2 s before SIGKILL.
  kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

}  // namespace test_process
