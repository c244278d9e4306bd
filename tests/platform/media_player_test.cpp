#include "platform/media_player.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "support/gui_audio_fixtures.h"
#include "support/temp_folder.h"
#include "support/wx_test_env.h"

namespace {

using audio_fixtures::BestLag;
using audio_fixtures::Capture;
using audio_fixtures::kCaptureRate;
using audio_fixtures::MakeAudio;
using audio_fixtures::Rms;
using audio_fixtures::ZeroCrossingFrequency;

constexpr long kTenMs = kCaptureRate / 100;

// A second in the middle of MPEG audio frame k (1152 samples at 44.1 kHz):
// a seek that only reaches the nearest frame is 13 ms off there.
double MidFrame(int k) { return 1152.0 * (k + 0.5) / 44100.0; }

// A player whose events are recorded, playing into a capture file.
struct RecordingPlayer {
  COcx1_player player;
  std::vector<int> states;
  int errors = 0;
  Capture capture;
  const std::thread::id gui_thread = std::this_thread::get_id();

  RecordingPlayer(const TempFolder& folder, bool sync) : capture(folder.Path() + "capture.raw") {
    EnsureWx();
    player.SetAudioSink(capture.Sink(sync));
    player.SetPlayStateChangeHandler([this](int state) {
      states.push_back(state);
      EXPECT_EQ(std::this_thread::get_id(), gui_thread);
    });
    player.SetErrorHandler([this] {
      ++errors;
      EXPECT_EQ(std::this_thread::get_id(), gui_thread);
    });
  }
  COcx1_player::IWMPControls& controls() { return *player.get_controls(); }
  COcx1_player::IWMPSettings& settings() { return *player.get_settings(); }
  // Loads path, seeks to start (when not 0), plays to the end and returns
  // what was heard; empty on a time-out.
  std::vector<int16_t> PlayFile(const std::string& path, double start = 0.0) {
    capture.Clear();
    player.put_URL(path);
    if (start != 0.0) controls().put_currentPosition(start);
    if (!PlayToEnd()) return {};
    return capture.Samples();
  }
  // Plays from the current position to the end of the file; false on time-out.
  bool PlayToEnd(int timeout_ms = 15000) {
    states.clear();
    controls().play();
    return WaitForState(COcx1_player::kStopped, timeout_ms);
  }
  bool WaitForState(int state, int timeout_ms = 5000) {
    return PumpUntil([&] { return !states.empty() && states.back() == state; }, timeout_ms);
  }
};

double Seconds(size_t samples) { return samples / static_cast<double>(kCaptureRate); }

// Every format a DAISY 2.02 book may hold, made from the same source.
struct Format {
  const char* name;
  const char* lame_options;
};
const Format kFormats[] = {
    {"audio.wav", ""}, {"audio.mp3", "-b 64"}, {"audio.mp3", "-V 4"}, {"audio.mp2", ""}};

std::string Describe(const Format& format) { return std::string(format.name) + " " + format.lame_options; }

TEST(MediaPlayer, PlaysEveryBookFormatToTheEndAtItsPitch) {
  for (const Format& format : kFormats) {
    SCOPED_TRACE(Describe(format));
    TempFolder folder;
    const std::string path = MakeAudio(folder, format.name, "1.5 sine 440", format.lame_options);
    RecordingPlayer rec(folder, false);
    rec.player.put_URL(path);
    EXPECT_EQ(rec.player.get_openState(), COcx1_player::kMediaOpening);
    EXPECT_EQ(rec.player.get_playState(), COcx1_player::kStopped);
    ASSERT_TRUE(rec.PlayToEnd());
    EXPECT_EQ(rec.states, (std::vector<int>{3, 8, 1}));
    EXPECT_EQ(rec.player.get_openState(), COcx1_player::kMediaOpen);
    EXPECT_EQ(rec.errors, 0);
    // After the end the medium stays open, stopped at its start.
    EXPECT_DOUBLE_EQ(rec.controls().get_currentPosition(), 0.0);
    ASSERT_NE(rec.player.get_currentMedia(), nullptr);
    EXPECT_NEAR(rec.player.get_currentMedia()->get_duration(), 1.5, 0.06);
    const auto samples = rec.capture.Samples();
    EXPECT_NEAR(Seconds(samples.size()), 1.5, 0.06);
    EXPECT_NEAR(ZeroCrossingFrequency(samples, 0, samples.size()), 440.0, 440.0 * 0.02);
  }
}

// Where a seek lands is measured on the sound itself: the first 50 ms heard
// after it are looked up in the whole file played from 0.
TEST(MediaPlayer, SeekToAClipBeginLandsWithinTenMilliseconds) {
  for (const Format& format : kFormats) {
    SCOPED_TRACE(Describe(format));
    TempFolder folder;
    const std::string path = MakeAudio(folder, format.name, "4 whitenoise", format.lame_options);
    RecordingPlayer rec(folder, false);
    const auto reference = rec.PlayFile(path);
    ASSERT_GT(Seconds(reference.size()), 3.9);
    for (const double target : {MidFrame(19), MidFrame(47), MidFrame(105), MidFrame(134)}) {
      SCOPED_TRACE(target);
      rec.capture.Clear();
      rec.player.put_URL(path);
      rec.controls().put_currentPosition(target);
      // The target reads back at once, before the seek is made.
      EXPECT_NEAR(rec.controls().get_currentPosition(), target, 1e-3);
      ASSERT_TRUE(rec.PlayToEnd());
      const auto heard = rec.capture.Samples();
      double correlation = 0;
      const long lag = BestLag(heard, 0, kCaptureRate / 20, reference, std::lround(target * kCaptureRate),
                               5 * kTenMs, &correlation);
      EXPECT_GT(correlation, 0.8);
      EXPECT_LE(std::abs(lag), kTenMs);
      EXPECT_NEAR(Seconds(heard.size()), Seconds(reference.size()) - target, 0.01);
    }
  }
}

TEST(MediaPlayer, SeekWhilePlayingContinuesFromTheNewPosition) {
  for (const Format& format : {kFormats[0], kFormats[2]}) {
    SCOPED_TRACE(Describe(format));
    TempFolder folder;
    const std::string path = MakeAudio(folder, format.name, "3.5 whitenoise", format.lame_options);
    RecordingPlayer fast(folder, false);
    const auto reference = fast.PlayFile(path);
    TempFolder other;
    RecordingPlayer rec(other, true);
    rec.player.put_URL(path);
    rec.controls().play();
    ASSERT_TRUE(PumpUntil([&] { return rec.controls().get_currentPosition() > 0.3; }, 5000));
    const double target = MidFrame(95);
    rec.controls().put_currentPosition(target);
    // Never the old position, even while the seek is on its way.
    EXPECT_NEAR(rec.controls().get_currentPosition(), target, 0.02);
    ASSERT_TRUE(rec.WaitForState(COcx1_player::kStopped, 5000));
    EXPECT_EQ(rec.states, (std::vector<int>{3, 8, 1}));
    // What was heard is the file's start up to the seek, then the file from
    // the target: find the first sample that leaves the start behind.
    const auto heard = rec.capture.Samples();
    size_t split = 0;
    while (split < heard.size() && split < reference.size() && std::abs(heard[split] - reference[split]) < 64)
      ++split;
    ASSERT_GT(Seconds(split), 0.25);
    ASSERT_LT(Seconds(split), 1.5);
    double correlation = 0;
    const long lag = BestLag(heard, split, kCaptureRate / 20, reference, std::lround(target * kCaptureRate),
                             5 * kTenMs, &correlation);
    EXPECT_GT(correlation, 0.8);
    EXPECT_LE(std::abs(lag), kTenMs);
  }
}

// A hold (the sound prompts of a heading) outlives a new file: the start is
// shown at once, but nothing is heard and the position stays until it ends;
// then the file plays from where it was asked to, nothing of it lost.
TEST(MediaPlayer, AHeldStartIsHeardInFullOnceTheHoldEnds) {
  TempFolder folder;
  const std::string path = MakeAudio(folder, "audio.wav", "1.5 sine 440", "");
  RecordingPlayer rec(folder, false);
  rec.player.HoldSound(true);
  rec.player.put_URL(path);
  rec.controls().put_currentPosition(0.5);
  rec.controls().play();
  EXPECT_EQ(rec.player.get_playState(), COcx1_player::kPlaying);
  ASSERT_TRUE(PumpUntil([&] { return rec.player.get_openState() == COcx1_player::kMediaOpen; }, 5000));
  PumpFor(300);
  EXPECT_EQ(rec.player.get_playState(), COcx1_player::kPlaying);
  EXPECT_NEAR(rec.controls().get_currentPosition(), 0.5, 1e-3);
  EXPECT_TRUE(rec.capture.Samples().empty());
  rec.player.HoldSound(false);
  ASSERT_TRUE(rec.WaitForState(COcx1_player::kStopped, 10000)) << "awaited: the end of the file";
  EXPECT_EQ(rec.states, (std::vector<int>{3, 8, 1}));
  EXPECT_NEAR(Seconds(rec.capture.Samples().size()), 1.0, 0.02);

  // A hold pauses a sound that plays (in real time); its end lets it go on.
  TempFolder other;
  RecordingPlayer live(other, true);
  live.player.put_URL(path);
  live.controls().play();
  ASSERT_TRUE(PumpUntil([&] { return live.controls().get_currentPosition() > 0.1; }, 5000));
  live.player.HoldSound(true);
  const double held = live.controls().get_currentPosition();
  PumpFor(400);
  EXPECT_NEAR(live.controls().get_currentPosition(), held, 0.05);
  live.player.HoldSound(false);
  ASSERT_TRUE(live.WaitForState(COcx1_player::kStopped, 10000)) << "awaited: the end of the file";
  EXPECT_NEAR(Seconds(live.capture.Samples().size()), 1.5, 0.06);
}

TEST(MediaPlayer, DoubleRateKeepsThePitchAndHalvesTheTime) {
  for (const Format& format : {kFormats[0], kFormats[2], kFormats[3]}) {
    SCOPED_TRACE(Describe(format));
    TempFolder folder;
    const std::string path = MakeAudio(folder, format.name, "2 sine 440", format.lame_options);
    RecordingPlayer rec(folder, false);
    rec.settings().put_rate(2.0);
    const auto heard = rec.PlayFile(path);
    EXPECT_NEAR(Seconds(heard.size()), 1.0, 0.05);
    EXPECT_NEAR(ZeroCrossingFrequency(heard, kCaptureRate / 10, heard.size() - kCaptureRate / 10), 440.0,
                440.0 * 0.02);
    // Back to normal speed while open: the rest plays at its length.
    rec.capture.Clear();
    rec.player.put_URL(path);
    rec.controls().put_currentPosition(1.0);
    rec.settings().put_rate(1.0);
    ASSERT_TRUE(rec.PlayToEnd());
    EXPECT_NEAR(Seconds(rec.capture.Samples().size()), 1.0, 0.05);
  }
}

TEST(MediaPlayer, ATenthOfTheSpeedKeepsThePitchAndTakesTenTimesAsLong) {
  // The speed slider's bottom.
  TempFolder folder;
  const std::string path = MakeAudio(folder, "audio.wav", "1 sine 440");
  RecordingPlayer rec(folder, false);
  rec.settings().put_rate(0.1);
  const auto heard = rec.PlayFile(path);
  // Ten seconds, less what the tempo filter keeps back at the end of the
  // stream (about 50 ms of the file, stretched tenfold).
  EXPECT_GT(Seconds(heard.size()), 9.3);
  EXPECT_LT(Seconds(heard.size()), 10.05);
  EXPECT_NEAR(ZeroCrossingFrequency(heard, kCaptureRate / 10, heard.size() - kCaptureRate / 10), 440.0,
              440.0 * 0.02);
}

TEST(MediaPlayer, VolumeZeroAndMuteAreSilent) {
  TempFolder folder;
  const std::string path = MakeAudio(folder, "noise.mp3", "1 whitenoise", "-V 4");
  RecordingPlayer rec(folder, false);
  EXPECT_GT(Rms(rec.PlayFile(path), 0, 1u << 30), 1000.0);

  rec.settings().put_volume(0);
  const auto at_zero = rec.PlayFile(path);
  ASSERT_GT(at_zero.size(), 40000u);
  EXPECT_EQ(Rms(at_zero, 0, at_zero.size()), 0.0);

  rec.settings().put_volume(100);
  rec.settings().put_mute(true);
  EXPECT_TRUE(rec.settings().get_mute());
  const auto muted = rec.PlayFile(path);
  ASSERT_GT(muted.size(), 40000u);
  EXPECT_EQ(Rms(muted, 0, muted.size()), 0.0);
}

TEST(MediaPlayer, VolumeIsClampedAndAnImpossibleRateIgnored) {
  EnsureWx();
  COcx1_player player;
  auto& settings = *player.get_settings();
  EXPECT_EQ(settings.get_volume(), 50);
  EXPECT_DOUBLE_EQ(settings.get_rate(), 1.0);
  const struct {
    int put;
    int read;
  } volumes[] = {{60, 60}, {110, 100}, {-10, 0}, {0, 0}, {100, 100}};
  for (const auto& v : volumes) {
    settings.put_volume(v.put);
    EXPECT_EQ(settings.get_volume(), v.read) << v.put;
  }
  settings.put_rate(1.6);
  for (const double refused : {0.0, -1.0, std::nan(""), -HUGE_VAL}) settings.put_rate(refused);
  EXPECT_DOUBLE_EQ(settings.get_rate(), 1.6);
  // Beyond what the tempo element takes (a rate of 1e12 crashed it): held at the ends.
  settings.put_rate(1e12);
  EXPECT_DOUBLE_EQ(settings.get_rate(), 16.0);
  settings.put_rate(HUGE_VAL);
  EXPECT_DOUBLE_EQ(settings.get_rate(), 16.0);
  settings.put_rate(1e-9);
  EXPECT_DOUBLE_EQ(settings.get_rate(), 1.0 / 16);
}

// Values out of range are the player's to handle: a position before the
// file's start is its start, and a rate beyond the speed steps (1.9 + 0.2 by
// the speed slider and a step) plays as given.
TEST(MediaPlayer, APositionBeforeTheStartIsTheStartAndARateIsAppliedAsGiven) {
  TempFolder folder;
  const std::string path = MakeAudio(folder, "audio.wav", "3 sine 440");
  RecordingPlayer rec(folder, false);
  for (const bool open : {false, true}) {
    SCOPED_TRACE(open ? "once open" : "while opening");
    rec.capture.Clear();
    rec.player.put_URL(path);
    if (open) {
      ASSERT_TRUE(PumpUntil([&] { return rec.player.get_openState() == COcx1_player::kMediaOpen; }, 5000));
    }
    // A position that is no number (from a damaged bookmark) is the start too.
    rec.controls().put_currentPosition(std::nan(""));
    EXPECT_DOUBLE_EQ(rec.controls().get_currentPosition(), 0.0);
    rec.controls().put_currentPosition(-0.4);
    EXPECT_DOUBLE_EQ(rec.controls().get_currentPosition(), 0.0);
    ASSERT_TRUE(rec.PlayToEnd());
    EXPECT_NEAR(Seconds(rec.capture.Samples().size()), 3.0, 0.05);
  }
  rec.settings().put_rate(2.1);
  EXPECT_DOUBLE_EQ(rec.settings().get_rate(), 2.1);
  const auto heard = rec.PlayFile(path);
  EXPECT_NEAR(Seconds(heard.size()), 3.0 / 2.1, 0.05);
  EXPECT_NEAR(ZeroCrossingFrequency(heard, kCaptureRate / 10, heard.size() - kCaptureRate / 10), 440.0,
              440.0 * 0.02);
  // A rate far past any speed plays at the fastest the player takes (less
  // what the tempo filter keeps back at the end).
  rec.settings().put_rate(1e12);
  EXPECT_NEAR(Seconds(rec.PlayFile(path).size()), 3.0 / 16, 0.06);
}

TEST(MediaPlayer, RateAndVolumeSurviveANewFile) {
  TempFolder folder;
  const std::string first = MakeAudio(folder, "first.wav", "1 sine 440");
  const std::string second = MakeAudio(folder, "second.mp3", "2 sine 440 vol 0.5", "-V 4");
  RecordingPlayer rec(folder, false);
  const auto full = rec.PlayFile(second);
  const double full_rms = Rms(full, kCaptureRate / 10, full.size() - kCaptureRate / 10);

  rec.player.put_URL(first);
  rec.settings().put_rate(2.0);
  rec.settings().put_volume(25);
  ASSERT_FALSE(rec.PlayFile(first).empty());
  const auto heard = rec.PlayFile(second);
  EXPECT_DOUBLE_EQ(rec.settings().get_rate(), 2.0);
  EXPECT_EQ(rec.settings().get_volume(), 25);
  EXPECT_NEAR(Seconds(heard.size()), 1.0, 0.05);
  EXPECT_NEAR(Rms(heard, kCaptureRate / 10, heard.size() - kCaptureRate / 10) / full_rms, 0.5, 0.05);
}

TEST(MediaPlayer, EmptyUrlStopsAndCloses) {
  TempFolder folder;
  const std::string path = MakeAudio(folder, "long.wav", "5 sine 440");
  RecordingPlayer rec(folder, true);
  rec.player.put_URL(path);
  rec.controls().play();
  ASSERT_TRUE(PumpUntil([&] { return rec.controls().get_currentPosition() > 0.3; }, 5000));
  rec.player.put_URL("");
  EXPECT_EQ(rec.player.get_playState(), COcx1_player::kStopped);
  EXPECT_EQ(rec.player.get_openState(), COcx1_player::kOpenUndefined);
  EXPECT_EQ(rec.player.get_currentMedia(), nullptr);
  EXPECT_DOUBLE_EQ(rec.controls().get_currentPosition(), 0.0);
  const size_t at_close = rec.capture.Samples().size();
  PumpFor(400);
  EXPECT_EQ(rec.capture.Samples().size(), at_close);
  EXPECT_EQ(rec.states, (std::vector<int>{3, 1}));
  // Nothing to play now: the transport does nothing.
  rec.controls().play();
  rec.controls().put_currentPosition(2.0);
  EXPECT_EQ(rec.player.get_playState(), COcx1_player::kStopped);
  EXPECT_DOUBLE_EQ(rec.controls().get_currentPosition(), 0.0);
  EXPECT_EQ(rec.errors, 0);
}

// A file that plays when the next one is loaded is let go while the next
// starts: none of its sound is heard after that, none of its events arrives
// and the first-buffer probe reports the new file's first sound. The first
// file is close to its end each time, so its end would be on its way.
TEST(MediaPlayer, NothingOfTheLastFileComesAfterAChangeOfFile) {
  TempFolder folder;
  const std::string first = MakeAudio(folder, "first.wav", "1 sine 440");
  const std::string second = MakeAudio(folder, "second.mp3", "1.5 sine 880", "-b 64");
  RecordingPlayer rec(folder, true);
  std::mutex mutex;
  std::vector<double> probed;
  rec.player.SetFirstBufferProbe([&](double position) {
    std::lock_guard<std::mutex> lock(mutex);
    probed.push_back(position);
  });
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    rec.player.put_URL(first);
    rec.controls().play();
    ASSERT_TRUE(PumpUntil([&] { return rec.controls().get_currentPosition() > 0.7; }, 10000))
        << "awaited: the first file close to its end";
    rec.player.put_URL(second);
    rec.capture.Clear();
    rec.states.clear();
    {
      std::lock_guard<std::mutex> lock(mutex);
      probed.clear();
    }
    rec.controls().put_currentPosition(0.3);
    ASSERT_TRUE(rec.PlayToEnd()) << "awaited: the end of the second file";
    // Stopped by the change, then the second file from start to end.
    EXPECT_EQ(rec.states, (std::vector<int>{1, 3, 8, 1}));
    EXPECT_EQ(rec.errors, 0);
    const auto heard = rec.capture.Samples();
    EXPECT_NEAR(Seconds(heard.size()), 1.2, 0.03);
    EXPECT_NEAR(ZeroCrossingFrequency(heard, 0, kCaptureRate / 20), 880.0, 880.0 * 0.05);
    // The new file's prerolls at its start (before the seek, and after its
    // end) and its sound from the seek on; the first file stood at 0.7 s and more.
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_TRUE(
        std::any_of(probed.begin(), probed.end(), [](double at) { return std::abs(at - 0.3) < 0.03; }));
    for (const double position : probed)
      EXPECT_TRUE(position < 0.05 || std::abs(position - 0.3) < 0.03) << position;
  }
  rec.player.SetFirstBufferProbe(nullptr);
}

