#pragma once
// The arithmetic of the transport commands, apart from the window: the speed
// steps, the positions of the panel's sliders and the colour text of the
// marks. No wx here.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace transport {

// One step of the speed commands from the player's rate: up by 0.2 while the
// rate is at most 1.9, down by 0.2 while it is at least 0.8; nullopt when the
// rate stays. From 1.0 the steps reach 2.0 upward and 0.6 downward; a rate of
// 1.9 (from the speed slider) goes up to 2.1.
std::optional<double> RateUp(double rate);
std::optional<double> RateDown(double rate);

// The rates the player is set to: the speed slider's 0.1 to 2.0, and 2.1
// from the slider's 1.9 and a step up.
inline constexpr double kSlowestRate = 0.1;
inline constexpr double kFastestRate = 2.1;
// A rate read from the settings file, held within those; 0 (no rate: the
// normal speed) for 0, a rate below it or no number.
double StoredRate(double rate);

// One step of the volume commands: plus or minus 10. The player holds its
// volume within 0 to 100, so the steps stop at the ends.
inline constexpr int kVolumeStep = 10;

// Winding: a thousandth of the audio file's length, forward or backward from
// position; nullopt when that would not move (a file of unknown length).
std::optional<double> WoundPosition(double position, double duration, bool forward);

// The panel's sliders have their top at 0: the volume slider runs 0 (volume
// 100) to 10 (silence), the speed slider 0 (rate 2.0) to 19 (rate 0.1); a
// rate beyond either end gives that end (0 or 20).
int VolumeSliderPosition(int volume);
int SpeedSliderPosition(double rate);

// The time a place is kept at (the exit's save, a bookmark) and resumed
// from: a position inside the phrase's clip stays; anything else (the
// player stopped, its file ended or another file, a stored time from
// outside the clip) becomes the clip's begin, so that the phrase is heard
// from its start and not the file from 0 s.
double TimeInClip(double position, double clipBegin, double clipEnd, bool playerHoldsClip);

// A colour whose lowest byte is red, the next green and the next blue, as
// "#rrggbb" with lower-case hex digits into buffer (8 characters are enough);
// false when the buffer is too small for the text and its end.
bool ColorToHtml(uint32_t color, char* buffer, size_t size);

}  // namespace transport
