// The reader's direct control of the audio: pause and continue, stop, mute,
// winding, speed and volume; the reading options behind the menu's check
// marks; the style and colour of the marks; the play and mute buttons and the
// panel's sliders that follow the player; and the interruption rule on this
// window's player.
#include <wx/bmpbuttn.h>
#include <wx/colour.h>
#include <wx/menu.h>
#include <wx/slider.h>

#include <cstdlib>
#include <string>

#include "platform/prompts.h"
#include "player/app/control_ids.h"
#include "player/app/main_window.h"
#include "player/app/popup_panel.h"
#include "player/app/transport_steps.h"

namespace {

// The two bitmaps (normal, focus) of a button.
void SetButtonBitmaps(wxBitmapButton* button, int normal, int focus) {
  if (!button) return;
  button->SetBitmap(CFennick2Dlg::LoadButtonBitmap(normal));
  button->SetBitmapFocus(CFennick2Dlg::LoadButtonBitmap(focus));
}

void SetSlider(CChild* panel, int id, int value) {
  if (!panel) return;
  if (auto* slider = wxDynamicCast(panel->FindWindow(id), wxSlider)) slider->SetValue(value);
}

}  // namespace

void CFennick2Dlg::BindTransportEvents() {
  // The player lives in this window and goes with it: its events can come
  // only while the window's controls exist.
  MediaPlayer.SetPlayStateChangeHandler([this](int state) { OnPlayStateChange(state); });
  MediaPlayer.SetErrorHandler([this] { OnPlayerError(); });
}

// Also run at start-up: without a settings file the volume the book plays at
// is the player's own, read back here, not the window's initial 0.
void CFennick2Dlg::SyncPlayerControls() {
  wxBitmapButton* mute = Button(kIdButtonMute);
  // 1. The muted look first; 4. replaced when the player is not muted.
  SetButtonBitmaps(mute, 161, 160);
  // 2. What the player holds. The rate is read but not taken: PlaybackRate
  // stays what the reader chose.
  if (COcx1_player::IWMPSettings* settings = MediaPlayer.get_settings()) {
    const bool muted = settings->get_mute();
    PlaybackVolume = settings->get_volume();
    const double rate = settings->get_rate();
    // 3.
    SetSlider(Panel, kIdPanelVolumeSlider, transport::VolumeSliderPosition(PlaybackVolume));
    SetSlider(Panel, kIdPanelSpeedSlider, transport::SpeedSliderPosition(rate));
    // 4.
    if (!muted) SetButtonBitmaps(mute, 159, 158);
  }
  // 5.
  if (mute) mute->Refresh();
}

void CFennick2Dlg::OnPlayStateChange(int newState) {
  // Playing again ends the reader's stop; the event may come after a stop
  // made since, so the player's own state decides.
  if (newState == COcx1_player::kPlaying && MediaPlayer.get_playState() == COcx1_player::kPlaying)
    m_readerStopped = false;
  wxBitmapButton* play = Button(kIdButtonPlay);
  if (newState == COcx1_player::kPlaying)
    SetButtonBitmaps(play, 163, 162);  // the pause symbol
  else
    SetButtonBitmaps(play, 165, 164);  // the play symbol
  if (play) play->Refresh();
}

void CFennick2Dlg::OnPlayerError() {
  // Nothing is shown: the reader hears that nothing plays, and the next
  // phrase or heading loads its file anew.
  if (COcx1_player::IWMPError* error = MediaPlayer.get_error())
    if (error->get_errorCount() > 0) error->clearErrorQueue();
}

// ---------------------------------------------------------------------------
// Pause, stop, mute, winding.

void CFennick2Dlg::TogglePause() {
  // The reader's own play or pause is what they chose: a resume still
  // pending from a panel or a menu must not undo it later.
  ResumePending = false;
  const int state = MediaPlayer.get_playState();
  if (COcx1_player::IWMPControls* controls = MediaPlayer.get_controls()) {
    switch (state) {
      case COcx1_player::kPlaying:
        controls->pause();
        break;
      case COcx1_player::kStopped:
        PlayOn();
        break;
      case COcx1_player::kPaused:
      case COcx1_player::kMediaEnded:
      case COcx1_player::kScanReverse:
      case COcx1_player::kScanForward:
        controls->play();
        break;
      default:  // buffering, waiting: nothing to do yet
        break;
    }
  }
  SyncPlayerControls();
}

void CFennick2Dlg::StopPlayback() {
  if (COcx1_player::IWMPControls* controls = MediaPlayer.get_controls()) controls->stop();
  // The reader's stop is not the end of the heading: timer 2, which takes a
  // stopped player for that end and goes on with the next heading, rests
  // until playback continues.
  m_watchTimer.Stop();
  m_readerStopped = BookOpen;
  SyncPlayerControls();
}