// The file played last may still be on its way out when the player goes (a
// window closed right after a change of file): that must end cleanly.
TEST(MediaPlayer, APlayerGoesCleanlyRightAfterAChangeOfFile) {
  TempFolder folder;
  const std::string first = MakeAudio(folder, "first.mp3", "3 sine 440", "-b 64");
  const std::string second = MakeAudio(folder, "second.wav", "3 sine 880");
  for (const bool shutDownFirst : {false, true}) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(std::string(shutDownFirst ? "shut down, then destroyed" : "destroyed") + ", round " +
                   std::to_string(round));
      auto rec = std::make_unique<RecordingPlayer>(folder, true);
      rec->player.put_URL(first);
      rec->controls().play();
      ASSERT_TRUE(PumpUntil([&] { return rec->controls().get_currentPosition() > 0.2; }, 10000))
          << "awaited: the first file playing";
      rec->player.put_URL(second);
      rec->controls().play();
      rec->player.put_URL(first);
      if (shutDownFirst) {
        rec->player.Shutdown();
        EXPECT_EQ(rec->player.get_playState(), COcx1_player::kStopped);
        rec->player.put_URL(second);  // does nothing any more
        EXPECT_EQ(rec->player.get_openState(), COcx1_player::kOpenUndefined);
      }
      rec.reset();
      PumpFor(50);
    }
  }
}

