#pragma once
// The interruption rule: whatever takes the reader away from listening (a
// dialog, a message box, the popup panel, a menu) pauses playback first, unless
// the medium has ended, and afterwards resumes it only when automatic playback
// was on at the pause and the player is still paused (so a reader who started
// or stopped playback meanwhile keeps what they chose).
//
// Three forms, one for each kind of interruption:
//
//   Dialog form (modal dialogs and message boxes), a guard on the stack:
//
//     {
//       DialogInterruption interruption(PlayerTransport(), AutoPlay);
//       dialog.ShowModal();
//     }  // resumes here (or earlier by interruption.Resume())
//
//   Panel form (the popup panel's openers and its close):
//
//     PauseForPanel(PlayerTransport(), AutoPlay, ResumePending);   // before showing
//     ResumeAfterPanel(PlayerTransport(), ResumePending);          // when it closes
//
//   (the main window wraps the second as CFennick2Dlg::ResumePlayback()).
//
//   Menu form (every menu open and close of the main window):
//
//     OnMenuInterruption(PlayerTransport(), AutoPlay, ResumePending, /*menuClosed=*/false);  // opened
//     OnMenuInterruption(PlayerTransport(), AutoPlay, ResumePending, /*menuClosed=*/true);   // closed
//
// ResumePending is the main window's flag shared by the panel and menu forms;
// the dialog form keeps its own note. The main window hands out its player as
// a PlayerTransport (CFennick2Dlg::PlayerTransport()); tests pass a fake.
// No wx here. GUI thread only.
#include "platform/media_player.h"

// What the rule needs of a player: its play state (COcx1_player's values) and
// pause and play.
class InterruptiblePlayer {
 public:
  virtual ~InterruptiblePlayer() = default;
  virtual int PlayState() const = 0;
  virtual void Pause() = 0;
  virtual void Play() = 0;
};

// The hosted media player as an InterruptiblePlayer; lives no longer than it.
class MediaPlayerInterruptible : public InterruptiblePlayer {
 public:
  explicit MediaPlayerInterruptible(COcx1_player& player) : m_player(player) {}
  int PlayState() const override { return m_player.get_playState(); }
  void Pause() override {
    if (auto* controls = m_player.get_controls()) controls->pause();
  }
  void Play() override {
    if (auto* controls = m_player.get_controls()) controls->play();
  }

 private:
  COcx1_player& m_player;
};

// The dialog form. Constructing it pauses when the medium has not ended and
// notes AutoPlay; Resume() (or the destructor, once) plays again when the
// player is paused and AutoPlay was set at the pause.
class DialogInterruption {
 public:
  // Which play states make the pause: any but an ended medium, or (the colour
  // dialogs) only a playing player.
  enum class PauseWhen { kNotEnded, kPlaying };

  DialogInterruption(InterruptiblePlayer& player, bool autoPlay, PauseWhen when = PauseWhen::kNotEnded);
  ~DialogInterruption() { Resume(); }
  DialogInterruption(const DialogInterruption&) = delete;
  DialogInterruption& operator=(const DialogInterruption&) = delete;

  // The after step; runs once, later calls do nothing.
  void Resume();
  // No after step at all (the window is going): nothing is resumed.
  void Forget() { m_done = true; }
  // Whether the before step paused the player.
  bool Paused() const { return m_paused; }

 private:
  InterruptiblePlayer& m_player;
  bool m_resumeWanted = false;  // the local flag: AutoPlay at the pause
  bool m_paused = false;
  bool m_done = false;
};

// The panel form, before the panel shows: pauses unless the medium has ended,
// and then sets resumePending when autoPlay is on (an ended medium leaves
// resumePending as it was).
void PauseForPanel(InterruptiblePlayer& player, bool autoPlay, bool& resumePending);
// The panel form, when the panel closes: plays when the player is paused and
// resumePending is set; clears resumePending in every case.
void ResumeAfterPanel(InterruptiblePlayer& player, bool& resumePending);

// The menu form, on every menu open and close: a playing (or scanning
// backward) player is paused, resumePending set when autoPlay is on;
// otherwise, when the menu has closed, a paused player plays when
// resumePending is set, and resumePending is cleared.
void OnMenuInterruption(InterruptiblePlayer& player, bool autoPlay, bool& resumePending, bool menuClosed);
