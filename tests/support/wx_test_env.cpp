#include "wx_test_env.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/wx.h>

#include <chrono>
#include <string>

namespace {

// Each test process runs its windows on an X display of its own: with no
// window manager, the keyboard focus goes to whatever window lies under the
// pointer, so windows of tests running side by side on one display would take
// each other's focus. KEL_TEST_SHARED_DISPLAY=1 keeps the display of the run,
// and so does a test that has chosen a display of its own before wx starts.
pid_t g_xvfb = 0;
const std::string g_runDisplay = getenv("DISPLAY") ? getenv("DISPLAY") : "";

void StopPrivateDisplay() {
  if (g_xvfb <= 0) return;
  kill(g_xvfb, SIGTERM);
  waitpid(g_xvfb, nullptr, 0);
  g_xvfb = 0;
}

void StartPrivateDisplay() {
  const char* shared = getenv("KEL_TEST_SHARED_DISPLAY");
  if (shared && std::string(shared) == "1") return;
  const char* now = getenv("DISPLAY");
  if ((now ? now : "") != g_runDisplay) return;
  for (int attempt = 0; attempt < 10; ++attempt) {
    const std::string number = std::to_string(1000 + (getpid() * 11 + attempt * 17) % 2000);
    int ready[2];
    if (pipe(ready) != 0) return;
    const pid_t pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the test
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      // Nothing of the test's own (pipes, captures) stays open in the server.
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != ready[1]) close(fd);
      const std::string fd = std::to_string(ready[1]);
      execlp("Xvfb", "Xvfb", (":" + number).c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-ac", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    std::string shown;
    char c;
    while (read(ready[0], &c, 1) == 1 && c != '\n') shown += c;
    close(ready[0]);
    if (pid > 0 && !shown.empty()) {
      g_xvfb = pid;
      setenv("DISPLAY", (":" + shown).c_str(), 1);
      atexit(StopPrivateDisplay);
      return;
    }
    if (pid > 0) waitpid(pid, nullptr, 0);
  }
  // No Xvfb to be had: the display of the run it is.
}

class TestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

wxGUIEventLoop* g_loop = nullptr;

}  // namespace

void EnsureWx() {
  if (g_loop) return;
  static int argc = 1;
  static char name[] = "kel-test";
  static char* argv[] = {name, nullptr};
  StartPrivateDisplay();
  wxApp::SetInstance(new TestApp);
  if (!wxEntryStart(argc, argv)) {
    fprintf(stderr, "wx could not start: is there a display (DISPLAY=%s)?\n",
            getenv("DISPLAY") ? getenv("DISPLAY") : "");
    abort();
  }
  wxTheApp->CallOnInit();
  delete wxLog::SetActiveTarget(new wxLogStderr);
  g_loop = new wxGUIEventLoop;
  wxEventLoopBase::SetActive(g_loop);
}

bool PumpUntil(const std::function<bool()>& done, int timeout_ms) {
  EnsureWx();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    g_loop->DispatchTimeout(5);
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
  }
  return true;
}

bool PumpUntilEvery(const std::function<bool()>& done, int interval_ms, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    PumpFor(interval_ms);
  }
  return true;
}

void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}