TEST(MediaPlayer, PlayStatesFollowTheTransportInOrder) {
  TempFolder folder;
  const std::string path = MakeAudio(folder, "tone.mp3", "1.5 sine 440", "-V 4");
  RecordingPlayer rec(folder, true);
  rec.player.put_URL(path);
  auto& controls = rec.controls();
  controls.pause();  // nothing plays: nothing to pause
  controls.play();
  // The state shows at once; the event comes from the event loop.
  EXPECT_EQ(rec.player.get_playState(), COcx1_player::kPlaying);
  EXPECT_TRUE(rec.states.empty());
  ASSERT_TRUE(PumpUntil([&] { return controls.get_currentPosition() > 0.4; }, 5000));
  controls.pause();
  EXPECT_EQ(rec.player.get_playState(), COcx1_player::kPaused);
  PumpFor(100);
  const double paused_at = controls.get_currentPosition();
  PumpFor(300);
  EXPECT_NEAR(controls.get_currentPosition(), paused_at, 0.005);
  ASSERT_TRUE(rec.PlayToEnd());
  EXPECT_EQ(rec.states, (std::vector<int>{3, 8, 1}));
  // Paused and continued, the whole file was heard once.
  EXPECT_NEAR(Seconds(rec.capture.Samples().size()), 1.5, 0.05);

  rec.states.clear();
  controls.play();
  ASSERT_TRUE(PumpUntil([&] { return controls.get_currentPosition() > 0.2; }, 5000));
  controls.stop();
  EXPECT_DOUBLE_EQ(controls.get_currentPosition(), 0.0);
  controls.pause();  // stopped: pausing changes nothing
  PumpFor(50);
  EXPECT_EQ(rec.states, (std::vector<int>{3, 1}));
  EXPECT_EQ(rec.player.get_openState(), COcx1_player::kMediaOpen);
}

