#pragma once
// What the toolkit does not tell of its GTK widgets: where the keyboard focus
// is when it sits in a widget the toolkit does not know (the web view's inner
// parts). GUI thread only.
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
