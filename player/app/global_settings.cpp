/*
 * Holds the process-wide settings and the browsed folder, and moves a start focus aimed at a
 * hidden control to the text view.
 */
#include "player/app/global_settings.h"

GlobalSettingsValues GlobalSettings;
std::string BrowsedTempFolder;

void ApplyFocusFixUps(GlobalSettingsValues& settings) {
  // Example: HideButtons 1 with StartFocus 2 gives 0.
  if (settings.HideButtons && settings.StartFocus == kStartFocusButtons)
    settings.StartFocus = kStartFocusTextView;
  if (!settings.AlwaysShowTree && settings.StartFocus == kStartFocusHeadingTree)
    settings.StartFocus = kStartFocusTextView;
  if (settings.HideCurrentTextLine && settings.StartFocus == kStartFocusCurrentText)
    settings.StartFocus = kStartFocusTextView;
}
