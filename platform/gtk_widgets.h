#pragma once
// What the toolkit does not tell of its GTK widgets: where the keyboard focus
// is when it sits in a widget the toolkit does not know (the web view's inner
// parts). GUI thread only.
#include <functional>
#include <string>

class wxMenuBar;
class wxWindow;

// Whether the keyboard focus of the top-level window `top` is in `window` or
// in any widget inside it.
bool NativeFocusWithin(wxWindow* top, wxWindow* window);

// Opens the menu at index of the bar (-1: the first one that can be opened),
// as its mnemonic opens it: the menu drops down with the keyboard in it, its
// first item selected when firstSelected (a mnemonic), else none (F10, where
// Down then selects the first). False when there is no such menu.
bool OpenMenuOfBar(wxMenuBar* bar, int index, bool firstSelected);

// Sees every request of the window manager to close the top-level window
// `top` (WM_DELETE_WINDOW: its close box, Alt+F4 on a desktop) for as long
// as it lives, also while a modal dialog runs, when the toolkit drops such a
// request without a word. onRequest runs once, at the first request, on
// the GUI thread before the toolkit handles it. `top` must be shown. One
// watch at a time; GUI thread only; nothing may call the toolkit's yield
// while it lives (it takes the watch's place).
class CloseRequestWatch {
 public:
  CloseRequestWatch(wxWindow* top, std::function<void()> onRequest);
  ~CloseRequestWatch();
  CloseRequestWatch(const CloseRequestWatch&) = delete;
  CloseRequestWatch& operator=(const CloseRequestWatch&) = delete;

  struct Impl;

 private:
  Impl* m_impl;
};

// Lets the key presses queued for the display reach their windows now, and
// nothing else (other events wait for the event loop): for a window about
// to go that must not lose what was typed at it while the GUI thread was busy.
void TakeInQueuedKeys();

// Brings `top` to the front with the keyboard focus and sends that to the
// display at once, so that keys typed during a blocking step that follows
// are queued for it (a closed dialog would otherwise leave the focus on
// nothing where no window manager gives it back).
void RaiseWithFocusNow(wxWindow* top);
