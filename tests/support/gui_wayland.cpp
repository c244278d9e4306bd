/*
 * Runs weston on the session's X display with its X11 back end and a config written into the
 * session folder: no panel, no locking, no animations, and a plain background of the colour in
 * kBackground. The compositor counts as up once its socket exists under the session's runtime
 * folder and almost every pixel of the root window shows that background. BackgroundShare reads
 * the display through ImageMagick's import, so a test can see how much the player's windows cover.
 * Environment gives what a client needs to join it.
 */
#include "gui_wayland.h"

#include <sys/stat.h>

#include <fstream>

#include "gui_processes.h"
#include "gui_program.h"

namespace {

// The background: a green no window of the player shows.
constexpr unsigned char kBackground[3] = {0x00, 0xFF, 0x00};

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

WaylandDesktop::WaylandDesktop(ProgramSession& session) : m_session(session) {
  int status = 1;
  // Run reports the shell's exit status, which is 0 only when command -v finds weston.
  session.Run("command -v weston >/dev/null", &status);
  if (status != 0) {
    m_why = "weston is not installed (scripts/setup installs it)";
    return;
  }
  const std::string folder = session.Folder().Path();
  const std::string config = folder + "weston.ini";
  std::ofstream(config)
      << "[core]\nidle-time=0\n"
         "[shell]\nbackground-color=0xff00ff00\npanel-position=none\nlocking=false\n"
         "animation=none\nclose-animation=none\nstartup-animation=none\nfocus-animation=none\n";
  m_socket = "wayland-kel";
  m_log = folder + "weston.log";
  auto env = test_process::CurrentEnvironment();
  test_process::SetVar(env, "DISPLAY", session.Display());
  // The compositor is given only the X display to use. Its own socket goes into XDG_RUNTIME_DIR
  // below the session folder, where the wait below looks for it.
  test_process::SetVar(env, "WAYLAND_DISPLAY", test_process::kUnset);
  test_process::SetVar(env, "XDG_RUNTIME_DIR", folder + "run");
  test_process::SetVar(env, "DBUS_SESSION_BUS_ADDRESS", session.BusAddress());
  m_pid = test_process::Spawn({"weston", "--backend=x11-backend.so", "--use-pixman", "--width=1280",
                               "--height=1024", "--socket=" + m_socket, "--config=" + config},
                              env, m_log);
  // Up once its socket is there and its shell has painted the background.
  const bool up = WaitUntil(
      [&] {
        // 0.99 leaves room for the compositor's pointer, a few hundred pixels out of 1,310,720 at
        // 1280x1024. The wait ends at once if weston exits.
        return !test_process::Alive(m_pid) ||
               (Exists(folder + "run/" + m_socket) && BackgroundShare() > 0.99);
      },
      30000, 250);
  if (up && test_process::Alive(m_pid)) return;
  m_why = "weston did not show its desktop within 30 s:\n" + Log();
  test_process::Stop(m_pid);
}

WaylandDesktop::~WaylandDesktop() { test_process::Stop(m_pid); }

std::map<std::string, std::string> WaylandDesktop::Environment() const {
  return {{"GDK_BACKEND", "wayland"}, {"WAYLAND_DISPLAY", m_socket}};
}

double WaylandDesktop::BackgroundShare() {
  // The root window is dumped as raw 8-bit RGB, three bytes a pixel. At 1280x1024 that is
  // 3,932,160 bytes, or 1,310,720 pixels.
  const std::string pixels = m_session.Run("import -window root -depth 8 rgb:- 2>/dev/null");
  const size_t count = pixels.size() / 3;
  // Nothing read means import failed or found no display, so the result is -1, which keeps it
  // apart from a real share of 0.
  if (count == 0) return -1;
  size_t background = 0;
  for (size_t i = 0; i < count; ++i)
    background += static_cast<unsigned char>(pixels[3 * i]) == kBackground[0] &&
                  static_cast<unsigned char>(pixels[3 * i + 1]) == kBackground[1] &&
                  static_cast<unsigned char>(pixels[3 * i + 2]) == kBackground[2];
  return static_cast<double>(background) / static_cast<double>(count);
}

std::string WaylandDesktop::Log() const { return test_process::ReadOutput(m_log); }
