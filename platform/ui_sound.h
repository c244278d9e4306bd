#pragma once
// The sound prompts: short wave files that mark the player's own events.
// One GStreamer playbin of their own plays them, into the audio sink the
// media player uses too (gst_audio::MakeAudioSink: the GStreamer sink
// description in KEL_ORVANE_AUDIO_SINK when set, else the default sink).
// GUI thread only; the ends of prompts played in turn are seen by a bus watch
// on GLib's default main context, which the GUI thread runs.
#include <functional>
#include <string>
#include <vector>

// Plays the prompt name: a file name, taken as it stands when such a file
// exists (a relative name against the current folder), else in
// ProgramFolder + "UISounds/". A name that is empty or has no "." plays
// nothing; a missing or unplayable file is skipped silently. With wait the
// call returns when the sound has ended; without, it returns at once and the
// sound plays on until it ends or the next prompt replaces it.
void PlayUISound(const std::string& name, bool wait);

// Plays the prompts one after the other, each to its end, without holding up
// the GUI thread (names as above; missing and unplayable ones are left out).
// Answers false when none of them plays; then done is never called.
// Otherwise done runs on the GUI thread, from the event loop, once the last
// has ended, or as soon as PlayUISound cuts them off: whatever is to follow
// the prompts follows them then. A later PlayUISoundsInTurn replaces them
// and their done is dropped; so does StopUISounds.
bool PlayUISoundsInTurn(const std::vector<std::string>& names, std::function<void()> done);

// Forgets the prompts played in turn that are still to come, with their
// done; the one playing ends by itself (what they belonged to is over).
void ForgetUISoundsInTurn();

// Stops the prompts and forgets those still to come with their done (a
// window that goes away).
void StopUISounds();
