#pragma once
// CHotKeyCtrl: the key-capture field of the key assignment dialog, behaving
// as the desktop's hot-key field does on the system the key profiles come
// from: pressing a combination shows its label in the field, Backspace
// empties it, Tab and Shift+Tab leave it, Enter and Esc go to the dialog
// (OK and Cancel). The key is kept as a Windows virtual-key code with the
// profile's flags 1 Shift, 2 Ctrl, 4 Alt and 8 for an extended key (the
// arrows and the block above them, Num /, the Windows keys), by the key
// table of platform/virtual_keys in reverse.
//
// A text field underneath, so a screen reader reads its name and the label
// it shows, and calls it a field that takes input; each key taken becomes the
// field's accessible description too, which a screen reader speaks at once.
// The field never takes text: the dialog hands it every key press while it
// has the focus (its char hook), before the toolkit takes Alt+letter for a
// mnemonic, and any other change gives way to the label.
// GUI thread only.
#include <wx/textctrl.h>

class wxKeyEvent;

class CHotKeyCtrl : public wxTextCtrl {
 public:
  CHotKeyCtrl(wxWindow* parent, wxWindowID id);

  // The key shown: vk 0 and flags 0 when the field is empty.
  void SetHotKey(int vk, int flags);
  void GetHotKey(int& vk, int& flags) const;

  // A key press while the field has the focus: true when the field took it
  // (the caller then ends the key's way), false for the keys that belong to
  // the dialog (Tab, Enter, Esc) and for a modifier alone.
  bool HandleKey(const wxKeyEvent& event);

  // The profile's flags of a key press (1 Shift, 2 Ctrl, 4 Alt, 8 extended).
  static int FlagsOfKeyEvent(const wxKeyEvent& event);

 private:
  void ShowLabel();
  int m_vk = 0;
  int m_flags = 0;
};
