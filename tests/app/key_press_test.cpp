// Real key presses, through the X server, into the real main window.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <wx/menu.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "player/app/control_ids.h"
#include "player/app/main_window.h"
#include "support/gui_command_recorder.h"
#include "support/gui_main_window.h"
#include "support/wx_test_env.h"

// Last: Xlib's macros clash with names in the headers above.
#include <X11/Xlib.h>
#include <dlfcn.h>

namespace {

// Starts an X server for this process alone; it ends with the process (and
// when the last client has gone). Returns its display name, "" on failure.
std::string StartPrivateDisplay() {
  int fds[2];
  if (pipe(fds) != 0) return "";
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-terminate", "-nolisten", "tcp", "-screen", "0",
           "1280x1024x24", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char c;
  while (pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  return number.empty() ? "" : ":" + number;
}


// Gives the window's X window the keyboard focus (GTK is looked up in the
// process, as the toolkit already runs on it).
void TakeKeyboardFocus(wxWindow& window) {
  using WidgetWindow = void* (*)(void*);
  using WindowXid = unsigned long (*)(void*);
  static const auto widget_window =
      reinterpret_cast<WidgetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
  static const auto window_xid = reinterpret_cast<WindowXid>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
  window.Raise();
  PumpFor(50);
  Display* display = wxGetX11Display();
  if (!display || !widget_window || !window_xid) return;
  void* gdk_window = widget_window(window.GetHandle());
  if (!gdk_window) return;
  const unsigned long xid = window_xid(gdk_window);
  XRaiseWindow(display, xid);
  XSetInputFocus(display, xid, RevertToParent, CurrentTime);
  XSync(display, False);
  PumpFor(100);
}

}  // namespace

TEST(KeyProfile, RealKeyPressesSendTheProfileCommands) {
  // A display of this test's own: key presses go to the X server's focus, and
  // on the display all tests share another test's window can hold it.
  const std::string display = StartPrivateDisplay();
  ASSERT_FALSE(display.empty());
  setenv("DISPLAY", display.c_str(), 1);
  MainWindowFixture fx;
  CFennick2Dlg& w = fx.Window();
  CommandRecorder recorder({kCmdOpenBook, kCmdOpenFromList});
  w.OnFocusTextView();
  PumpFor(200);
  // Key presses through the X server, into the focused text view.
  TakeKeyboardFocus(w);
  wxUIActionSimulator sim;
  // Greyed: neither our translation nor the toolkit's own menu shortcut sends it.
  w.GetMenuBar()->Enable(kCmdOpenBook, false);
  sim.Char('O', wxMOD_CONTROL);
  PumpFor(300);
  sim.Char('o');
  EXPECT_TRUE(PumpUntil([&] { return !recorder.sent.empty(); }, 5000));
  PumpFor(100);
  EXPECT_EQ(recorder.sent, std::vector<int>{kCmdOpenFromList});
  // Ctrl+O sends Open.
  w.GetMenuBar()->Enable(kCmdOpenBook, true);
  TakeKeyboardFocus(w);
  sim.Char('O', wxMOD_CONTROL);
  EXPECT_TRUE(PumpUntil([&] { return recorder.sent.size() >= 2; }, 5000));
  PumpFor(100);
  EXPECT_EQ(recorder.sent, (std::vector<int>{kCmdOpenFromList, kCmdOpenBook}));
}
