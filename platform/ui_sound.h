#pragma once
// The sound prompts: short wave files that mark the player's own events.
// One GStreamer playbin of their own plays them, into the audio sink the
// media player uses too (gst_audio::MakeAudioSink: the GStreamer sink
// description in KEL_ORVANE_AUDIO_SINK when set, else the default sink).
// GUI thread only.
#include <string>

// Plays the prompt name: a file name, taken as it stands when such a file
// exists (a relative name against the current folder), else in
// ProgramFolder + "UISounds/". A name that is empty or has no "." plays
// nothing; a missing or unplayable file is skipped silently. With wait the
// call returns when the sound has ended; without, it returns at once and the
// sound plays on until it ends or the next prompt replaces it.
void PlayUISound(const std::string& name, bool wait);
