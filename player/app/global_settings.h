#pragma once
// The player's global settings: process-wide values that only the global
// settings dialog changes; read from and written to the settings file with
// the reading options. GUI thread only.
//
// The temporary extraction folder for zipped books belongs here too; it is
// ::ZipTempFolder (player/book/folders.h), so that the book engine can read it.
#include <string>

// The control that gets the focus once a book has been opened (StartFocus).
// Any other stored value acts as kStartFocusTextView.
inline constexpr int kStartFocusTextView = 0;
inline constexpr int kStartFocusCurrentText = 1;
inline constexpr int kStartFocusButtons = 2;
inline constexpr int kStartFocusHeadingTree = 3;

// The integers are yes/no values, but for StartFocus.
struct GlobalSettingsValues {
  int OpenCdBookAtStart = 1;     // look for a book on a removable drive at start
  int SoundOnHeadingChange = 1;  // "Level" + n + ".wav" when the heading changes
  int HideButtons = 0;           // hide the button bar
  int HideCurrentTextLine = 0;   // hide the current-text field
  int SoundOnSubLevels = 1;      // "ExpandableBranche.wav" for a heading with sub-headings
  int StartFocus = kStartFocusHeadingTree;
  int AlwaysShowTree = 1;  // the heading tree is docked in the main window
  int TreeShown = 1;       // AlwaysShowTree as it was at start: whether the tree is docked in this run
  int CheckUpdatesAtStart = 0;
};

extern GlobalSettingsValues GlobalSettings;

// The folder last reported by the folder browser of the settings dialog.
extern std::string BrowsedTempFolder;

// A StartFocus that names a control the settings hide becomes the text view.
void ApplyFocusFixUps(GlobalSettingsValues& settings);
