#pragma once
// What the GStreamer users of the platform layer share: starting GStreamer,
// the audio sink every sound goes to, and file paths as the book names them.
// GStreamer types are only named here, never used: the .cpp files that call
// these include <gst/gst.h> themselves.
#include <string>

typedef struct _GstElement GstElement;

namespace gst_audio {

// Starts GStreamer once; false (with a line on stderr) when it cannot start.
bool EnsureGstreamer();

// A new, floating audio sink: the description in KEL_ORVANE_AUDIO_SINK when
// that is set and description is "", else description; nullptr for the
// system's default sink (also when a description does not parse, after a line
// on stderr). A description may be a whole chain ("audioconvert ! ... ! filesink
// location=..."); it becomes one bin.
GstElement* MakeAudioSink(const std::string& description);


// The length in seconds of an MPEG audio file (MP3, MP2) reckoned from its
// size and the bit rate of its first frame, for files that GStreamer can
// time only once they have played a while (no length header); 0 when the
// file does not start with two MPEG audio frames (after an ID3v2 tag).
double EstimateMpegAudioSeconds(const std::string& path);

// "file://" URI of an absolute or relative path; "" when it cannot be made.
std::string FileUri(const std::string& path);

}  // namespace gst_audio
