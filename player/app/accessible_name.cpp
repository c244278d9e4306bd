#include "player/app/accessible_name.h"

#include <dlfcn.h>
#include <wx/dataview.h>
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
  using BinType = unsigned long (*)();
  using IsA = int (*)(void* instance, unsigned long type);
  using Child = void* (*)(void* bin);
  BinType binType = reinterpret_cast<BinType>(dlsym(RTLD_DEFAULT, "gtk_bin_get_type"));
  IsA isA = reinterpret_cast<IsA>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
  Child binChild = reinterpret_cast<Child>(dlsym(RTLD_DEFAULT, "gtk_bin_get_child"));
};

const Atk& TheAtk() {
  static const Atk atk;
  return atk;
}

void* AccessibleOfWidget(void* widget) {
  const Atk& atk = TheAtk();
  return widget && atk.getAccessible ? atk.getAccessible(widget) : nullptr;
}

// The widget that takes the keyboard focus, whose name a screen reader
// speaks: for a list or a tree the view inside its scrolled window.
void* FocusWidget(wxWindow* window) {
  if (auto* view = dynamic_cast<wxDataViewCtrl*>(window)) return view->GtkGetTreeView();
  return window->GetConnectWidget();
}

void* AccessibleOf(wxWindow* window) {
  if (!window) return nullptr;
  return AccessibleOfWidget(window->GetHandle());
}

}  // namespace

namespace a11y {

void SetAccessibleName(wxWindow* window, const std::string& name) {
  if (!window || !TheAtk().setName) return;
  void* outer = AccessibleOf(window);
  void* inner = AccessibleOfWidget(FocusWidget(window));
  for (void* accessible : {outer, inner})
    if (accessible) TheAtk().setName(accessible, name.c_str());
}

void SetAccessibleNameThrough(wxWindow* window, const std::string& name) {
  SetAccessibleName(window, name);
  const Atk& atk = TheAtk();
  if (!window || !atk.binType || !atk.isA || !atk.binChild || !atk.getAccessible || !atk.setName) return;
  // A control in a scrolled window (a tree, a web view) is the window's one
  // child: the screen reader lands on it.
  void* widget = window->GetHandle();
  if (!widget || !atk.isA(widget, atk.binType())) return;
  if (void* child = atk.binChild(widget))
    if (void* accessible = atk.getAccessible(child)) atk.setName(accessible, name.c_str());
}

std::string AccessibleName(wxWindow* window) {
  if (!window) return "";
  void* accessible = AccessibleOfWidget(FocusWidget(window));
  if (!accessible) accessible = AccessibleOf(window);
  if (!accessible || !TheAtk().getName) return "";
  const char* name = TheAtk().getName(accessible);
  return name ? name : "";
}

}  // namespace a11y
