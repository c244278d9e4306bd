#pragma once
// How the reader listens: volume, speed, the structures skipped, automatic
// playback and how the current phrase is marked. Held by the main window,
// changed by its menu commands, kept in the settings file.
#include <string>

// The marks of the current phrase and of search hits; the menu sets exactly
// one, the settings file may hold any mix.
struct HighlightStyleFlags {
  bool background = false;  // menu item 32844
  bool italic = false;      // 32847
  bool bold = false;        // 32846
  bool fontColor = false;   // 32848
};

struct ReadingOptions {
  int PlaybackVolume = 0;        // 0 to 100, normal 50
  double PlaybackRate = 0.0;     // normal 1.0; 0.0 (nothing stored yet) plays at normal speed
  bool SkipFootnotes = false;    // skip phrases of class "footnote"
  bool SkipSidebars = false;     // "sidebar"
  bool SkipProdnotes = false;    // "prodnote"
  bool SkipPageNumbers = false;  // "pagenumber"
  bool AutoPlay = true;          // go on with the next heading at the end of one
  HighlightStyleFlags HighlightStyle{true, false, false, false};
  std::string HighlightColor = "#ff8000";  // "#rrggbb", lower case
};
