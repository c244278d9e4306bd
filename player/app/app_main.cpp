// The player's entry point: start the toolkit, run the application object.
#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>

#include "platform/x11_windows.h"
#include "player/app/app.h"

namespace {

// A failed check inside the toolkit is written to stderr; a box would stop a
// reader who cannot see it.
void AssertToStderr(const wxString& file, int line, const wxString& func, const wxString& cond,
                    const wxString& msg) {
  fprintf(stderr, "KEL Orvane: %s:%d %s: %s %s\n", file.utf8_str().data(), line, func.utf8_str().data(),
          cond.utf8_str().data(), msg.utf8_str().data());
}

}  // namespace

int main(int argc, char** argv) {
  wxSetAssertHandler(AssertToStderr);
  auto* app = new CFennick2App;
  wxApp::SetInstance(app);
  if (!wxEntryStart(argc, argv)) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool x11 = display && *display && X11TopLevels().Connected();
    fprintf(stderr,
            "KEL Orvane: no display to show the player on (DISPLAY=%s, WAYLAND_DISPLAY=%s%s).\n"
            "Start it from a graphical desktop session.\n",
            display ? display : "", wayland ? wayland : "",
            x11 ? "; the X display answers, but the toolkit could not start on it" : "");
    return 2;
  }
  int status;
  if (wxTheApp->CallOnInit()) {
    status = wxTheApp->OnRun();
    wxTheApp->OnExit();
  } else {
    status = app->ExitCode();
  }
  wxEntryCleanup();
  return status;
}
