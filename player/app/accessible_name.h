#pragma once
// The name a screen reader reads for a control. Check boxes, radio buttons and
// buttons with text are named by their label; a text field or a button with
// only a bitmap needs its name given. GUI thread only.
#include <string>

class wxWindow;

namespace a11y {

// Gives the control that accessible name (nothing when the accessibility
// layer is not there).
void SetAccessibleName(wxWindow* window, const std::string& name);
// The same for a control the toolkit puts into a scrolled window (a tree,
// a web view): the window and the control inside it get the name.
void SetAccessibleNameThrough(wxWindow* window, const std::string& name);
// The control's accessible name as a screen reader gets it ("" when none).
std::string AccessibleName(wxWindow* window);

}  // namespace a11y
