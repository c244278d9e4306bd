#pragma once
// The multimedia command strings the player sends to play a book's title clip
// synchronously, on GStreamer:
//
//   mci::SendCommandString("close myAlias");
//   mci::SendCommandString("open \"/books/x/a.mp3\" type MPEGVideo Alias myAlias");
//   mci::SendCommandString("play myAlias from 0 to 2500 wait");
//
// Commands: open <file> [type <t>] [alias <name>]; play <name> [from <ms>]
// [to <ms>] [wait]; stop <name>; close <name>. Words are case-insensitive; a
// file with blanks is written in double quotes; times are milliseconds. An
// open device stays open (stopped where it ended) until it is closed.
//
// "play ... wait" blocks the calling thread until the range has played, as
// the caller expects; it returns early when the audio fails or stops moving
// for a few seconds, so a broken file or sink cannot hang the program.
// The audio goes where the media player's goes (KEL_ORVANE_AUDIO_SINK, else
// the system's default sink). GUI thread only.
#include <string>

namespace mci {

enum Result : int {
  kOk = 0,
  kUnknownCommand = 1,
  kUnknownDevice = 2,
  kBadArgument = 3,
  kCannotOpen = 4,
  kAliasInUse = 5,
  kPlaybackFailed = 6,
};

// Carries out one command string; kOk when it was done.
int SendCommandString(const std::string& command);

}  // namespace mci
