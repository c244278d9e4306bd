#include "platform/ui_sound.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "player/book/folders.h"
#include "support/temp_folder.h"
#include "support/wx_test_env.h"

namespace {

constexpr int kRate = 8000;

void PutLE(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A mono 16-bit wave file of a sine tone.
std::string ToneWav(int milliseconds, double hz) {
  const uint32_t samples = kRate * milliseconds / 1000;
  std::string out = "RIFF";
  PutLE(out, 36 + samples * 2, 4);
  out += "WAVEfmt ";
  PutLE(out, 16, 4);
  PutLE(out, 1, 2);
  PutLE(out, 1, 2);
  PutLE(out, kRate, 4);
  PutLE(out, kRate * 2, 4);
  PutLE(out, 2, 2);
  PutLE(out, 16, 2);
  out += "data";
  PutLE(out, samples * 2, 4);
  for (uint32_t i = 0; i < samples; ++i) {
    const auto v = static_cast<int16_t>(12000 * std::sin(2 * M_PI * hz * i / kRate));
    PutLE(out, static_cast<uint16_t>(v), 2);
  }
  return out;
}

// The samples of a finished capture: the data size its header gives (0 while
// the capture is unfinished or missing).
uint32_t CapturedSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t data = bytes.find("data");
  if (data == std::string::npos || bytes.size() < data + 8) return 0;
  uint32_t size = 0;
  for (int i = 0; i < 4; ++i)
    size |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[data + 4 + i])) << (8 * i);
  if (data + 8 + size > bytes.size()) return 0;  // not finished: the header still holds a guess
  return size / 2;
}

// Prompts of this test go into a wave file; ProgramFolder and the current
// folder are the test's own.
class UiSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureWx();
    m_saved_program = ProgramFolder;
    m_saved_cwd = std::filesystem::current_path();
    ProgramFolder = m_tmp.Path() + "program/";
    std::filesystem::create_directories(ProgramFolder + "UISounds");
    std::filesystem::create_directories(m_tmp.Path() + "cwd");
    std::filesystem::current_path(m_tmp.Path() + "cwd");
    const char* sink = std::getenv("KEL_ORVANE_AUDIO_SINK");
    m_saved_sink = sink ? sink : "";
    m_had_sink = sink != nullptr;
  }
  void TearDown() override {
    std::filesystem::current_path(m_saved_cwd);
    ProgramFolder = m_saved_program;
    if (m_had_sink)
      setenv("KEL_ORVANE_AUDIO_SINK", m_saved_sink.c_str(), 1);
    else
      unsetenv("KEL_ORVANE_AUDIO_SINK");
  }
  // Captures the following prompts into a fresh file; returns its path.
  std::string CaptureTo(const std::string& name, bool real_time = false) {
    const std::string path = m_tmp.Path() + name;
    const std::string description =
        "audioconvert ! audioresample ! audio/x-raw,format=S16LE,channels=1,rate=" + std::to_string(kRate) +
        " ! wavenc ! filesink location=\"" + path + "\"" + (real_time ? " sync=true" : "");
    setenv("KEL_ORVANE_AUDIO_SINK", description.c_str(), 1);
    return path;
  }

  TempFolder m_tmp;
  std::string m_saved_program, m_saved_sink;
  std::filesystem::path m_saved_cwd;
  bool m_had_sink = false;
};

}  // namespace

TEST_F(UiSoundTest, FindsThePromptInTheCurrentFolderFirstThenInUISounds) {
  m_tmp.Write("program/UISounds/KeySaved.wav", ToneWav(400, 660));
  const std::string first = CaptureTo("first.wav");
  PlayUISound("KeySaved.wav", true);
  EXPECT_EQ(CapturedSamples(first), 400u * kRate / 1000);

  m_tmp.Write("cwd/KeySaved.wav", ToneWav(200, 880));
  const std::string second = CaptureTo("second.wav");
  PlayUISound("KeySaved.wav", true);
  EXPECT_EQ(CapturedSamples(second), 200u * kRate / 1000);

  // A full path is taken as it stands.
  const std::string third = CaptureTo("third.wav");
  PlayUISound(ProgramFolder + "UISounds/KeySaved.wav", true);
  EXPECT_EQ(CapturedSamples(third), 400u * kRate / 1000);
}

TEST_F(UiSoundTest, NamesThatNameNoPlayableFileAreSkippedSilently) {
  m_tmp.Write("cwd/Level1", ToneWav(100, 440));
  m_tmp.Write("program/UISounds/Level1", ToneWav(100, 440));
  m_tmp.Write("program/UISounds/Broken.wav", "RIFF\x10\x00\x00\x00WAVEjunkjunkjunk");
  for (const char* name : {"", "Level1", "Missing.wav", "Broken.wav", "UISounds"}) {
    const std::string capture = CaptureTo(std::string("none-") + (*name ? name : "empty") + ".wav");
    PlayUISound(name, true);
    PlayUISound(name, false);
    PumpFor(50);
    EXPECT_EQ(CapturedSamples(capture), 0u) << name;
  }
  // The prompt player still works after a broken file.
  m_tmp.Write("program/UISounds/Good.wav", ToneWav(100, 440));
  const std::string after = CaptureTo("after.wav");
  PlayUISound("Good.wav", true);
  EXPECT_EQ(CapturedSamples(after), 100u * kRate / 1000);
}

