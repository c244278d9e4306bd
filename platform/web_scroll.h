#pragma once
// The keys that scroll a page shown in a web view, as a browser scrolls it:
// the arrows by a line, Page Up and Page Down (and Space where it scrolls) by
// most of a screen, Home and End to either end. The web views here get the
// keys from their window's key hook, which hands them on as a script.
#include <string>

// The script that scrolls the shown page for the key (a wx key code), ""
// when the key scrolls nothing. withSpace: Space pages down (Shift+Space up).
std::string ScrollScriptForKey(int keyCode, bool shift, bool ctrl, bool withSpace);
