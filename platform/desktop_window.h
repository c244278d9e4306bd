#pragma once
// The player's own top-level window on the desktop the toolkit runs on (an X
// display or a Wayland compositor): which kind of desktop that is, and how
// the window is brought back when a second start of the player asks for it.
//
// On X11 the window knows when it is minimised (the window manager's state,
// or with none an unmap). A Wayland compositor tells a window neither that
// it is minimised nor lets it raise itself without an activation token; the
// one thing every compositor honours is a window mapped anew, which it shows
// on top. So there a window is taken to be minimised when neither it nor
// another window of the player (the popup panel) has the keyboard focus, and
// restoring maps it anew (keeping it maximised).
//
// GUI thread only; GTK is reached through the toolkit's own copy in the
// process, as in gtk_widgets.cpp.
#include <string>

class wxTopLevelWindow;

enum class DesktopKind { kX11, kWayland, kOther };

// The kind of display the toolkit runs on (GDK_BACKEND, WAYLAND_DISPLAY and
// DISPLAY decide it at start).
DesktopKind ToolkitDesktop();

// What BringBackWindow did.
enum class BringBackStep : unsigned { kLeft = 0, kRestored = 1, kRaised = 2 };

// A second start's request, with the rule for it: a minimised window is
// restored; otherwise a window that shows a modal dialog (which makes it
// disabled) is brought to the top with its dialogs above it; a window in
// normal use is left as it is. activationToken: the second start's token
// from its launcher (XDG_ACTIVATION_TOKEN or DESKTOP_STARTUP_ID), "" for
// none; it lets the desktop hand the focus over.
BringBackStep BringBackWindow(wxTopLevelWindow* top, const std::string& activationToken);

// The launcher's activation token of this process as it was started (the
// toolkit removes it from the environment once it has read it): the value
// of XDG_ACTIVATION_TOKEN, else of DESKTOP_STARTUP_ID, else "".
std::string StartActivationToken();
