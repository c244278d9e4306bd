#include "player/app/hot_key_control.h"

#include <wx/event.h>

#include "platform/virtual_keys.h"
#include "player/app/accessible_name.h"
#include "player/app/key_profile.h"

namespace {

bool IsModifierKey(int code) {
  return code == WXK_SHIFT || code == WXK_CONTROL || code == WXK_ALT || code == WXK_RAW_CONTROL ||
         code == WXK_WINDOWS_LEFT || code == WXK_WINDOWS_RIGHT;
}

// The keys the system reports as extended: the arrows and the six keys above
// them (not their twins on the number block), Num /, the Windows keys.
bool IsExtendedKey(int code) {
  switch (code) {
    case WXK_LEFT:
    case WXK_RIGHT:
    case WXK_UP:
    case WXK_DOWN:
    case WXK_HOME:
    case WXK_END:
    case WXK_PAGEUP:
    case WXK_PAGEDOWN:
    case WXK_INSERT:
    case WXK_DELETE:
    case WXK_NUMPAD_DIVIDE:
    case WXK_WINDOWS_MENU:
      return true;
    default:
      return false;
  }
}

// The number block's navigation keys are the same virtual keys as the
// block above the arrows, without the extended flag.
int MainBlockKey(int code) {
  switch (code) {
    case WXK_NUMPAD_LEFT:
      return WXK_LEFT;
    case WXK_NUMPAD_RIGHT:
      return WXK_RIGHT;
    case WXK_NUMPAD_UP:
      return WXK_UP;
    case WXK_NUMPAD_DOWN:
      return WXK_DOWN;
    case WXK_NUMPAD_HOME:
      return WXK_HOME;
    case WXK_NUMPAD_END:
      return WXK_END;
    case WXK_NUMPAD_PAGEUP:
      return WXK_PAGEUP;
    case WXK_NUMPAD_PAGEDOWN:
      return WXK_PAGEDOWN;
    case WXK_NUMPAD_INSERT:
      return WXK_INSERT;
    case WXK_NUMPAD_DELETE:
      return WXK_DELETE;
    case WXK_NUMPAD_SPACE:
      return WXK_SPACE;
    default:
      return code;
  }
}

}  // namespace

CHotKeyCtrl::CHotKeyCtrl(wxWindow* parent, wxWindowID id)
    : wxTextCtrl(parent, id, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY) {
  // The field takes keys, never text: whatever else changes it (a paste
  // with the mouse, an input method) gives way to the key's label again.
  Bind(wxEVT_TEXT, [this](wxCommandEvent&) { ShowLabel(); });
  // A screen reader calls a field that cannot be edited "read only", so the
  // field is editable while it has the focus. It becomes so only once it
  // has it: an editable field selects its text as it takes the focus, and a
  // screen reader then speaks the selection instead of the field.
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
    event.Skip();
    SetEditable(true);
  });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
    event.Skip();
    SetEditable(false);
  });
  // A screen reader speaks a new description of the focused control at
  // once: each key taken is told so (the first one given is never told).
  a11y::SetAccessibleDescription(this, " ");
}

void CHotKeyCtrl::SetHotKey(int vk, int flags) {
  m_vk = vk;
  m_flags = flags;
  ShowLabel();
}

void CHotKeyCtrl::GetHotKey(int& vk, int& flags) const {
  vk = m_vk;
  flags = m_flags;
}

int CHotKeyCtrl::FlagsOfKeyEvent(const wxKeyEvent& event) {
  int flags = 0;
  if (event.ShiftDown()) flags |= kProfileShift;
  if (event.ControlDown()) flags |= kProfileCtrl;
  if (event.AltDown()) flags |= kProfileAlt;
  if (IsExtendedKey(event.GetKeyCode())) flags |= kProfileExtended;
  return flags;
}

bool CHotKeyCtrl::HandleKey(const wxKeyEvent& event) {
  const int code = event.GetKeyCode();
  const bool plain = !event.HasAnyModifiers();
  if (code == WXK_TAB && (plain || event.GetModifiers() == wxMOD_SHIFT)) return false;
  if ((code == WXK_RETURN || code == WXK_NUMPAD_ENTER || code == WXK_ESCAPE) && plain) return false;
  if (IsModifierKey(code)) return false;
  if (code == WXK_BACK && plain) {
    // (A screen reader speaks the key going as it is deleted.)
    SetHotKey(0, 0);
    return true;
  }
  const int vk = VirtualKeyOfWxKeyCode(MainBlockKey(code));
  if (vk == 0) return true;  // a key the profiles cannot hold: nothing changes
  SetHotKey(vk, FlagsOfKeyEvent(event));
  a11y::SetAccessibleDescription(this, GetValue().utf8_string());
  return true;
}

void CHotKeyCtrl::ShowLabel() {
  const std::string label = m_vk == 0 && (m_flags & 7) == 0 ? "" : KeyLabel(m_vk, m_flags & 7);
  const wxString text = wxString::FromUTF8(label);
  if (GetValue() != text) ChangeValue(text);
}
