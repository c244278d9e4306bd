#include "platform/x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Reads a property of 32-bit items; empty when it is not there.
std::vector<unsigned long> ReadLongs(Display* display, Window window, Atom property, Atom type) {
  std::vector<unsigned long> values;
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType, &format, &count,
                         &after, &data) == Success &&
      data) {
    if (format == 32) {
      auto* items = reinterpret_cast<unsigned long*>(data);
      values.assign(items, items + count);
    }
    XFree(data);
  }
  return values;
}

// The windows a window manager may have put between the root and a client.
std::vector<Window> Children(Display* display, Window window) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<Window> result;
  if (XQueryTree(display, window, &root, &parent, &children, &count)) {
    result.assign(children, children + count);
    if (children) XFree(children);
  }
  return result;
}

int IgnoreError(Display*, XErrorEvent*) { return 0; }

// Windows of other clients come and go between two requests: a window that
// is gone by the time it is asked about (BadWindow) simply has no caption,
// no state, no children. Xlib's own handler would end the whole process.
// The trap covers the requests of this connection made while it lives.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display) : m_display(display) {
    if (!m_display) return;
    XSync(m_display, False);
    m_previous = XSetErrorHandler(IgnoreError);
  }
  ~ErrorTrap() {
    if (!m_display) return;
    XSync(m_display, False);
    XSetErrorHandler(m_previous);
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

 private:
  Display* m_display;
  XErrorHandler m_previous = nullptr;
};

}  // namespace

X11TopLevels::X11TopLevels(const char* display) { m_display = XOpenDisplay(display); }

X11TopLevels::~X11TopLevels() {
  if (m_display) XCloseDisplay(m_display);
}

bool X11TopLevels::WindowManagerRunning() {
  const ErrorTrap trap(m_display);
  if (!m_display) return false;
  const Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
  return !ReadLongs(m_display, DefaultRootWindow(m_display), check, XA_WINDOW).empty();
}

std::string X11TopLevels::Caption(WindowId window) {
  const ErrorTrap trap(m_display);
  if (!m_display) return "";
  // _NET_WM_NAME (UTF-8) first, the classic WM_NAME else.
  const Atom netName = XInternAtom(m_display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string caption;
  if (XGetWindowProperty(m_display, window, netName, 0, 1024, False, utf8, &actualType, &format, &count,
                         &after, &data) == Success &&
      data) {
    if (format == 8) caption.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    if (!caption.empty()) return caption;
  }
  char* name = nullptr;
  if (XFetchName(m_display, window, &name) && name) {
    caption = name;
    XFree(name);
  }
  return caption;
}

std::vector<X11TopLevels::WindowId> X11TopLevels::StackingOrder() {
  const ErrorTrap trap(m_display);
  std::vector<WindowId> order;
  if (!m_display) return order;
  for (Window w : Children(m_display, DefaultRootWindow(m_display))) order.push_back(w);
  return order;
}

std::vector<X11TopLevels::WindowId> X11TopLevels::FindAllByCaption(const std::string& caption) {
  const ErrorTrap trap(m_display);
  std::vector<WindowId> found;
  if (!m_display) return found;
  for (Window top : Children(m_display, DefaultRootWindow(m_display))) {
    if (Caption(top) == caption) {
      found.push_back(top);
      continue;
    }
    // Under a window manager the client sits inside its frame.
    for (Window inner : Children(m_display, top))
      if (Caption(inner) == caption) found.push_back(inner);
  }
  return found;
}

X11TopLevels::WindowId X11TopLevels::FindByCaption(const std::string& caption) {
  const auto all = FindAllByCaption(caption);
  return all.empty() ? 0 : all.front();
}

bool X11TopLevels::HasNetState(WindowId window, const char* state) {
  const ErrorTrap trap(m_display);
  const Atom netState = XInternAtom(m_display, "_NET_WM_STATE", False);
  const Atom wanted = XInternAtom(m_display, state, False);
  for (unsigned long atom : ReadLongs(m_display, window, netState, XA_ATOM))
    if (atom == wanted) return true;
  return false;
}

bool X11TopLevels::IsMinimised(WindowId window) {
  const ErrorTrap trap(m_display);
  if (!m_display || !window) return false;
  const Atom wmState = XInternAtom(m_display, "WM_STATE", False);
  const auto state = ReadLongs(m_display, window, wmState, wmState);
  if (!state.empty() && state[0] == IconicState) return true;
  if (HasNetState(window, "_NET_WM_STATE_HIDDEN")) return true;
  // With no window manager to keep an icon, a minimised window is an unmapped one.
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsUnmapped) return true;
  return false;
}

std::vector<X11TopLevels::WindowId> X11TopLevels::ModalTransientsOf(WindowId window) {
  const ErrorTrap trap(m_display);
  std::vector<WindowId> modal;
  for (Window top : Children(m_display, DefaultRootWindow(m_display))) {
    std::vector<Window> candidates = {top};
    for (Window inner : Children(m_display, top)) candidates.push_back(inner);
    for (Window w : candidates) {
      Window owner = 0;
      if (!XGetTransientForHint(m_display, w, &owner) || owner != window) continue;
      XWindowAttributes attributes{};
      if (!XGetWindowAttributes(m_display, w, &attributes) || attributes.map_state != IsViewable) continue;
      if (HasNetState(w, "_NET_WM_STATE_MODAL")) modal.push_back(w);
    }
  }
  return modal;
}

bool X11TopLevels::IsDisabled(WindowId window) {
  if (!m_display || !window) return false;
  return !ModalTransientsOf(window).empty();
}

void X11TopLevels::SendActivate(WindowId window) {
  const ErrorTrap trap(m_display);
  // A window manager moves and raises on this request; without one it is ignored.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // from a pager-like tool: honoured without a user time
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(m_display, DefaultRootWindow(m_display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

void X11TopLevels::Restore(WindowId window) {
  const ErrorTrap trap(m_display);
  if (!m_display || !window) return;
  // Mapping an iconic window makes it normal again (ICCCM); with no window
  // manager, the map itself shows it.
  XMapRaised(m_display, window);
  SendActivate(window);
  XFlush(m_display);
}

void X11TopLevels::Raise(WindowId window) {
  const ErrorTrap trap(m_display);
  if (!m_display || !window) return;
  XRaiseWindow(m_display, window);
  for (WindowId dialog : ModalTransientsOf(window)) XRaiseWindow(m_display, dialog);
  SendActivate(window);
  XFlush(m_display);
}

void X11TopLevels::RequestClose(WindowId window) {
  const ErrorTrap trap(m_display);
  if (!m_display || !window) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(m_display, window, False, NoEventMask, &event);
  XFlush(m_display);
}

void X11TopLevels::Minimise(WindowId window) {
  const ErrorTrap trap(m_display);
  if (!m_display || !window) return;
  // Asks a window manager to iconify; without one, the window is unmapped,
  // which is what an iconified window is.
  XIconifyWindow(m_display, window, DefaultScreen(m_display));
  if (!WindowManagerRunning()) XUnmapWindow(m_display, window);
  XFlush(m_display);
}

long X11TopLevels::ProcessId(WindowId window) {
  const ErrorTrap trap(m_display);
  if (!m_display || !window) return 0;
  const auto pid = ReadLongs(m_display, window, XInternAtom(m_display, "_NET_WM_PID", False), XA_CARDINAL);
  return pid.empty() ? 0 : static_cast<long>(pid[0]);
}