// The end of a heading in a file that another heading began: the medium
// stopped at its end, was sought to the heading's first clip and must wait
// there, paused, for the reader.
TEST(MediaPlayer, AStoppedMediumPausedWhereItStandsPlaysOnFromThere) {
  TempFolder folder;
  const std::string path = MakeAudio(folder, "noise.mp3", "2.5 whitenoise", "-V 4");
  RecordingPlayer reference(folder, false);
  const auto whole = reference.PlayFile(path);
  ASSERT_FALSE(whole.empty());
  TempFolder other;
  RecordingPlayer rec(other, true);
  rec.player.put_URL(path);
  auto& controls = rec.controls();
  rec.player.PauseStopped();  // not open yet, but stopped at 0
  ASSERT_TRUE(rec.PlayToEnd());
  EXPECT_EQ(rec.states, (std::vector<int>{2, 3, 8, 1}));
  // Stopped at the end: sought, paused where it stands, silent until play.
  const double target = MidFrame(60);
  controls.put_currentPosition(target);
  rec.capture.Clear();
  rec.states.clear();
  rec.player.PauseStopped();
  EXPECT_EQ(rec.player.get_playState(), COcx1_player::kPaused);
  PumpFor(300);
  EXPECT_TRUE(rec.capture.Samples().empty()) << "heard while paused";
  EXPECT_NEAR(controls.get_currentPosition(), target, 0.005);
  rec.player.PauseStopped();  // paused already: nothing
  ASSERT_TRUE(rec.PlayToEnd());
  EXPECT_EQ(rec.states, (std::vector<int>{3, 8, 1}));
  const auto heard = rec.capture.Samples();
  double correlation = 0;
  const long lag = BestLag(heard, kTenMs, kCaptureRate / 20, whole,
                           std::lround(target * kCaptureRate) + kTenMs, 5 * kTenMs, &correlation);
  EXPECT_GT(correlation, 0.8) << "not heard from the place";
  EXPECT_LE(std::abs(lag), kTenMs);
  // Playing, or without a medium: nothing.
  controls.play();
  rec.player.PauseStopped();
  EXPECT_EQ(rec.player.get_playState(), COcx1_player::kPlaying);
  rec.player.put_URL("");
  rec.player.PauseStopped();
  EXPECT_EQ(rec.player.get_playState(), COcx1_player::kStopped);
}

