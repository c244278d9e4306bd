#pragma once
// The key codes of the key profiles: Windows virtual-key codes (the file
// format keeps them), mapped to wx key codes for matching key presses and to
// the names the keyboard layout gives the keys, for the labels in the menus.
// GUI thread only (the names are read from the X display).
#include <string>

// Modifier flags as the key profiles store them.
inline constexpr int kProfileShift = 1;
inline constexpr int kProfileCtrl = 2;
inline constexpr int kProfileAlt = 4;
inline constexpr int kProfileExtended = 8;  // stored by the key dialog, means nothing here

// The wx key code a press of the virtual key delivers; 0 when no key
// delivers one (so no entry with it can ever match a key press).
int WxKeyCodeOfVirtualKey(int vk);
// The virtual-key code of a wx key code; 0 when there is none.
int VirtualKeyOfWxKeyCode(int wx_key_code);
// The name the keyboard layout gives the key of the virtual key, as it
// stands (letters come as the layout's character, e.g. "o"; named keys such
// as "Space", "F4", "Page Up"); "" when the layout has none (virtual key 0).
std::string LayoutKeyName(int vk);
