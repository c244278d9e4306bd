/*
 * Drives mci::SendCommandString with the open, play and close strings the book opening uses, with
 * the audio routed into a capture file. The length of that capture is how each test measures what
 * a command played. Tests cover waiting for a whole range in three formats, the life of an alias,
 * files that cannot be opened, malformed commands and a real book's clip.
 */
#include "platform/mci_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "support/gui_audio_fixtures.h"
#include "support/temp_folder.h"
#include "support/wx_test_env.h"

namespace {

using audio_fixtures::Capture;
using audio_fixtures::kCaptureRate;
using audio_fixtures::MakeAudio;

// Sends what the book opening sends for a title clip of end_ms.
int PlayTitleClip(const std::string& path, int end_ms) {
  // Closes first: a second open of a still-open alias returns kAliasInUse.
  mci::SendCommandString("close myAlias");
  const int opened = mci::SendCommandString("open \"" + path + "\" type MPEGVideo Alias myAlias");
  // A failed open returns its code without playing; the unplayable-file test expects kCannotOpen
  // here.
  if (opened != mci::kOk) return opened;
  // With wait the call returns only once the range is played, so an end_ms of 1250 should leave
  // 1.25 s in the capture.
  return mci::SendCommandString("play myAlias from 0 to " + std::to_string(end_ms) + " wait");
}

class MciCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureWx();
    // The sink is set before any command, so every play in the test lands in the capture file.
    setenv("KEL_ORVANE_AUDIO_SINK", capture.Sink(false).c_str(), 1);
  }
  // Closes the alias after each test; the result is not checked, since some tests never open one.
  void TearDown() override { mci::SendCommandString("close myAlias"); }
  // Seconds played are the capture's sample count divided by kCaptureRate.
  double CapturedSeconds() const { return capture.Samples().size() / static_cast<double>(kCaptureRate); }

  TempFolder folder;
  // Declared after folder, so folder is built first and its path exists for the capture file.
  Capture capture{folder.Path() + "capture.raw"};
};

// The range has been played completely when the wait returns.
TEST_F(MciCommands, PlayWaitPlaysTheRangeBeforeItReturns) {
  const struct {
    const char* name;
    const char* lame;
  } formats[] = {{"Title Clip.wav", ""}, {"Title Clip.mp3", "-V 4"}, {"Title Clip.mp2", ""}};
  for (const auto& format : formats) {
    SCOPED_TRACE(format.name);
    // Three seconds of a 440 Hz sine; the second field goes to MakeAudio as its last argument,
    // empty for wav and mp2.
    const std::string path = MakeAudio(folder, format.name, "3 sine 440", format.lame);
    // Cleared so each format is measured on its own.
    capture.Clear();
    EXPECT_EQ(PlayTitleClip(path, 1250), mci::kOk);
    EXPECT_NEAR(CapturedSeconds(), 1.25, 0.02);
    const auto samples = capture.Samples();
    // The zero-crossing rate near 440 Hz shows the sine itself was played, not silence or noise.
    EXPECT_NEAR(audio_fixtures::ZeroCrossingFrequency(samples, 0, samples.size()), 440.0, 9.0);
  }
}

TEST_F(MciCommands, TheAliasStaysOpenUntilClosed) {
  const std::string path = MakeAudio(folder, "clip.wav", "1 sine 440");
  const std::string open = "open \"" + path + "\" type MPEGVideo Alias myAlias";
  ASSERT_EQ(mci::SendCommandString(open), mci::kOk);
  EXPECT_EQ(mci::SendCommandString(open), mci::kAliasInUse);
  // The name is not case-sensitive, and a second play starts over.
  EXPECT_EQ(mci::SendCommandString("PLAY MYALIAS from 0 to 300 wait"), mci::kOk);
  // Without "to" the play runs to the end of the one-second clip: 0.5 s, giving 0.3 + 0.5 in all.
  EXPECT_EQ(mci::SendCommandString("play myAlias from 500 wait"), mci::kOk);
  EXPECT_NEAR(CapturedSeconds(), 0.3 + 0.5, 0.02);
  // A range past the end plays nothing and returns.
  EXPECT_EQ(mci::SendCommandString("play myAlias from 5000 to 6000 wait"), mci::kOk);
  // A start past the end adds nothing to the 0.8 s.
  EXPECT_NEAR(CapturedSeconds(), 0.3 + 0.5, 0.02);
  EXPECT_EQ(mci::SendCommandString("close myAlias"), mci::kOk);
  // The first close removed the alias, so a second finds no device.
  EXPECT_EQ(mci::SendCommandString("close myAlias"), mci::kUnknownDevice);
  EXPECT_EQ(mci::SendCommandString(open), mci::kOk);
}

