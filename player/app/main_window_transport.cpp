// The transport's shared step: the mute button and the reading options
// follow what the player holds.
#include <wx/bmpbuttn.h>

#include "player/app/control_ids.h"
#include "player/app/main_window.h"

// Also run at start-up: without a settings file the volume the book plays at
// is the player's own, read back here, not the window's initial 0.
void CFennick2Dlg::SyncPlayerControls() {
  wxBitmapButton* mute = Button(kIdButtonMute);
  // 1. The muted look first; 4. replaced when the player is not muted.
  if (mute) {
    mute->SetBitmap(LoadButtonBitmap(161));
    mute->SetBitmapFocus(LoadButtonBitmap(160));
  }
  // 2. What the player holds. The rate is read but not taken: PlaybackRate
  // stays what the reader chose.
  if (COcx1_player::IWMPSettings* settings = MediaPlayer.get_settings()) {
    const bool muted = settings->get_mute();
    PlaybackVolume = settings->get_volume();
    // 3. The panel's sliders come with the panel.
    if (!muted && mute) {
      mute->SetBitmap(LoadButtonBitmap(159));
      mute->SetBitmapFocus(LoadButtonBitmap(158));
    }
  }
  // 5.
  if (mute) mute->Refresh();
}

// --- the interruption rule on this window's player ---

void CFennick2Dlg::PausePlaybackForPanel() { PauseForPanel(m_interruptible, AutoPlay, ResumePending); }

void CFennick2Dlg::ResumePlayback() { ResumeAfterPanel(m_interruptible, ResumePending); }

void CFennick2Dlg::MenuInterruption(bool menuClosed) {
  OnMenuInterruption(m_interruptible, AutoPlay, ResumePending, menuClosed);
}
