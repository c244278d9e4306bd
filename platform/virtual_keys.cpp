#include "platform/virtual_keys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <glib.h>
#include <wx/defs.h>
#include <wx/utils.h>

#include <cctype>

namespace {

// Keys without a character: virtual key, wx key code, name.
struct NamedKey {
  int vk;
  int wx_code;
  unsigned int keysym;
  const char* name;  // when the desktop has no name for the key
};

constexpr NamedKey kNamedKeys[] = {
    {0x08, WXK_BACK, XK_BackSpace, "Backspace"},
    {0x09, WXK_TAB, XK_Tab, "Tab"},
    {0x0C, WXK_CLEAR, XK_Clear, "Clear"},
    {0x0D, WXK_RETURN, XK_Return, "Enter"},
    {0x13, WXK_PAUSE, XK_Pause, "Pause"},
    {0x14, WXK_CAPITAL, XK_Caps_Lock, "Caps Lock"},
    {0x1B, WXK_ESCAPE, XK_Escape, "Esc"},
    {0x20, WXK_SPACE, XK_space, "Space"},
    {0x21, WXK_PAGEUP, XK_Prior, "Page Up"},
    {0x22, WXK_PAGEDOWN, XK_Next, "Page Down"},
    {0x23, WXK_END, XK_End, "End"},
    {0x24, WXK_HOME, XK_Home, "Home"},
    {0x25, WXK_LEFT, XK_Left, "Left"},
    {0x26, WXK_UP, XK_Up, "Up"},
    {0x27, WXK_RIGHT, XK_Right, "Right"},
    {0x28, WXK_DOWN, XK_Down, "Down"},
    {0x2C, WXK_SNAPSHOT, XK_Print, "Print"},
    {0x2D, WXK_INSERT, XK_Insert, "Insert"},
    {0x2E, WXK_DELETE, XK_Delete, "Delete"},
    {0x2F, WXK_HELP, XK_Help, "Help"},
    {0x5B, WXK_WINDOWS_LEFT, XK_Super_L, "Super"},
    {0x5C, WXK_WINDOWS_RIGHT, XK_Super_R, "Super"},
    {0x5D, WXK_WINDOWS_MENU, XK_Menu, "Menu"},
    {0x6A, WXK_NUMPAD_MULTIPLY, XK_KP_Multiply, "Num *"},
    {0x6B, WXK_NUMPAD_ADD, XK_KP_Add, "Num +"},
    {0x6C, WXK_NUMPAD_SEPARATOR, XK_KP_Separator, "Num Separator"},
    {0x6D, WXK_NUMPAD_SUBTRACT, XK_KP_Subtract, "Num -"},
    {0x6E, WXK_NUMPAD_DECIMAL, XK_KP_Decimal, "Num ,"},
    {0x6F, WXK_NUMPAD_DIVIDE, XK_KP_Divide, "Num /"},
    {0x90, WXK_NUMLOCK, XK_Num_Lock, "Num Lock"},
    {0x91, WXK_SCROLL, XK_Scroll_Lock, "Scroll Lock"},
};

// The punctuation keys: where they sit on the keyboard (X key code of the
// key in that place), so that the layout says what they carry.
struct PlacedKey {
  int vk;
  int x_keycode;
};

constexpr PlacedKey kPlacedKeys[] = {
    {0xBA, 47}, {0xBB, 21}, {0xBC, 59}, {0xBD, 20}, {0xBE, 60}, {0xBF, 61},
    {0xC0, 49}, {0xDB, 34}, {0xDC, 51}, {0xDD, 35}, {0xDE, 48}, {0xE2, 94},
};

// The desktop's name of a key ("Space", "Leertaste"), as GTK writes it in
// shortcuts; "" when there is none. GTK is already in the process (the
// toolkit runs on it), so its label function is looked up there.
std::string DesktopKeyName(unsigned int keysym) {
  using LabelFunction = char* (*)(unsigned int key, unsigned int modifiers);
  static const auto label = reinterpret_cast<LabelFunction>(dlsym(RTLD_DEFAULT, "gtk_accelerator_get_label"));
  if (!label) return "";
  char* text = label(keysym, 0);
  if (!text) return "";
  std::string name = text;
  g_free(text);
  return name;
}

Display* XDisplay() {
  const wxDisplayInfo info = wxGetDisplayInfo();
  return info.type == wxDisplayX11 ? static_cast<Display*>(info.dpy) : nullptr;
}

// The character the layout puts on the X key, unshifted; 0 when none.
unsigned long LayoutCharOfKeycode(int keycode) {
  Display* display = XDisplay();
  if (!display || keycode <= 0) return 0;
  const KeySym sym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(keycode), 0, 0);
  if (sym >= 0x20 && sym <= 0xFF) return sym;                       // Latin-1 keysyms are the character
  if ((sym & 0xFF000000UL) == 0x01000000UL) return sym & 0xFFFFFF;  // Unicode keysyms
  return 0;
}

