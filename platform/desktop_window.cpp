#include "platform/desktop_window.h"

#include <dlfcn.h>
#include <glib-object.h>
#include <wx/toplevel.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// The few GTK and GDK functions needed here, looked up in the process (the
// toolkit brought them); a missing one leaves its step out.
struct Toolkit {
  void* (*displayDefault)() = Find<void* (*)()>("gdk_display_get_default");
  GType (*waylandDisplayType)() = Find<GType (*)()>("gdk_wayland_display_get_type");
  GType (*x11DisplayType)() = Find<GType (*)()>("gdk_x11_display_get_type");
  void (*setWaylandStartupId)(void*, const char*) =
      Find<void (*)(void*, const char*)>("gdk_wayland_display_set_startup_notification_id");
  GList* (*listToplevels)() = Find<GList* (*)()>("gtk_window_list_toplevels");
  int (*isModal)(void*) = Find<int (*)(void*)>("gtk_window_get_modal");
  int (*isMapped)(void*) = Find<int (*)(void*)>("gtk_widget_get_mapped");
  int (*isActive)(void*) = Find<int (*)(void*)>("gtk_window_is_active");
  void (*present)(void*) = Find<void (*)(void*)>("gtk_window_present");
  void (*presentWithTime)(void*, guint32) = Find<void (*)(void*, guint32)>("gtk_window_present_with_time");

  template <typename F>
  static F Find(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
  }
};

const Toolkit& Gtk() {
  static const Toolkit toolkit;
  return toolkit;
}

bool DisplayIs(GType (*type)()) {
  const Toolkit& gtk = Gtk();
  void* display = gtk.displayDefault ? gtk.displayDefault() : nullptr;
  return display && type && g_type_check_instance_is_a(static_cast<GTypeInstance*>(display), type());
}

// The modal windows the process shows besides top (its dialogs and boxes),
// in the toolkit's order.
std::vector<void*> ModalWindowsBesides(void* top) {
  const Toolkit& gtk = Gtk();
  std::vector<void*> modal;
  if (!gtk.listToplevels || !gtk.isModal || !gtk.isMapped) return modal;
  GList* windows = gtk.listToplevels();
  for (GList* w = windows; w; w = w->next)
    if (w->data != top && gtk.isModal(w->data) && gtk.isMapped(w->data)) modal.push_back(w->data);
  g_list_free(windows);
  return modal;
}

// Whether any window of the process has the keyboard focus (the main
// window, or the popup panel above it).
bool AnyWindowActive() {
  const Toolkit& gtk = Gtk();
  if (!gtk.listToplevels || !gtk.isActive) return false;
  bool active = false;
  GList* windows = gtk.listToplevels();
  for (GList* w = windows; w && !active; w = w->next) active = gtk.isActive(w->data);
  g_list_free(windows);
  return active;
}

// The time an X11 launcher put into its startup id ("..._TIME<ms>"), 0 when none.
guint32 TokenTime(const std::string& token) {
  const size_t at = token.rfind("_TIME");
  if (at == std::string::npos) return 0;
  return static_cast<guint32>(std::strtoul(token.c_str() + at + 5, nullptr, 10));
}

// Brings a GTK window to the front with the focus, the token telling the
// desktop that the reader asked for it.
void Present(void* window, const std::string& token) {
  const Toolkit& gtk = Gtk();
  if (!window || !gtk.present) return;
  if (!token.empty() && ToolkitDesktop() == DesktopKind::kWayland && gtk.setWaylandStartupId &&
      gtk.displayDefault) {
    // Taken by the next activation of a window: this one.
    gtk.setWaylandStartupId(gtk.displayDefault(), token.c_str());
  } else if (const guint32 time = TokenTime(token); time && gtk.presentWithTime) {
    gtk.presentWithTime(window, time);
    return;
  }
  gtk.present(window);
}

}  // namespace

DesktopKind ToolkitDesktop() {
  const Toolkit& gtk = Gtk();
  if (DisplayIs(gtk.waylandDisplayType)) return DesktopKind::kWayland;
  if (DisplayIs(gtk.x11DisplayType)) return DesktopKind::kX11;
  return DesktopKind::kOther;
}

BringBackStep BringBackWindow(wxTopLevelWindow* top, const std::string& activationToken) {
  if (!top) return BringBackStep::kLeft;
  void* window = top->GetHandle();
  const std::vector<void*> modal = ModalWindowsBesides(window);
  const bool wayland = ToolkitDesktop() == DesktopKind::kWayland;
  // Under Wayland only the focus is known (see the header). A window busy
  // with a dialog is never mapped anew: its dialog hangs on it.
  const bool minimised =
      wayland ? modal.empty() && !top->IsActive() && !AnyWindowActive() : top->IsIconized();
  if (minimised) {
    if (wayland) {
      const bool maximised = top->IsMaximized();
      top->Hide();
      top->Show();
      if (maximised) top->Maximize();
    } else {
      top->Iconize(false);
    }
    Present(window, activationToken);
    return BringBackStep::kRestored;
  }
  if (!modal.empty()) {
    // The window first, then its dialogs above it; the focus goes to the last.
    Present(window, "");
    for (size_t i = 0; i < modal.size(); ++i) Present(modal[i], i + 1 == modal.size() ? activationToken : "");
    return BringBackStep::kRaised;
  }
  return BringBackStep::kLeft;
}

std::string StartActivationToken() {
  std::ifstream in("/proc/self/environ", std::ios::binary);
  const std::string environ((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string wayland, x11;
  for (size_t at = 0; at < environ.size();) {
    size_t end = environ.find('\0', at);
    if (end == std::string::npos) end = environ.size();
    const std::string_view entry(environ.data() + at, end - at);
    if (entry.rfind("XDG_ACTIVATION_TOKEN=", 0) == 0) wayland = entry.substr(21);
    if (entry.rfind("DESKTOP_STARTUP_ID=", 0) == 0) x11 = entry.substr(19);
    at = end + 1;
  }
  return !wayland.empty() ? wayland : x11;
}