void CFennick2Dlg::ContinueAfterStop() {
  // The stop went back to the file's start: the phrase at the reading
  // position starts again, sought to its clip, and timer 2 with it.
  m_readerStopped = false;
  const int mark = ParList.GetSelectionMark();
  if (mark >= 0 && mark < ParList.GetItemCount()) {
    ForceSeek = true;
    ParList.SetItemState(mark, 0, kRowStateMask);
    SelectParRow(mark);
  }
  if (COcx1_player::IWMPControls* controls = MediaPlayer.get_controls()) controls->play();
}

void CFennick2Dlg::PlayOn() {
  if (m_readerStopped && BookOpen && MediaPlayer.get_playState() == COcx1_player::kStopped) {
    ContinueAfterStop();
    return;
  }
  if (COcx1_player::IWMPControls* controls = MediaPlayer.get_controls()) controls->play();
}

double CFennick2Dlg::ReadingTime() {
  const int mark = ParList.GetSelectionMark();
  const std::string audio = ParList.GetItemText(mark, par_col::kAudio);
  const int state = MediaPlayer.get_playState();
  // A stopped player stands at 0 s, an ended one past the clip: neither is
  // in the phrase.
  const bool holdsClip = !audio.empty() &&
                         (state == COcx1_player::kPlaying || state == COcx1_player::kPaused) &&
                         MediaPlayer.get_URL() == BookFolder + audio;
  double position = 0.0;
  if (COcx1_player::IWMPControls* controls = MediaPlayer.get_controls())
    position = controls->get_currentPosition();
  return transport::TimeInClip(position, std::atof(ParList.GetItemText(mark, par_col::kBegin).c_str()),
                               std::atof(ParList.GetItemText(mark, par_col::kEnd).c_str()), holdsClip);
}

double CFennick2Dlg::TimeForRow(int row, double stored) {
  // A phrase without audio has no clip to hold the time to.
  if (ParList.GetItemText(row, par_col::kAudio).empty()) return stored;
  return transport::TimeInClip(stored, std::atof(ParList.GetItemText(row, par_col::kBegin).c_str()),
                               std::atof(ParList.GetItemText(row, par_col::kEnd).c_str()), true);
}

void CFennick2Dlg::ToggleMute() {
  if (COcx1_player::IWMPSettings* settings = MediaPlayer.get_settings())
    settings->put_mute(!settings->get_mute());
  SyncPlayerControls();
}

void CFennick2Dlg::Wind(bool forward) {
  if (MediaPlayer.get_playState() == COcx1_player::kMediaEnded) return;
  COcx1_player::IWMPControls* controls = MediaPlayer.get_controls();
  if (!controls) return;
  COcx1_player::IWMPMedia* media = MediaPlayer.get_currentMedia();
  const double duration = media ? media->get_duration() : 0.0;
  // The reading position stays: timer 2 moves it on once the clip's end is passed.
  if (const auto wound = transport::WoundPosition(controls->get_currentPosition(), duration, forward))
    controls->put_currentPosition(*wound);
}

void CFennick2Dlg::FastForward() { Wind(true); }
void CFennick2Dlg::Rewind() { Wind(false); }

// ---------------------------------------------------------------------------
// Speed and volume.

void CFennick2Dlg::IncreaseRate() {
  if (COcx1_player::IWMPSettings* settings = MediaPlayer.get_settings()) {
    PlaybackRate = settings->get_rate();
    if (const auto rate = transport::RateUp(PlaybackRate)) {
      PlaybackRate = *rate;
      settings->put_rate(PlaybackRate);
    }
  }
  SyncPlayerControls();
}

void CFennick2Dlg::DecreaseRate() {
  if (COcx1_player::IWMPSettings* settings = MediaPlayer.get_settings()) {
    PlaybackRate = settings->get_rate();
    if (const auto rate = transport::RateDown(PlaybackRate)) {
      PlaybackRate = *rate;
      settings->put_rate(PlaybackRate);
    }
  }
  SyncPlayerControls();
}

void CFennick2Dlg::NormalRate() {
  SetPlayerRate(1.0);
  SyncPlayerControls();
}

void CFennick2Dlg::IncreaseVolume() { StepVolume(transport::kVolumeStep); }
void CFennick2Dlg::DecreaseVolume() { StepVolume(-transport::kVolumeStep); }

void CFennick2Dlg::StepVolume(int step) {
  if (COcx1_player::IWMPSettings* settings = MediaPlayer.get_settings()) {
    PlaybackVolume = settings->get_volume();
    // The player holds the volume within 0 to 100.
    settings->put_volume(PlaybackVolume + step);
  }
  SyncPlayerControls();
}

