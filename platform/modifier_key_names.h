#pragma once
// The names the desktop gives the Ctrl, Alt and Shift keys in the user's
// language ("Strg", "Alt", "Umschalt" under a German desktop), as GTK writes
// them in keyboard shortcuts. Needs the GUI toolkit started. GUI thread.
#include <string>

enum class ModifierKey { kCtrl, kAlt, kShift };

// The raw name; "" when the desktop gives none.
std::string DesktopModifierKeyName(ModifierKey key);