// A heading's end where the reader must find its start waiting: the play
// of a cue only finds the place, also right behind the end's own seek, in a
// file just opened, and at a speed where a play and a pause right after it
// once let the whole file through again.
TEST(MediaPlayer, ACuedPlayWaitsPausedAtItsPlaceAndPlayOnStartsFromThere) {
  TempFolder folder;
  const std::string path = MakeAudio(folder, "noise.mp3", "0.8 whitenoise", "-V 4");
  const std::string other = MakeAudio(folder, "tone.wav", "0.8 sine 440", "");
  for (const double rate : {1.0, 2.1}) {
    SCOPED_TRACE(rate);
    TempFolder captures;
    RecordingPlayer rec(captures, true);
    rec.settings().put_rate(rate);
    auto& controls = rec.controls();
    rec.player.put_URL(path);
    ASSERT_TRUE(rec.PlayToEnd());
    for (const bool fresh : {false, false, true}) {
      SCOPED_TRACE(fresh ? "a file just opened" : "at the file's end");
      rec.capture.Clear();
      rec.states.clear();
      rec.player.CueOnly(true);
      if (fresh) rec.player.put_URL(other);
      controls.put_currentPosition(0.1);
      controls.play();
      controls.play();
      rec.player.CueOnly(false);
      EXPECT_EQ(rec.player.get_playState(), COcx1_player::kPaused);
      // Long enough for the file to have been heard through.
      PumpFor(static_cast<int>(1200 / rate));
      EXPECT_TRUE(rec.capture.Samples().empty()) << "heard while waiting at the place";
      EXPECT_EQ(rec.player.get_playState(), COcx1_player::kPaused);
      EXPECT_NEAR(controls.get_currentPosition(), 0.1, 0.005);
      EXPECT_EQ(rec.states, std::vector<int>{COcx1_player::kPaused});
      ASSERT_TRUE(rec.PlayToEnd());
      EXPECT_EQ(rec.states, (std::vector<int>{3, 8, 1}));
      EXPECT_NEAR(Seconds(rec.capture.Samples().size()), 0.7 / rate, 0.05) << "not heard once from the place";
    }
  }
}

