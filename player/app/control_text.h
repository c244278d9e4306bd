#pragma once
// Book text on its way into a control. A book may hold a line of any length
// (a heading of fifty megabytes), and a native control copies its text at
// every redraw and cursor move: what a control shows of one book text is
// cut to a length no real heading or entry reaches.
#include <cstddef>
#include <string_view>

inline constexpr size_t kControlTextMaxChars = 2000;

// The leading part of UTF-8 text that holds at most maxChars characters,
// cut between characters (a byte that starts no character counts as one).
std::string_view ControlTextPrefix(std::string_view utf8, size_t maxChars = kControlTextMaxChars);
