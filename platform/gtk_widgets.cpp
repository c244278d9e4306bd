#include "platform/gtk_widgets.h"

#include <dlfcn.h>
#include <wx/window.h>

namespace {

// GTK and ATK are in the process already (the toolkit runs on them); their
// functions are looked up there rather than tying the build to their headers.
struct AtkFunctions {
  using GetAccessible = void* (*)(void* widget);
  using SetName = void (*)(void* accessible, const char* name);
  using GetName = const char* (*)(void* accessible);
  using GetFocus = void* (*)(void* gtkWindow);
  using IsAncestor = int (*)(void* widget, void* ancestor);
  GetFocus getFocus = nullptr;
  IsAncestor isAncestor = nullptr;
  GetAccessible getAccessible = nullptr;
  SetName setName = nullptr;
  GetName getName = nullptr;

  AtkFunctions() {
    getAccessible = reinterpret_cast<GetAccessible>(dlsym(RTLD_DEFAULT, "gtk_widget_get_accessible"));
    setName = reinterpret_cast<SetName>(dlsym(RTLD_DEFAULT, "atk_object_set_name"));
    getName = reinterpret_cast<GetName>(dlsym(RTLD_DEFAULT, "atk_object_get_name"));
    getFocus = reinterpret_cast<GetFocus>(dlsym(RTLD_DEFAULT, "gtk_window_get_focus"));
    isAncestor = reinterpret_cast<IsAncestor>(dlsym(RTLD_DEFAULT, "gtk_widget_is_ancestor"));
  }
  bool Ok() const { return getAccessible && setName && getName; }
};

const AtkFunctions& Atk() {
  static const AtkFunctions functions;
  return functions;
}

}  // namespace

bool SetAccessibleName(wxWindow* window, const std::string& name) {
  if (!window || !Atk().Ok()) return false;
  void* accessible = Atk().getAccessible(window->GetHandle());
  if (!accessible) return false;
  Atk().setName(accessible, name.c_str());
  return true;
}

std::string GetAccessibleName(wxWindow* window) {
  if (!window || !Atk().Ok()) return "";
  void* accessible = Atk().getAccessible(window->GetHandle());
  const char* name = accessible ? Atk().getName(accessible) : nullptr;
  return name ? name : "";
}

bool NativeFocusWithin(wxWindow* top, wxWindow* window) {
  if (!top || !window || !Atk().getFocus || !Atk().isAncestor) return false;
  void* focus = Atk().getFocus(top->GetHandle());
  void* widget = window->GetHandle();
  return focus && widget && (focus == widget || Atk().isAncestor(focus, widget));
}