// A pause right behind a play, both while the seek before them settles, as
// when the file's end has just sought back to the start: on a busy machine
// the rest of the file was once let through behind such a pause in full.
// Rounds, because the seek and the play meet in more than one order.
TEST(MediaPlayer, APauseRightBehindAPlayWhileASeekSettlesIsSilent) {
  TempFolder folder;
  const std::string path = MakeAudio(folder, "noise.mp3", "0.6 whitenoise", "-V 4");
  RecordingPlayer rec(folder, true);
  rec.settings().put_rate(2.1);
  auto& controls = rec.controls();
  rec.player.put_URL(path);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(rec.PlayToEnd());
    rec.capture.Clear();
    controls.put_currentPosition(0.0);
    controls.play();
    controls.pause();
    // Long enough for the file to have been heard through.
    PumpFor(600);
    EXPECT_TRUE(rec.capture.Samples().empty()) << "heard behind the pause";
    EXPECT_DOUBLE_EQ(controls.get_currentPosition(), 0.0);
  }
  // And the play goes on from there, the whole file once.
  rec.capture.Clear();
  ASSERT_TRUE(rec.PlayToEnd());
  EXPECT_NEAR(Seconds(rec.capture.Samples().size()), 0.6 / 2.1, 0.05);
}

TEST(MediaPlayer, MissingOrBrokenFilesRaiseTheErrorEvent) {
  TempFolder folder;
  const std::string good = MakeAudio(folder, "good.wav", "0.5 sine 440");
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"missing.mp3", ""},
      {"random.mp3", std::string("\x13\x37\xfe\x01garbage-not-audio", 21) + std::string(5000, '\x5a')},
      {"empty.wav", "-"},
      {"text.mp2", "<html><body>not audio at all</body></html>\n"},
      {"header-only.wav", std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16)},
      // Not waited on: a pipe without a writer would hold the player for ever.
      {"pipe.mp3", "|pipe"},
      {"folder.mp3", "|folder"},
      {"/dev/zero", "|device"},
      // A good file the caller refused.
      {"refused", "|refused"},
  };
  RecordingPlayer rec(folder, false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = folder.Path() + c.name;
    if (c.bytes == "|pipe") {
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    }
    if (c.bytes == "|folder") {
      ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    }
    if (c.bytes == "|device") path = c.name;
    if (!c.bytes.empty() && c.bytes[0] != '|') path = folder.Write(c.name, c.bytes == "-" ? "" : c.bytes);
    rec.errors = 0;
    if (c.bytes == "|refused")
      rec.player.RefuseURL(good);
    else
      rec.player.put_URL(path);
    rec.controls().put_currentPosition(0.2);
    rec.controls().play();
    ASSERT_TRUE(PumpUntil([&] { return rec.errors > 0; }, 5000));
    PumpFor(50);
    EXPECT_EQ(rec.errors, 1);
    EXPECT_EQ(rec.player.get_error()->get_errorCount(), 1);
    rec.player.get_error()->clearErrorQueue();
    EXPECT_EQ(rec.player.get_error()->get_errorCount(), 0);
    EXPECT_EQ(rec.player.get_playState(), COcx1_player::kStopped);
    EXPECT_NE(rec.player.get_openState(), COcx1_player::kMediaOpen);
    EXPECT_EQ(rec.states.back(), COcx1_player::kStopped);
    // The player goes on with the next file.
    const auto heard = rec.PlayFile(good);
    EXPECT_NEAR(Seconds(heard.size()), 0.5, 0.02);
  }
}

