#pragma once
// Play times for the information commands: the time texts of the NCC and
// the heading table read as seconds, and seconds in words, so that a screen
// reader speaks them as a sentence. No toolkit.
#include <string>
#include <string_view>

// Seconds of "hours:minutes:seconds.fraction". Each field is read from its
// own characters alone: leading blanks skipped, then decimal digits up to the
// first other character, 0 without digits. The fraction's digits are
// thousandths, however many there are ("0:00:07.5" is 7.005 s). Fields that
// are missing count 0 (so "5" is five hours). An empty text is 0.
double ParseTotalTime(std::string_view text);

// The words a spoken duration is made of, in the reader's language.
struct SpokenTimeWords {
  std::string oneHour, hours;      // "eine Stunde", "Stunden"
  std::string oneMinute, minutes;  // "eine Minute", "Minuten"
  std::string oneSecond, seconds;  // "eine Sekunde", "Sekunden"
  std::string andWord;             // "und"
};

// "<h>, <m> und <s>": whole seconds (values below 1, negative ones too, are
// 0) split into hours, minutes and seconds; 1 takes the singular words, every
// other number "%i <plural>" (0 too).
std::string FormatSpokenDuration(double seconds, const SpokenTimeWords& words);
