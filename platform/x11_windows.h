#pragma once
// X11TopLevels: what a second player needs of the first one's window on the
// X display: find a top-level window by its caption, tell whether it is
// minimised or held by a modal dialog, restore it, raise it.
//
// Window states the way X11 gives them: a window is minimised when its
// WM_STATE is Iconic, when _NET_WM_STATE holds _NET_WM_STATE_HIDDEN, or, with
// no window manager running, when it is simply unmapped. It is "disabled"
// (busy with a modal dialog) when a mapped window that is transient for it
// carries _NET_WM_STATE_MODAL.
//
// Its own connection to the display (DISPLAY); without one, nothing is found.
// A window that goes away while it is asked about counts as gone: its X
// errors are ignored rather than ending the process.
// One thread.
#include <string>
#include <vector>

struct _XDisplay;

class X11TopLevels {
 public:
  using WindowId = unsigned long;

  // display: an X display name such as ":1"; nullptr for DISPLAY.
  explicit X11TopLevels(const char* display = nullptr);
  ~X11TopLevels();
  X11TopLevels(const X11TopLevels&) = delete;
  X11TopLevels& operator=(const X11TopLevels&) = delete;

  bool Connected() const { return m_display != nullptr; }
  // Whether a window manager runs on the display (_NET_SUPPORTING_WM_CHECK).
  bool WindowManagerRunning();
  // The first top-level window captioned exactly `caption`, 0 when none.
  WindowId FindByCaption(const std::string& caption);
  // Every top-level window captioned exactly `caption`, in stacking order
  // (bottom first).
  std::vector<WindowId> FindAllByCaption(const std::string& caption);
  bool IsMinimised(WindowId window);
  bool IsDisabled(WindowId window);
  // De-iconifies and maps the window (asks the window manager, when one runs).
  void Restore(WindowId window);
  // Brings the window to the top, its modal dialogs above it.
  void Raise(WindowId window);
  // Asks the window to close, as a window manager's close box does
  // (WM_DELETE_WINDOW).
  void RequestClose(WindowId window);
  // Unmaps the window, as a window manager hides a minimised one.
  void Minimise(WindowId window);
  // The windows on the display from bottom to top (the root's children).
  std::vector<WindowId> StackingOrder();
  // The process that owns the window (_NET_WM_PID), 0 when it does not say.
  long ProcessId(WindowId window);
  // The window's caption ("" when it has none).
  std::string Caption(WindowId window);

 private:
  std::vector<WindowId> ModalTransientsOf(WindowId window);
  bool HasNetState(WindowId window, const char* state);
  void SendActivate(WindowId window);
  _XDisplay* m_display = nullptr;
};
