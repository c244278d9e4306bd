#pragma once
// Where the main window's controls stand, from the client size, the sizes
// the controls need at the desktop's text size and the three settings that
// hide or dock them. No toolkit: the window applies it (LayoutControls).
//
// The button bar runs along the top in slots of S + 5 from x = 5: the first
// group of eleven slots on row 1, the second group after it on row 1 when
// 24 * S + 130 fits the width, else on row 2. Below it a row of captions,
// under each caption its control (the docked tree in the left third, the
// page), and at the bottom the current-text field under its caption; margins
// of 5. Heights come from what the captions' text and the controls need, so
// that a larger text size gives taller captions, never cut ones; the buttons
// are made smaller (down to their pictures) where the bar has no room for
// them.
#include <array>

struct LayoutRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const LayoutRect&) const = default;
};

struct MainLayoutInput {
  int clientWidth = 0, clientHeight = 0;
  int buttonSide = 0;      // the side of a square button as its template gives it
  int smallestButton = 0;  // the side below which a button's picture is cut
  int fieldHeight = 0;     // the current-text field's height
  int captionHeight = 0;   // the height the captions' text needs (at least 13 is taken)
  bool hideButtons = false, hideCurrentText = false, treeShown = false;
};

struct MainLayout {
  int buttonSide = 0;  // S
  int buttonRows = 0;  // 0 when hidden, 1 or 2
  // The button slots: group g (0 or 1), slot k (0 to 10) at [g * 11 + k].
  std::array<LayoutRect, 22> slots{};
  LayoutRect treeCaption, tree, viewCaption, view, fieldCaption, field;
  LayoutRect player;  // the hidden player control's place
};

MainLayout ComputeMainLayout(const MainLayoutInput& in);