void CFennick2Dlg::NormalVolume() {
  PlaybackVolume = 50;
  SetPlayerVolume(PlaybackVolume);
  SyncPlayerControls();
}

void CFennick2Dlg::SetPlayerVolume(int volume) {
  if (COcx1_player::IWMPSettings* settings = MediaPlayer.get_settings()) settings->put_volume(volume);
}

void CFennick2Dlg::SetPlayerRate(double rate) {
  PlaybackRate = rate;
  if (COcx1_player::IWMPSettings* settings = MediaPlayer.get_settings()) settings->put_rate(rate);
}

// ---------------------------------------------------------------------------
// The reading options: the menu item's check mark decides the direction (the
// playback loop may clear AutoPlay and leave its mark).

bool CFennick2Dlg::ToggleCheckedOption(int id, bool& option) {
  wxMenuBar* menu = GetMenuBar();
  wxMenuItem* item = menu ? menu->FindItem(id) : nullptr;
  if (!item) return option;
  const bool on = !item->IsChecked();
  item->Check(on);
  option = on;
  menu->Refresh();
  return on;
}

void CFennick2Dlg::ToggleAutoPlay() { ToggleCheckedOption(kCmdAutoPlay, AutoPlay); }
void CFennick2Dlg::ToggleSkipFootnotes() { ToggleCheckedOption(kCmdSkipFootnotes, SkipFootnotes); }
void CFennick2Dlg::ToggleSkipSidebars() { ToggleCheckedOption(kCmdSkipSidebars, SkipSidebars); }
void CFennick2Dlg::ToggleSkipProdnotes() { ToggleCheckedOption(kCmdSkipProdnotes, SkipProdnotes); }
void CFennick2Dlg::ToggleSkipPageNumbers() { ToggleCheckedOption(kCmdSkipPageNumbers, SkipPageNumbers); }

// ---------------------------------------------------------------------------
// The style of the marks: one of four, the mark on its menu item. The new
// style shows from the next phrase on.

void CFennick2Dlg::SetHighlightStyle(int id) {
  HighlightStyle = {};
  HighlightStyle.background = id == kCmdHighlightBackground;
  HighlightStyle.italic = id == kCmdHighlightItalic;
  HighlightStyle.bold = id == kCmdHighlightBold;
  HighlightStyle.fontColor = id == kCmdHighlightColour;
  if (wxMenuBar* menu = GetMenuBar()) {
    for (int item : {kCmdHighlightBackground, kCmdHighlightItalic, kCmdHighlightBold, kCmdHighlightColour})
      if (wxMenuItem* entry = menu->FindItem(item); entry && entry->IsCheckable()) entry->Check(item == id);
  }
}

void CFennick2Dlg::HighlightItalic() {
  SetHighlightStyle(kCmdHighlightItalic);
  if (wxMenuBar* menu = GetMenuBar()) menu->Refresh();
}

void CFennick2Dlg::HighlightBold() {
  SetHighlightStyle(kCmdHighlightBold);
  if (wxMenuBar* menu = GetMenuBar()) menu->Refresh();
}

void CFennick2Dlg::HighlightBackground() { ChooseHighlightColour(kCmdHighlightBackground, 0x0080FF); }
void CFennick2Dlg::HighlightFontColor() { ChooseHighlightColour(kCmdHighlightColour, 0xFFFFFF); }

void CFennick2Dlg::ChooseHighlightColour(int id, uint32_t initial) {
  // 1. Only a playing player pauses for the colour dialog.
  DialogInterruption interruption(Interruptible(), AutoPlay, DialogInterruption::PauseWhen::kPlaying);
  // 2. The dialog starts from its own colour, whatever the marks have now.
  wxColour colour(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF);
  // 3.
  if (prompts::ChooseColour(nullptr, colour)) {
    char text[8];
    const uint32_t chosen = colour.Red() | (colour.Green() << 8) | (colour.Blue() << 16);
    if (transport::ColorToHtml(chosen, text, sizeof text)) {
      SetHighlightStyle(id);
      HighlightColor = text;
    }
  }
  // 4.
  interruption.Resume();
  if (wxMenuBar* menu = GetMenuBar()) menu->Refresh();
}

// --- the interruption rule on this window's player ---

void CFennick2Dlg::PausePlaybackForPanel() { PauseForPanel(m_interruptible, AutoPlay, ResumePending); }

void CFennick2Dlg::ResumePlayback() {
  ResumeAfterPanel(m_interruptible, ResumePending);
  // The panel's sliders change the volume and the speed.
  KeepChangedSettings();
}

void CFennick2Dlg::MenuInterruption(bool menuClosed) {
  OnMenuInterruption(m_interruptible, AutoPlay, ResumePending, menuClosed);
}
