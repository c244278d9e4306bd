#include "platform/gtk_widgets.h"

#include <dlfcn.h>
#include <glib.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/window.h>

#include <vector>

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
  using GetWindow = void* (*)(void* widget);
  using DisplayDefault = void* (*)();
  using DisplayFlush = void (*)(void* display);
  GetWindow getWindow = nullptr;
  DisplayDefault displayDefault = nullptr;
  DisplayFlush displayFlush = nullptr;

  template <typename F>
  static F Find(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
  }
  GtkFunctions() {
    getFocus = reinterpret_cast<GetFocus>(dlsym(RTLD_DEFAULT, "gtk_window_get_focus"));
    isAncestor = reinterpret_cast<IsAncestor>(dlsym(RTLD_DEFAULT, "gtk_widget_is_ancestor"));
    children = reinterpret_cast<Children>(dlsym(RTLD_DEFAULT, "gtk_container_get_children"));
    isSensitive = reinterpret_cast<WidgetTest>(dlsym(RTLD_DEFAULT, "gtk_widget_is_sensitive"));
    isVisible = reinterpret_cast<WidgetTest>(dlsym(RTLD_DEFAULT, "gtk_widget_get_visible"));
    mnemonicActivate =
        reinterpret_cast<MnemonicActivate>(dlsym(RTLD_DEFAULT, "gtk_widget_mnemonic_activate"));
    getWindow = Find<GetWindow>("gtk_widget_get_window");
    displayDefault = Find<DisplayDefault>("gdk_display_get_default");
    displayFlush = Find<DisplayFlush>("gdk_display_flush");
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

namespace {

// The head of every GdkEvent (GdkEventAny).
struct GdkEventHead {
  int type;
  void* window;
};
constexpr int kGdkDelete = 0;
constexpr int kGdkKeyPress = 8;
constexpr int kGdkKeyRelease = 9;

struct GdkEvents {
  using Handler = void (*)(void* event, void* data);
  using SetHandler = void (*)(Handler handler, void* data, void (*notify)(void*));
  using DoEvent = void (*)(void* event);
  using Copy = void* (*)(const void* event);
  using Pending = int (*)();
  using Iterate = int (*)(int blocking);
  SetHandler setHandler = GtkFunctions::Find<SetHandler>("gdk_event_handler_set");
  DoEvent mainDoEvent = GtkFunctions::Find<DoEvent>("gtk_main_do_event");
  Copy copy = GtkFunctions::Find<Copy>("gdk_event_copy");
  DoEvent put = GtkFunctions::Find<DoEvent>("gdk_event_put");
  DoEvent free = GtkFunctions::Find<DoEvent>("gdk_event_free");
  Pending pending = GtkFunctions::Find<Pending>("gtk_events_pending");
  Iterate iterate = GtkFunctions::Find<Iterate>("gtk_main_iteration_do");
  bool Ok() const { return setHandler && mainDoEvent && copy && put && free && pending && iterate; }
};

const GdkEvents& Events() {
  static const GdkEvents events;
  return events;
}

}  // namespace

struct CloseRequestWatch::Impl {
  void* gdkWindow = nullptr;
  std::function<void()> onRequest;
  bool asked = false;
  bool inputOnly = false;   // TakeInQueuedKeys runs: other events wait
  std::vector<void*> held;  // copies of the events that wait
  static Impl* current;

  // GUI thread: every event GDK hands to GTK while the watch lives. GTK
  // drops a close request for a window behind a modal dialog before anyone
  // hears of it; here it is seen first. The handler is the display's one
  // and only: the toolkit's yield (wxYield, wxEventLoop::YieldFor) puts
  // GTK's own back when it ends, and the requests that come after that
  // are lost. Nothing may yield that way while a watch lives (the web
  // views wait for their scripts without it, see web_script.h).
  static void OnEvent(void* event, void* data) {
    auto* self = static_cast<Impl*>(data);
    const auto* head = static_cast<const GdkEventHead*>(event);
    if (head->type == kGdkDelete && head->window == self->gdkWindow && self->onRequest && !self->asked) {
      self->asked = true;
      self->onRequest();
    }
    if (self->inputOnly && head->type != kGdkKeyPress && head->type != kGdkKeyRelease) {
      self->held.push_back(Events().copy(event));
      return;
    }
    Events().mainDoEvent(event);
  }
};

CloseRequestWatch::Impl* CloseRequestWatch::Impl::current = nullptr;

CloseRequestWatch::CloseRequestWatch(wxWindow* top, std::function<void()> onRequest) : m_impl(new Impl) {
  m_impl->onRequest = std::move(onRequest);
  const GtkFunctions& gtk = Gtk();
  if (!top || !top->GetHandle() || !gtk.getWindow || !Events().Ok() || Impl::current) return;
  m_impl->gdkWindow = gtk.getWindow(top->GetHandle());
  if (!m_impl->gdkWindow) return;
  Events().setHandler(&Impl::OnEvent, m_impl, nullptr);
  Impl::current = m_impl;
}

CloseRequestWatch::~CloseRequestWatch() {
  if (Impl::current == m_impl) {
    // GTK's own handler again (what GTK installs, through a plain call).
    Events().setHandler([](void* event, void*) { Events().mainDoEvent(event); }, nullptr, nullptr);
    Impl::current = nullptr;
  }
  delete m_impl;
}

void TakeInQueuedKeys() {
  CloseRequestWatch::Impl* watch = CloseRequestWatch::Impl::current;
  if (!watch) {
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_USER_INPUT);
    return;
  }
  const GdkEvents& gdk = Events();
  // Ours again, should anything have yielded since the watch began.
  gdk.setHandler(&CloseRequestWatch::Impl::OnEvent, watch, nullptr);
  watch->inputOnly = true;
  while (gdk.pending()) gdk.iterate(0);
  watch->inputOnly = false;
  for (void* event : watch->held) {
    gdk.put(event);
    gdk.free(event);
  }
  watch->held.clear();
}

void RaiseWithFocusNow(wxWindow* top) {
  if (!top) return;
  top->Raise();
  const GtkFunctions& gtk = Gtk();
  if (gtk.displayDefault && gtk.displayFlush)
    if (void* display = gtk.displayDefault()) gtk.displayFlush(display);
}
