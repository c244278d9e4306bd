#pragma once
// The name a screen reader reads for a control. Check boxes, radio buttons and
// buttons with text are named by their label; a text field or a button with
// only a bitmap needs its name given. GUI thread only.
#include <initializer_list>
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

// A screen reader announces a window that becomes active once it shows,
// and a window with no window manager becomes active only when it takes the
// focus: each time the window shows, the focus (where the window put it, else
// on `control`) is given after it shows.
void FocusOnceShown(wxWindow* window, wxWindow* control);

// Gives the control that accessible description; a screen reader speaks a
// changed description of the focused control at once.
void SetAccessibleDescription(wxWindow* window, const std::string& description);

// What a screen reader says for the value of a slider: text(position), with
// the slider's position at the moment it asks, in place of the bare
// position (a volume, a rate, where the positions count the other way).
void SetAccessibleValueText(wxWindow* slider, std::string (*text)(int position));
// The text a screen reader is given for the slider's value ("" when none).
std::string AccessibleValueText(wxWindow* slider);

// Ties a caption to the controls it stands for (the box around a group of
// radio buttons): each is labelled by it, so that a screen reader speaks the
// caption on entering the group.
void SetLabelledBy(wxWindow* caption, std::initializer_list<wxWindow*> controls);

}  // namespace a11y
