#include "platform/media_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/gui_audio_fixtures.h"
#include "support/temp_folder.h"
#include "support/wx_test_env.h"

namespace {

using audio_fixtures::Capture;
using audio_fixtures::kCaptureRate;
using audio_fixtures::MakeAudio;

// A player whose events are recorded, playing into a capture file.
struct RecordingPlayer {
  COcx1_player player;
  std::vector<int> states;
  int errors = 0;
  Capture capture;

  RecordingPlayer(const TempFolder& folder, bool sync) : capture(folder.Path() + "capture.raw") {
    EnsureWx();
    player.SetAudioSink(capture.Sink(sync));
    player.SetPlayStateChangeHandler([this](int state) { states.push_back(state); });
    player.SetErrorHandler([this] { ++errors; });
  }
  // Plays from the current position to the end of the file; false on time-out.
  bool PlayToEnd(int timeout_ms = 10000) {
    states.clear();
    player.get_controls()->play();
    return PumpUntil([this] { return !states.empty() && states.back() == COcx1_player::kStopped; },
                     timeout_ms);
  }
  std::vector<int16_t> Captured() const { return capture.Samples(); }
};

TEST(MediaPlayer, PlaysWavFromStartToEnd) {
  TempFolder folder;
  const std::string wav = MakeAudio(folder, "tone.wav", "1 sine 440");
  RecordingPlayer rec(folder, false);
  rec.player.put_URL(wav);
  EXPECT_EQ(rec.player.get_openState(), COcx1_player::kMediaOpening);
  ASSERT_TRUE(rec.PlayToEnd());
  EXPECT_EQ(rec.states, (std::vector<int>{3, 8, 1}));
  EXPECT_EQ(rec.player.get_openState(), COcx1_player::kMediaOpen);
  const auto samples = rec.Captured();
  EXPECT_NEAR(samples.size() / double(kCaptureRate), 1.0, 0.02);
}

}  // namespace
