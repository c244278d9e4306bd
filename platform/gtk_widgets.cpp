#include "platform/gtk_widgets.h"

#include <dlfcn.h>
#include <glib.h>
#include <wx/menu.h>
#include <wx/window.h>

namespace {

// GTK is in the process already (the toolkit runs on it); its
// functions are looked up there rather than tying the build to their headers.
struct GtkFunctions {
  using GetFocus = void* (*)(void* gtkWindow);
  using IsAncestor = int (*)(void* widget, void* ancestor);
  using Children = void* (*)(void* container);
  using WidgetTest = int (*)(void* widget);
  using MnemonicActivate = int (*)(void* widget, int groupCycling);
  GetFocus getFocus = nullptr;
  IsAncestor isAncestor = nullptr;
  Children children = nullptr;
  WidgetTest isSensitive = nullptr;
  WidgetTest isVisible = nullptr;
  MnemonicActivate mnemonicActivate = nullptr;
  GetFocus submenu = nullptr;
  using Deselect = void (*)(void* menuShell);
  Deselect deselect = nullptr;

  GtkFunctions() {
    getFocus = reinterpret_cast<GetFocus>(dlsym(RTLD_DEFAULT, "gtk_window_get_focus"));
    isAncestor = reinterpret_cast<IsAncestor>(dlsym(RTLD_DEFAULT, "gtk_widget_is_ancestor"));
    children = reinterpret_cast<Children>(dlsym(RTLD_DEFAULT, "gtk_container_get_children"));
    isSensitive = reinterpret_cast<WidgetTest>(dlsym(RTLD_DEFAULT, "gtk_widget_is_sensitive"));
    isVisible = reinterpret_cast<WidgetTest>(dlsym(RTLD_DEFAULT, "gtk_widget_get_visible"));
    mnemonicActivate =
        reinterpret_cast<MnemonicActivate>(dlsym(RTLD_DEFAULT, "gtk_widget_mnemonic_activate"));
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

bool OpenMenuOfBar(wxMenuBar* bar, int index, bool firstSelected) {
  const GtkFunctions& gtk = Gtk();
  if (!bar || !bar->GetHandle() || !gtk.children || !gtk.isSensitive || !gtk.isVisible ||
      !gtk.mnemonicActivate)
    return false;
  // The bar's items are its menus, in their order.
  GList* items = static_cast<GList*>(gtk.children(bar->GetHandle()));
  void* target = nullptr;
  int i = 0;
  for (GList* item = items; item; item = item->next, ++i) {
    const bool usable = gtk.isSensitive(item->data) && gtk.isVisible(item->data);
    if ((index < 0 && usable) || (i == index && usable)) {
      target = item->data;
      break;
    }
    if (i == index) break;
  }
  g_list_free(items);
  // What the item's mnemonic does: drop its menu down, keyboard in it.
  if (!target || !gtk.mnemonicActivate(target, 0)) return false;
  if (!firstSelected && gtk.submenu && gtk.deselect)
    if (void* menu = gtk.submenu(target)) gtk.deselect(menu);
  return true;
}
