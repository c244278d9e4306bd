/*
 * Carries out the three interruption forms over an InterruptiblePlayer, reading the play state
 * again before any Play so a reader's own change wins.
 */
#include "player/app/interruption.h"

DialogInterruption::DialogInterruption(InterruptiblePlayer& player, bool autoPlay, PauseWhen when)
    : m_player(player) {
  const int state = m_player.PlayState();
  // With kNotEnded an already paused player is paused too, so with autoPlay the guard plays it
  // afterwards.
  const bool pause =
      when == PauseWhen::kPlaying ? state == COcx1_player::kPlaying : state != COcx1_player::kMediaEnded;
  if (!pause) return;
  m_player.Pause();
  m_paused = true;
  m_resumeWanted = autoPlay;
}

void DialogInterruption::Resume() {
  // Forget sets m_done as well, so after it neither Resume nor the destructor plays.
  if (m_done) return;
  m_done = true;
  if (m_resumeWanted && m_player.PlayState() == COcx1_player::kPaused) m_player.Play();
}

void PauseForPanel(InterruptiblePlayer& player, bool autoPlay, bool& resumePending) {
  if (player.PlayState() == COcx1_player::kMediaEnded) return;
  player.Pause();
  if (autoPlay) resumePending = true;
}

void ResumeAfterPanel(InterruptiblePlayer& player, bool& resumePending) {
  if (resumePending && player.PlayState() == COcx1_player::kPaused) player.Play();
  resumePending = false;
}

void OnMenuInterruption(InterruptiblePlayer& player, bool autoPlay, bool& resumePending, bool menuClosed) {
  const int state = player.PlayState();
  if (state == COcx1_player::kPlaying || state == COcx1_player::kScanReverse) {
    player.Pause();
    if (autoPlay) resumePending = true;
    return;
  }
  // A menu opening on a paused or stopped player changes nothing; the close then plays on a
  // pending resume.
  if (!menuClosed) return;
  if (resumePending && state == COcx1_player::kPaused) player.Play();
  resumePending = false;
}
