#pragma once
// The entry of both programs (the player and the updater): the toolkit is
// started on the arguments, the application object runs and is cleaned up.
// GTK's own words follow the desktop's language; numbers stay in the C
// locale, as the program's files hold them.
// A failed check inside the toolkit is written to stderr, prefixed with the
// program's name; a box would stop a reader who cannot see it.
#include <functional>

class wxApp;

namespace wx_entry {

struct Program {
  const char* name = "";  // the prefix of the lines on stderr
  // Tells the user, on stderr, that the toolkit could not start (no display).
  std::function<void()> noDisplay;
  // The exit status when the application's OnInit refuses to run.
  std::function<int()> initFailedStatus;
};

// Runs app (wx owns it from here) with argc/argv given to the toolkit: the
// status OnRun returns, initFailedStatus() when OnInit fails, 2 when the
// toolkit does not start.
int Run(wxApp* app, int argc, char** argv, const Program& program);

}  // namespace wx_entry
