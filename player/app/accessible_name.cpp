#include "player/app/accessible_name.h"

#include <dlfcn.h>
#include <wx/window.h>

namespace {

// The toolkit's accessibility layer (ATK, under GTK) is in the process with
// the toolkit; its few functions are looked up there rather than built
// against, so nothing beyond wx is needed to build.
struct Atk {
  using GetAccessible = void* (*)(void*);
  using SetName = void (*)(void*, const char*);
  using GetName = const char* (*)(void*);
  GetAccessible getAccessible =
      reinterpret_cast<GetAccessible>(dlsym(RTLD_DEFAULT, "gtk_widget_get_accessible"));
  SetName setName = reinterpret_cast<SetName>(dlsym(RTLD_DEFAULT, "atk_object_set_name"));
  GetName getName = reinterpret_cast<GetName>(dlsym(RTLD_DEFAULT, "atk_object_get_name"));
};

const Atk& TheAtk() {
  static const Atk atk;
  return atk;
}

void* AccessibleOf(wxWindow* window) {
  const Atk& atk = TheAtk();
  if (!window || !atk.getAccessible) return nullptr;
  void* widget = window->GetHandle();
  return widget ? atk.getAccessible(widget) : nullptr;
}

}  // namespace

namespace a11y {

void SetAccessibleName(wxWindow* window, const std::string& name) {
  if (void* accessible = AccessibleOf(window); accessible && TheAtk().setName)
    TheAtk().setName(accessible, name.c_str());
}

std::string AccessibleName(wxWindow* window) {
  void* accessible = AccessibleOf(window);
  if (!accessible || !TheAtk().getName) return "";
  const char* name = TheAtk().getName(accessible);
  return name ? name : "";
}

}  // namespace a11y