// The reader may ask for the length (title information, winding) as soon as
// a file is open, also of files that carry no length header.
TEST(MediaPlayer, DurationIsKnownOnceTheFileIsOpen) {
  TempFolder folder;
  const struct {
    const char* name;
    const char* lame;
  } cases[] = {{"cbr.mp3", "-b 64"},
               {"no-header.mp3", "-t -b 48"},
               {"no-header-vbr.mp3", "-t -V 5"},
               {"tagged.mp3", "-b 64 --tt Title --add-id3v2 --pad-id3v2"},
               {"layer2.mp2", ""},
               {"tone.wav", ""}};
  RecordingPlayer rec(folder, false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = MakeAudio(folder, c.name, "5 sine 440", c.lame);
    rec.player.put_URL(path);
    EXPECT_EQ(rec.player.get_currentMedia()->get_duration(), 0.0);
    ASSERT_TRUE(PumpUntil([&] { return rec.player.get_openState() == COcx1_player::kMediaOpen; }, 5000));
    EXPECT_NEAR(rec.player.get_currentMedia()->get_duration(), 5.0, 0.1);
  }
}

TEST(MediaPlayer, FindsAFileWhoseNameDiffersInCase) {
  TempFolder folder;
  MakeAudio(folder, "Sub/Track01.wav", "0.5 sine 440");
  RecordingPlayer rec(folder, false);
  const auto heard = rec.PlayFile(folder.Path() + "SUB/track01.WAV");
  EXPECT_NEAR(Seconds(heard.size()), 0.5, 0.02);
  EXPECT_EQ(rec.errors, 0);
}

