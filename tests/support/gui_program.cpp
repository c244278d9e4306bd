/*
 * Runs the built player against an X server, a session bus and, on request, an AT-SPI bus of its
 * own. ProgramSession starts those servers and keeps the display and bus address. Start launches
 * the player with an environment pointed at them and at the session's folders, and returns a
 * ProgramProcess that collects the exit status and output files. Run executes shell commands on
 * the same display and bus, and the query helpers are built on it.
 */
#include "gui_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "gui_processes.h"

namespace {

using Clock = std::chrono::steady_clock;

using test_process::CurrentEnvironment;
using test_process::ReadLine;
using test_process::ReadOutput;
using test_process::SetVar;
using test_process::Spawn;
using test_process::Stop;

// Reads one line from fd within timeoutMs.
}  // namespace

ProgramProcess::ProgramProcess(int pid, std::string stdoutPath, std::string stderrPath)
    : m_pid(pid), m_stdout(std::move(stdoutPath)), m_stderr(std::move(stderrPath)) {}

// A copy of the pid is stopped, so m_pid keeps its value. A process whose status WaitExit already
// collected has been reaped and is left alone.
ProgramProcess::~ProgramProcess() {
  if (!m_status) {
    int pid = m_pid;
    Stop(pid);
  }
}

// A zero timeout still checks once, then sleeps 10 ms before returning.
bool ProgramProcess::Running() { return !WaitExit(0).has_value(); }

std::optional<int> ProgramProcess::WaitExit(int timeoutMs) {
  if (m_status) return m_status;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
      // A normal exit keeps its code; a death by signal becomes -1000 minus the signal, so SIGTERM
      // (15) gives -1015. The result is cached because a reaped pid cannot be waited for again.
      m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - WTERMSIG(status);
      return m_status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (Clock::now() < deadline);
  return std::nullopt;
}

std::string ProgramProcess::Stdout() const { return ReadOutput(m_stdout); }
std::string ProgramProcess::Stderr() const { return ReadOutput(m_stderr); }

std::string ProgramSession::ProgramFolder() { return std::string(KEL_PROGRAM_DIR) + "/"; }

