#pragma once
// A Wayland desktop on a ProgramSession's X display: Debian's weston with its
// X11 back end, which takes its keyboard and pointer from the X display (the
// headless back end has no seat, and the toolkit's modal dialogs crash
// without one). Its one output fills the display; its shell shows no panel
// and a background of one colour, so what the compositor shows can be read
// from the display's pixels, whatever the windows on it tell (its pointer,
// drawn by the compositor, covers a few hundred of them).
//
//   ProgramSession session(true);
//   WaylandDesktop desktop(session);
//   if (!desktop.Running()) GTEST_SKIP() << desktop.Why();
//   auto player = session.Start(desktop.Environment());  // GDK_BACKEND=wayland
//   ASSERT_TRUE(WaitUntil([&] { return desktop.BackgroundShare() == 0; }));
#include <map>
#include <string>

class ProgramSession;

class WaylandDesktop {
 public:
  explicit WaylandDesktop(ProgramSession& session);
  ~WaylandDesktop();
  WaylandDesktop(const WaylandDesktop&) = delete;
  WaylandDesktop& operator=(const WaylandDesktop&) = delete;

  // Whether the compositor came up and shows its background; when not, why.
  bool Running() const { return m_pid > 0; }
  const std::string& Why() const { return m_why; }
  // What a program needs to run on it as a Wayland client (for Start()); the
  // X display stays set, as on a desktop with X11 programs beside.
  std::map<std::string, std::string> Environment() const;
  // The share of the output's pixels that show the desktop's background,
  // 0 to 1; -1 when the display cannot be read.
  double BackgroundShare();
  // The compositor's log so far.
  std::string Log() const;

 private:
  ProgramSession& m_session;
  std::string m_socket, m_log, m_why;
  int m_pid = -1;
};
