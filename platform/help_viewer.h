#pragma once
// The help window: shows a help file of the player (one HTML document, read
// as UTF-8 whatever its file name says) in a web view. A screen reader finds
// a document of the given name there with the keyboard focus in it, and
// reads it line by line (the page carries a caret, moved by the arrows, that
// starts at the page's first heading) and as a whole. One window for the process, made at the first request and
// raised by the next ones; Tab and Shift+Tab go through the page's links and
// never leave the window; Esc or the close box closes it. GUI thread only.
#include <string>

namespace help_viewer {

// Shows the file in the help window, its document named `name` for a
// screen reader. A file that cannot be read shows nothing and returns false.
bool ShowHelpFile(const std::string& path, const std::string& name = "");
// The file the open help window shows; "" when no help window is open.
std::string ShownFile();
// Closes the help window when one is open.
void CloseHelp();

}  // namespace help_viewer
