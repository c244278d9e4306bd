// The player's entry point: start the toolkit, run the application object.
#include <cstdio>
#include <cstdlib>

#include "platform/wx_entry.h"
#include "platform/x11_windows.h"
#include "player/app/app.h"

// Only the no-display message is set up here; the message names both display variables and, when
// DISPLAY is set and an X connection still succeeds, adds that the toolkit itself failed on it.
int main(int argc, char** argv) {
  auto* app = new CFennick2App;
  wx_entry::Program program;
  program.name = "KEL Orvane";
  program.noDisplay = [] {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool x11 = display && *display && X11TopLevels().Connected();
    fprintf(stderr,
            "KEL Orvane: no display to show the player on (DISPLAY=%s, WAYLAND_DISPLAY=%s%s).\n"
            "Start it from a graphical desktop session.\n",
            display ? display : "", wayland ? wayland : "",
            x11 ? "; the X display answers, but the toolkit could not start on it" : "");
  };
  // The status after OnInit returned false: 0 when a second start handed over to the running
  // player, 1 when the main window's resources were missing.
  program.initFailedStatus = [app] { return app->ExitCode(); };
  return wx_entry::Run(app, argc, argv, program);
}
