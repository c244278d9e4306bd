/*
 * Sets up a private udisks2 service: it starts a dbus-daemon of its own, reads that daemon's
 * address from a pipe, runs python3-dbusmock with the udisks2 template on that bus as the system
 * bus, and polls with gdbus until the drive object answers. Once it answers, this process's
 * DBUS_SYSTEM_BUS_ADDRESS points at that bus, and the destructor puts the old value back. Calls
 * reads the mock's call log. Property, DiscMounted and DiscIn ask the mock over the same bus
 * through gdbus, so they see the mock's state as the player's calls left it.
 */
#include "gui_udisks_stand_in.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "gui_processes.h"
#include "gui_program.h"
#include "temp_folder.h"

namespace {

constexpr char kService[] = "org.freedesktop.UDisks2";

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Runs a command and returns what it wrote; *ok when it ended well.
std::string Output(const std::string& command, bool* ok = nullptr) {
  std::string out;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pclose(pipe);
  if (ok) *ok = status == 0;
  return out;
}

const TempFolder& Scratch() {
  static TempFolder* folder = new TempFolder;
  return *folder;
}

}  // namespace

UDisksStandIn::UDisksStandIn(const std::string& device, Refusal refusal) {
  using namespace test_process;
  static int made = 0;
  m_log = Scratch().Path() + "udisks-" + std::to_string(getpid()) + "-" + std::to_string(++made) + ".log";
  std::vector<std::string> env = CurrentEnvironment();
  int fds[2];
  if (pipe(fds) != 0) return;
  // --print-address takes a file descriptor, so the daemon writes its address to the pipe's write
  // end. The parent closes its copy so that ReadLine can see end of file if the daemon dies.
  m_daemon = Spawn({"dbus-daemon", "--session", "--nofork", "--print-address=" + std::to_string(fds[1])}, env,
                   -1, -1, fds[1]);
  close(fds[1]);
  m_bus = ReadLine(fds[0], 10000);
  close(fds[0]);
  if (m_bus.empty()) {
    m_why = "no dbus-daemon";
    return;
  }
  const char* refuse = refusal == kRefuseUnmount ? "unmount" : refusal == kRefuseEject ? "eject" : "";
  // The template is run with --system, so the mock looks for the system bus through this variable,
  // which now names the private daemon.
  SetVar(env, "DBUS_SYSTEM_BUS_ADDRESS", m_bus);
  const std::string parameters = "{\"device\": \"" + device + "\", \"refuse\": \"" + refuse + "\"}";
  // The Python that has the dbus bindings of the system (the first one on
  // PATH may be another build).
  m_mock = Spawn(
      {"/usr/bin/python3", "-m", "dbusmock", "--system", "--template",
       std::string(KEL_SOURCE_DIR) + "/tests/support/udisks2_stand_in.py", "-l", m_log, "-p", parameters},
      env, m_log + ".out");
  // The wait also ends early when the mock has died. The next line tells a live, answering mock
  // from a dead one.
  m_ready = WaitUntil(
      [&] {
        bool ok = false;
        Output("gdbus introspect --address " + Quoted(m_bus) + " --dest " + kService +
                   " --object-path /org/freedesktop/UDisks2/drives/Stand_In_Disc",
               &ok);
        return ok || !Alive(m_mock);
      },
      30000, 100);
  m_ready = m_ready && Alive(m_mock);
  if (!m_ready) m_why = "the stand-in did not come up: " + ReadOutput(m_log + ".out");
  const char* old = getenv("DBUS_SYSTEM_BUS_ADDRESS");
  m_hadAddress = old != nullptr;
  if (old) m_oldAddress = old;
  setenv("DBUS_SYSTEM_BUS_ADDRESS", m_bus.c_str(), 1);
}

UDisksStandIn::~UDisksStandIn() {
  // The environment is restored before the processes stop, so nothing started later is pointed at
  // a bus that is going away.
  if (m_hadAddress)
    setenv("DBUS_SYSTEM_BUS_ADDRESS", m_oldAddress.c_str(), 1);
  else
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  test_process::Stop(m_mock);
  test_process::Stop(m_daemon);
}

bool UDisksStandIn::Ready(std::string* why) const {
  if (why) *why = m_why;
  return m_ready;
}

std::vector<std::string> UDisksStandIn::Calls() const {
  // Lines of the log: "<time> <method> <arguments>" and "<time> <method>
  // raised: <error>".
  std::vector<std::string> calls;
  std::istringstream log(test_process::ReadOutput(m_log));
  for (std::string line; std::getline(log, line);) {
    std::istringstream words(line);
    std::string time, method, next;
    words >> time >> method >> next;
    // Only Unmount and Eject are counted, so listing calls from the player are left out. "t Eject
    // /dev/sr0" followed by "t Eject raised: ..." gives one "Eject refused". A "raised:" line
    // marks whatever call was pushed last.
    if (method == "Unmount" || method == "Eject") {
      if (next == "raised:" && !calls.empty())
        calls.back() += " refused";
      else
        calls.push_back(method);
    }
  }
  return calls;
}

std::string UDisksStandIn::Property(const std::string& path, const std::string& interface,
                                    const std::string& name) const {
  // gdbus prints the value as text, such as "(<true>,)". The callers below only search that text,
  // and an empty output, from a failed call, matches nothing.
  return Output("gdbus call --address " + Quoted(m_bus) + " --dest " + kService + " --object-path " + path +
                " --method org.freedesktop.DBus.Properties.Get " + interface + " " + name);
}

bool UDisksStandIn::DiscMounted() const {
  return Property("/org/freedesktop/UDisks2/block_devices/sr0", "org.freedesktop.UDisks2.Filesystem",
                  "MountPoints")
             .find("BOOK_CD") != std::string::npos;
}

bool UDisksStandIn::DiscIn() const {
  return Property("/org/freedesktop/UDisks2/drives/Stand_In_Disc", "org.freedesktop.UDisks2.Drive",
                  "MediaAvailable")
             .find("true") != std::string::npos;
}