ProgramSession::ProgramSession(bool with_accessibility, const std::string& screen)
    : m_accessibility(with_accessibility) {
  // In Start, the run, data and config folders become the player's XDG runtime, data and config
  // homes.
  mkdir((m_folder.Path() + "run").c_str(), 0700);
  mkdir((m_folder.Path() + "data").c_str(), 0700);
  mkdir((m_folder.Path() + "config").c_str(), 0700);
  const auto env = CurrentEnvironment();
  // A display of our own. Each test process starts its search at a number of
  // its own, so that parallel tests do not take (and, as a server goes, lose)
  // each other's display sockets; Xvfb tells through the pipe when it is ready.
  // -noreset: an X server whose last client leaves (an xdotool call, a player
  // that ended) resets, and refuses the connections that come meanwhile; a
  // player started then would find no display.
  for (int attempt = 0; attempt < 20 && m_display.empty(); ++attempt) {
    // Display numbers fall in 200..899. For pid 1000 the first attempt takes :200 (7000 % 700 is
    // 0) and the second takes :213.
    const int number = 200 + (getpid() * 7 + attempt * 13) % 700;
    int pipeFd[2];
    if (pipe(pipeFd) != 0) break;
    m_xvfb = Spawn({"Xvfb", ":" + std::to_string(number), "-displayfd", std::to_string(pipeFd[1]), "-screen",
                    "0", screen + "x24", "-nolisten", "tcp", "-ac", "-noreset"},
                   env, -1, -2, pipeFd[1]);
    close(pipeFd[1]);
    const std::string ready = ReadLine(pipeFd[0], 10000);
    close(pipeFd[0]);
    // No ready line within 10 s counts as a failed display; after 20 failures m_display stays
    // empty.
    if (ready.empty())
      Stop(m_xvfb);
    else
      m_display = ":" + ready;
  }
  int pipeFd[2];
  // A session bus of our own.
  if (pipe(pipeFd) == 0) {
    // dbus-daemon prints its address into the kept pipe end; m_bus stays empty when none comes
    // within 10 s.
    m_dbus = Spawn({"dbus-daemon", "--session", "--nofork", "--print-address=" + std::to_string(pipeFd[1])},
                   env, -1, -2, pipeFd[1]);
    close(pipeFd[1]);
    m_bus = ReadLine(pipeFd[0], 10000);
    close(pipeFd[0]);
  }
  if (m_accessibility) {
    auto atspiEnv = env;
    SetVar(atspiEnv, "DISPLAY", m_display);
    SetVar(atspiEnv, "DBUS_SESSION_BUS_ADDRESS", m_bus);
    m_atspi = Spawn({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, atspiEnv, -1, -2);
    // A fixed half second lets the launcher come up on the bus before any player starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
}

ProgramSession::~ProgramSession() {
  // Servers are stopped in the reverse order of starting, so the display goes last.
  Stop(m_atspi);
  Stop(m_dbus);
  Stop(m_xvfb);
}

std::unique_ptr<ProgramProcess> ProgramSession::Start(const std::map<std::string, std::string>& extra,
                                                      const std::string& program) {
  auto env = CurrentEnvironment();
  SetVar(env, "DISPLAY", m_display);
  SetVar(env, "WAYLAND_DISPLAY", test_process::kUnset);
  SetVar(env, "DBUS_SESSION_BUS_ADDRESS", m_bus);
  SetVar(env, "XDG_RUNTIME_DIR", m_folder.Path() + "run");
  SetVar(env, "XDG_DATA_HOME", m_folder.Path() + "data");
  SetVar(env, "XDG_CONFIG_HOME", m_folder.Path() + "config");
  SetVar(env, "KEL_ORVANE_AUDIO_SINK", "fakesink sync=true");
  SetVar(env, "KEL_ORVANE_ANSWERS", AnswersFile());
  SetVar(env, "KEL_ORVANE_PROMPT_LOG", PromptLog());
  SetVar(env, "NO_AT_BRIDGE", m_accessibility ? "0" : "1");
  // extra is applied last, so it can override any variable set above, or remove it with kUnset.
  for (const auto& [name, value] : extra) SetVar(env, name, value);
  // The counter spans every session of the test process, giving program1.out/.err,
  // program2.out/.err and so on in the session folder.
  static int count = 0;
  const std::string base = m_folder.Path() + "program" + std::to_string(++count);
  const int out = open((base + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = open((base + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const std::string path = program.empty() ? ProgramFolder() + "KEL Orvane" : program;
  const int pid = Spawn({path}, env, out, err);
  close(out);
  close(err);
  return std::make_unique<ProgramProcess>(pid, base + ".out", base + ".err");
}

std::string ProgramSession::AskPlayer(const std::string& method, const std::string& argument, int* status) {
  // argument is pasted into the shell line unquoted, so the caller quotes it. The 2>&1 puts gdbus
  // errors into the returned text.
  return Run(
      "timeout 30 gdbus call --session --dest org.kelorvane.Player --object-path /org/kelorvane/Player "
      "--method org.kelorvane.Player." +
          method + " " + argument + " 2>&1",
      status);
}

std::string ProgramSession::Run(const std::string& command, int* status) {
  // Exported, so that every command of a list ("sleep 1; xdotool ...") runs
  // on the session's display and bus, not only the first.
  const std::string full =
      "export DISPLAY='" + m_display + "' DBUS_SESSION_BUS_ADDRESS='" + m_bus + "'; " + command;
  std::string output;
  FILE* pipe = popen(full.c_str(), "r");
  // When popen fails, "" comes back and status is left untouched, so callers preset it.
  if (!pipe) return output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int rc = pclose(pipe);
  // A command ended by a signal reports -1.
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return output;
}

bool ProgramSession::WaitForMainWindow(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < deadline) {
    int status = 1;
    Run("xdotool search --onlyvisible --name '^KEL - KEL Orvane$' >/dev/null 2>&1", &status);
    // Both a visible window with exactly that title and an answer to QueryFocus over D-Bus are
    // needed, polled every 100 ms.
    if (status == 0 && QueryFocus()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

std::vector<AccessibleNode> ProgramSession::AccessibleTree() {
  std::vector<AccessibleNode> nodes;
  std::istringstream in(Run("/usr/bin/python3 '" KEL_SOURCE_DIR "/tests/app/atspi_dump.py' 2>/dev/null"));
  for (std::string line; std::getline(in, line);) {
    // Each line becomes one node, and fields missing from a line stay empty.
    AccessibleNode a;
    std::istringstream fields(line);
    std::getline(fields, a.role, '\t');
    std::getline(fields, a.name, '\t');
    std::getline(fields, a.description, '\t');
    nodes.push_back(a);
  }
  return nodes;
}

std::optional<unsigned> ProgramSession::QueryFocus() {
  int status = 1;
  const std::string out =
      Run("gdbus call --session --timeout 10 --dest org.kelorvane.Player --object-path /org/kelorvane/Player "
          "--method org.kelorvane.Player.QueryFocus 2>/dev/null",
          &status);
  // "(uint32 1397425132,)"
  const size_t at = out.find("uint32 ");
  if (status != 0 || at == std::string::npos) return std::nullopt;
  // stoul reads the digits and stops at the comma, so "(uint32 42,)" gives 42.
  return static_cast<unsigned>(std::stoul(out.substr(at + 7)));
}

std::vector<std::string> ProgramSession::Prompts() const {
  std::vector<std::string> lines;
  // A missing log reads as "", so no prompts are returned.
  std::istringstream in(ReadOutput(PromptLog()));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}
