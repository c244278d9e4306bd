#pragma once
// The help window: shows a help file of the player (one HTML document, read
// as UTF-8 whatever its file name says) in a web view, which screen readers
// read like any page. One window for the process, made at the first request
// and raised by the next ones; Esc or the close box closes it. GUI thread only.
#include <string>

namespace help_viewer {

// Shows the file in the help window. A file that cannot be read shows
// nothing and returns false.
bool ShowHelpFile(const std::string& path);
// The file the open help window shows; "" when no help window is open.
std::string ShownFile();
// Closes the help window when one is open.
void CloseHelp();

}  // namespace help_viewer
