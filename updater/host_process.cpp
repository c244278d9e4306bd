#include "updater/host_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>

namespace update {

namespace {

// The state letter of /proc/<pid>/stat; 0 when the process is gone.
char ProcessState(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return 0;
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return 0;
  return line[close + 2];
}

bool Exists(long pid) {
  if (pid <= 0) return false;
  if (kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
  // A process that ended but was not reaped yet is gone for us.
  const char state = ProcessState(pid);
  return state != 0 && state != 'Z' && state != 'X';
}

// The user pkexec ran us for, looked up before a fork (the child must not
// read the user databases: another thread may hold their locks).
struct InvokingUser {
  bool drop = false;
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
  std::string home, name;
};

std::optional<InvokingUser> FindInvokingUser() {
  InvokingUser user;
  const char* uidText = std::getenv("PKEXEC_UID");
  if (geteuid() != 0 || !uidText || !*uidText) return user;
  user.uid = static_cast<uid_t>(std::strtoul(uidText, nullptr, 10));
  const passwd* entry = getpwuid(user.uid);
  if (!entry) return std::nullopt;
  user.drop = true;
  user.gid = entry->pw_gid;
  user.home = entry->pw_dir;
  user.name = entry->pw_name;
  int count = 64;
  user.groups.resize(static_cast<size_t>(count));
  if (getgrouplist(entry->pw_name, entry->pw_gid, user.groups.data(), &count) < 0) {
    user.groups.resize(static_cast<size_t>(count));
    if (getgrouplist(entry->pw_name, entry->pw_gid, user.groups.data(), &count) < 0) return std::nullopt;
  }
  user.groups.resize(static_cast<size_t>(count));
  return user;
}

// In the child of StartProgram: back to that user.
bool DropTo(const InvokingUser& user) {
  if (!user.drop) return true;
  if (setgroups(user.groups.size(), user.groups.data()) != 0 || setgid(user.gid) != 0 ||
      setuid(user.uid) != 0)
    return false;
  setenv("HOME", user.home.c_str(), 1);
  setenv("USER", user.name.c_str(), 1);
  setenv("LOGNAME", user.name.c_str(), 1);
  unsetenv("PKEXEC_UID");
  return true;
}

}  // namespace

ProcessWatch::ProcessWatch(long pid) : m_pid(pid) {
  if (!Exists(pid)) return;
  m_watching = true;
#ifdef SYS_pidfd_open
  m_fd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
#endif
  // The process may have ended between the look and the open.
  if (m_fd < 0 && !Exists(pid)) m_watching = false;
}

ProcessWatch::~ProcessWatch() {
  if (m_fd >= 0) close(m_fd);
}

bool ProcessWatch::Ended() {
  if (!m_watching) return true;
  if (m_fd >= 0) {
    pollfd p{m_fd, POLLIN, 0};
    if (poll(&p, 1, 0) > 0) return true;
    // An ended process that nobody has reaped yet still counts as ended.
    return !Exists(m_pid);
  }
  return !Exists(m_pid);
}

std::string HostExecutableName(const std::string& appId) { return appId == "RVMarlo" ? "RV Marlo" : appId; }

bool StartProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::string& folder) {
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::optional<InvokingUser> user = FindInvokingUser();
  if (!user) return false;
  // A pipe closed on exec tells whether the exec happened.
  int status[2];
  if (pipe2(status, O_CLOEXEC) != 0) return false;
  const pid_t child = fork();
  if (child < 0) {
    close(status[0]);
    close(status[1]);
    return false;
  }
  if (child == 0) {
    setsid();
    signal(SIGPIPE, SIG_DFL);
    // Nothing of ours (display, bus, audio) but the status pipe goes along.
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != status[1]) close(fd);
    if (folder.empty() || chdir(folder.c_str()) == 0) {
      if (DropTo(*user)) execvp(argv[0], argv.data());
    }
    const char failed = 1;
    ssize_t ignored = write(status[1], &failed, 1);
    (void)ignored;
    _exit(127);
  }
  close(status[1]);
  char byte = 0;
  ssize_t n;
  do {
    n = read(status[0], &byte, 1);
  } while (n < 0 && errno == EINTR);
  close(status[0]);
  if (n > 0) return false;
  // The child goes on alone; nobody waits for it here.
  return true;
}

bool FolderWritable(const std::string& folder) { return access(folder.c_str(), W_OK | X_OK) == 0; }

std::string UpdaterParameters(long pid, int languageIndex) {
  return "/app KOV /id " + std::to_string(pid) + " /lang " + std::to_string(languageIndex);
}

std::vector<std::string> SplitParameters(const std::string& parameters) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < parameters.size()) {
    std::size_t space = parameters.find(' ', start);
    if (space == std::string::npos) space = parameters.size();
    if (space > start) parts.push_back(parameters.substr(start, space - start));
    start = space + 1;
  }
  return parts;
}

std::vector<std::string> UpdaterCommand(const std::string& updaterPath, const std::string& parameters,
                                        bool elevated) {
  std::vector<std::string> command;
  if (elevated) {
    command = {"pkexec", "env"};
    for (const char* name : {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR",
                             "DBUS_SESSION_BUS_ADDRESS", "XDG_DATA_HOME", "LANG"}) {
      if (const char* value = std::getenv(name)) command.push_back(std::string(name) + "=" + value);
    }
  }
  command.push_back(updaterPath);
  for (const std::string& part : SplitParameters(parameters)) command.push_back(part);
  return command;
}

}  // namespace update
