// The playback loop: a selected ParList row becomes the sound of its phrase,
// its page in PageList and its text in the text view; timer 2 moves the
// reading position on when a clip has been heard, timer 1 marks the phrase.
#include "player/app/main_window.h"

void CFennick2Dlg::KillPlaybackTimers() {
  m_highlightTimer.Stop();
  m_watchTimer.Stop();
}