std::string Utf8(unsigned long c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

int PlacedKeycode(int vk) {
  for (const PlacedKey& key : kPlacedKeys) {
    if (key.vk == vk) return key.x_keycode;
  }
  return 0;
}

bool IsLetterOrDigit(int vk) { return (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'); }

}  // namespace

int WxKeyCodeOfVirtualKey(int vk) {
  if (IsLetterOrDigit(vk)) return vk;  // wx reports letters in upper case, as the virtual keys are
  if (vk >= 0x60 && vk <= 0x69) return WXK_NUMPAD0 + (vk - 0x60);
  if (vk >= 0x70 && vk <= 0x87) return WXK_F1 + (vk - 0x70);
  for (const NamedKey& key : kNamedKeys) {
    if (key.vk == vk) return key.wx_code;
  }
  // Punctuation: the character of the key in that place, when the layout
  // has a plain one there (wx reports those keys by their character).
  const unsigned long c = LayoutCharOfKeycode(PlacedKeycode(vk));
  if (c > 0x20 && c < 0x7F) return std::toupper(static_cast<int>(c));
  return 0;
}

int VirtualKeyOfWxKeyCode(int wx_key_code) {
  if (wx_key_code >= 'a' && wx_key_code <= 'z') wx_key_code -= 'a' - 'A';
  if (IsLetterOrDigit(wx_key_code)) return wx_key_code;
  if (wx_key_code >= WXK_NUMPAD0 && wx_key_code <= WXK_NUMPAD9) return 0x60 + (wx_key_code - WXK_NUMPAD0);
  if (wx_key_code >= WXK_F1 && wx_key_code <= WXK_F24) return 0x70 + (wx_key_code - WXK_F1);
  for (const NamedKey& key : kNamedKeys) {
    if (key.wx_code == wx_key_code) return key.vk;
  }
  for (const PlacedKey& key : kPlacedKeys) {
    if (WxKeyCodeOfVirtualKey(key.vk) == wx_key_code) return key.vk;
  }
  return 0;
}

std::string LayoutKeyName(int vk) {
  if (vk >= 0x60 && vk <= 0x69) return "Num " + std::to_string(vk - 0x60);
  if (vk >= 0x70 && vk <= 0x87) return "F" + std::to_string(vk - 0x6F);
  for (const NamedKey& key : kNamedKeys) {
    if (key.vk != vk) continue;
    const std::string name = DesktopKeyName(key.keysym);
    return name.empty() ? key.name : name;
  }
  int keycode = PlacedKeycode(vk);
  if (keycode == 0 && IsLetterOrDigit(vk)) {
    // The key that carries this letter or digit in the current layout.
    Display* display = XDisplay();
    const KeySym sym = vk >= 'A' ? XK_a + (vk - 'A') : XK_0 + (vk - '0');
    if (display) keycode = XKeysymToKeycode(display, sym);
    if (keycode == 0) return std::string(1, static_cast<char>(std::tolower(vk)));
  }
  const unsigned long c = LayoutCharOfKeycode(keycode);
  return c ? Utf8(c) : "";
}
