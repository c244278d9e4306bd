#include "wx_test_env.h"

#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/wx.h>

#include <chrono>

namespace {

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

void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}