TEST_F(UiSoundTest, AsynchronousPromptPlaysOnUntilTheNextOneCutsItOff) {
  m_tmp.Write("program/UISounds/Long.wav", ToneWav(3000, 440));
  m_tmp.Write("program/UISounds/Short.wav", ToneWav(150, 880));
  // In real time, so that the long prompt is still playing when the short one comes.
  const std::string long_capture = CaptureTo("long.wav", true);
  PlayUISound("Long.wav", false);
  PumpFor(200);
  const std::string short_capture = CaptureTo("short.wav", true);
  PlayUISound("Short.wav", false);
  EXPECT_TRUE(PumpUntil([&] { return CapturedSamples(short_capture) == 150u * kRate / 1000; }, 5000));
  // The long one never reached its end.
  EXPECT_EQ(CapturedSamples(long_capture), 0u);
  EXPECT_LT(std::filesystem::file_size(long_capture), 44u + 3u * kRate * 2);
}

TEST_F(UiSoundTest, EveryDeliveredPromptPlaysAndSoundsDifferent) {
  const std::string delivered = std::string(KEL_PROGRAM_DIR) + "/UISounds/";
  ProgramFolder = std::string(KEL_PROGRAM_DIR) + "/";
  std::set<std::string> contents;
  for (const char* name : {"KelOrvaneStarted.wav", "KelOrvaneClosed.wav", "MainWindow.wav", "KeySaved.wav",
                           "StructureView.wav", "ExpandableBranche.wav", "Level1.wav", "Level2.wav",
                           "Level3.wav", "Level4.wav", "Level5.wav", "Level6.wav"}) {
    std::ifstream in(delivered + name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    contents.insert(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    const std::string capture = CaptureTo(std::string("delivered-") + name);
    PlayUISound(name, true);
    const uint32_t samples = CapturedSamples(capture);
    // Short: a tenth of a second to two seconds.
    EXPECT_GE(samples, static_cast<uint32_t>(kRate / 10)) << name;
    EXPECT_LE(samples, static_cast<uint32_t>(2 * kRate)) << name;
  }
  EXPECT_EQ(contents.size(), 12u);
}

TEST_F(UiSoundTest, PromptsInTurnPlayEachToItsEndThenWhatFollowsThem) {
  m_tmp.Write("program/UISounds/First.wav", ToneWav(1500, 440));
  m_tmp.Write("program/UISounds/Second.wav", ToneWav(250, 880));
  const std::string capture = CaptureTo("turns.wav", true);
  int done = 0;
  uint32_t heardAtDone = 0;
  const auto start = std::chrono::steady_clock::now();
  double secondsAtDone = 0;
  ASSERT_TRUE(PlayUISoundsInTurn({"First.wav", "Missing.wav", "Second.wav"}, [&] {
    ++done;
    heardAtDone = CapturedSamples(capture);
    secondsAtDone = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }));
  // The call returned at once; what follows waits for the prompts.
  EXPECT_EQ(done, 0);
  ASSERT_TRUE(PumpUntil([&] { return done > 0; }, 10000)) << "awaited: the end of both prompts";
  // The second prompt had been played to its end, after the first: in real
  // time, the first took most of its length (the sink waits for the start
  // of each block of samples, a quarter of a second here, not for its end).
  EXPECT_EQ(heardAtDone, 250u * kRate / 1000);
  EXPECT_GE(secondsAtDone, 1.2);
  PumpFor(300);
  EXPECT_EQ(done, 1);
}

TEST_F(UiSoundTest, PromptsInTurnCutOffOrReplaced) {
  m_tmp.Write("program/UISounds/Long.wav", ToneWav(3000, 440));
  m_tmp.Write("program/UISounds/Short.wav", ToneWav(150, 880));
  CaptureTo("cut.wav", true);
  struct Case {
    const char* what;
    std::function<void()> then;
    int firstDone;  // times the first done ran at once
  } cases[] = {
      // A prompt of its own cuts them off: what follows them goes on now.
      {"a single prompt", [] { PlayUISound("Short.wav", false); }, 1},
      // Other prompts in turn take their place, with their own follower.
      {"prompts in turn", [] { PlayUISoundsInTurn({"Short.wav"}, nullptr); }, 0},
      // A window that goes away: nothing follows.
      {"a stop", [] { StopUISounds(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int done = 0;
    ASSERT_TRUE(PlayUISoundsInTurn({"Long.wav", "Short.wav"}, [&] { ++done; }));
    PumpFor(100);
    c.then();
    EXPECT_EQ(done, c.firstDone);
    PumpFor(3500);
    EXPECT_EQ(done, c.firstDone);
  }
  // Nothing to play: false, and nothing follows.
  int done = 0;
  EXPECT_FALSE(PlayUISoundsInTurn({"Missing.wav", "NoDot"}, [&] { ++done; }));
  PumpFor(100);
  EXPECT_EQ(done, 0);
}
