#pragma once
// What the toolkit does not tell of its GTK widgets: the name a screen reader
// reads for a control (its AT-SPI name; GTK gives a button without a text
// label no name of its own, only the tooltip as its description), and where
// the keyboard focus is when it sits in a widget the toolkit does not know (the
// web view's inner parts). GUI thread only.
#include <string>

class wxWindow;

// Sets the accessible name of the window's widget; false when the desktop's
// accessibility layer is not there (the name then stays as it was).
bool SetAccessibleName(wxWindow* window, const std::string& name);
// The accessible name set for the window's widget ("" when none).
std::string GetAccessibleName(wxWindow* window);

// Whether the keyboard focus of the top-level window `top` is in `window` or
// in any widget inside it.
bool NativeFocusWithin(wxWindow* top, wxWindow* window);
