#include "platform/gtk_widgets.h"

#include <dlfcn.h>
#include <wx/window.h>

namespace {

// GTK is in the process already (the toolkit runs on it); its
// functions are looked up there rather than tying the build to their headers.
struct GtkFunctions {
  using GetFocus = void* (*)(void* gtkWindow);
  using IsAncestor = int (*)(void* widget, void* ancestor);
  GetFocus getFocus = nullptr;
  IsAncestor isAncestor = nullptr;

  GtkFunctions() {
    getFocus = reinterpret_cast<GetFocus>(dlsym(RTLD_DEFAULT, "gtk_window_get_focus"));
    isAncestor = reinterpret_cast<IsAncestor>(dlsym(RTLD_DEFAULT, "gtk_widget_is_ancestor"));
  }
};

const GtkFunctions& Gtk() {
  static const GtkFunctions functions;
  return functions;
}

}  // namespace

bool NativeFocusWithin(wxWindow* top, wxWindow* window) {
  if (!top || !window || !Gtk().getFocus || !Gtk().isAncestor) return false;
  void* focus = Gtk().getFocus(top->GetHandle());
  void* widget = window->GetHandle();
  return focus && widget && (focus == widget || Gtk().isAncestor(focus, widget));
}