TEST_F(MciCommands, UnplayableFilesFailAtOnceWithoutPlaying) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"missing.mp3", ""},
      {"empty.mp3", "-"},
      {"garbage.mp3", std::string(4000, '\x77')},
      {"page.wav", "<html>not a sound</html>"},
      // Not waited on: a pipe without a writer would hold the player for ever.
      {"pipe.mp3", "|pipe"},
      {"folder.mp3", "|folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = folder.Path() + c.name;
    // "|pipe" and "|folder" are markers, not contents; "-" makes an empty file and "" leaves the
    // path missing.
    if (c.bytes == "|pipe") {
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    }
    if (c.bytes == "|folder") {
      ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    }
    if (!c.bytes.empty() && c.bytes[0] != '|') path = folder.Write(c.name, c.bytes == "-" ? "" : c.bytes);
    EXPECT_EQ(PlayTitleClip(path, 2000), mci::kCannotOpen);
    // A failed open leaves no alias behind.
    EXPECT_EQ(mci::SendCommandString("play myAlias from 0 to 2000 wait"), mci::kUnknownDevice);
  }
  EXPECT_EQ(CapturedSeconds(), 0.0);
}

TEST_F(MciCommands, MalformedCommandsAreRefused) {
  const std::string path = MakeAudio(folder, "clip.wav", "1 sine 440");
  // An open without a type is accepted, so the cases below fail on their own syntax, not on a
  // missing alias.
  ASSERT_EQ(mci::SendCommandString("open \"" + path + "\" alias myAlias"), mci::kOk);
  const struct {
    const char* command;
    int result;
  } cases[] = {
      {"", mci::kUnknownCommand},
      {"   ", mci::kUnknownCommand},
      {"record myAlias", mci::kUnknownCommand},
      {"play", mci::kBadArgument},
      {"play otherAlias wait", mci::kUnknownDevice},
      {"play myAlias from", mci::kBadArgument},
      {"play myAlias from ten wait", mci::kBadArgument},
      {"play myAlias from -5 wait", mci::kBadArgument},
      {"play myAlias from 800 to 200 wait", mci::kBadArgument},
      {"play myAlias backwards", mci::kBadArgument},
      {"open", mci::kBadArgument},
      {"open \"/nonexistent/x.mp3\" colour blue", mci::kBadArgument},
  };
  for (const auto& c : cases) EXPECT_EQ(mci::SendCommandString(c.command), c.result) << c.command;
  // None of the refused commands played any audio.
  EXPECT_EQ(CapturedSeconds(), 0.0);
}

TEST_F(MciCommands, PlaysTheTitleClipOfRealBooks) {
  const std::string book = std::string(KEL_SHARED_BOOKS_DIR) + "/daisy-brochure-en/";
  // The book folder comes from a build-time macro; the test is skipped when the book is not there.
  if (!std::ifstream(book + "ncc.html")) GTEST_SKIP() << "no book at " << book;
  // Its first phrase's file, named in another letter case than on disk.
  EXPECT_EQ(PlayTitleClip(book + "D200003.MP3", 1500), mci::kOk);
  EXPECT_NEAR(CapturedSeconds(), 1.5, 0.03);
}

}  // namespace