TEST(MediaPlayer, PlaysTheAudioOfRealBooks) {
  const std::string books = KEL_SHARED_BOOKS_DIR;
  DIR* dir = opendir(books.c_str());
  if (!dir) GTEST_SKIP() << "no books in " << books;
  std::vector<std::string> files;
  while (dirent* book = readdir(dir)) {
    if (book->d_name[0] == '.') continue;
    DIR* inner = opendir((books + "/" + book->d_name).c_str());
    if (!inner) continue;
    while (dirent* entry = readdir(inner)) {
      const std::string name = entry->d_name;
      if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".mp3") == 0) {
        files.push_back(books + "/" + book->d_name + "/" + name);
        break;
      }
    }
    closedir(inner);
  }
  closedir(dir);
  TempFolder folder;
  RecordingPlayer rec(folder, false);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    rec.capture.Clear();
    rec.player.put_URL(file);
    rec.controls().put_currentPosition(1.0);
    ASSERT_TRUE(rec.PlayToEnd(30000));
    EXPECT_EQ(rec.errors, 0);
    const double timed = rec.player.get_currentMedia()->get_duration();
    EXPECT_GT(timed, 1.0);
    // Its length as reckoned on opening is the one playing has timed.
    rec.player.put_URL(file);
    ASSERT_TRUE(PumpUntil([&] { return rec.player.get_openState() == COcx1_player::kMediaOpen; }, 5000));
    EXPECT_NEAR(rec.player.get_currentMedia()->get_duration(), timed, timed * 0.02);
    EXPECT_GT(rec.capture.Samples().size(), 0u);
  }
}

}  // namespace
