// The harness for whole-program journeys, on the real player: what it plays
// reaches the capture across starts, the close box ends it through the exit
// routine, a kill ends it at once, and its DataFolder can be made read-only
// under it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "player/book/scrambled_file.h"
#include "support/gui_audio_fixtures.h"
#include "support/gui_program_runner.h"

namespace {

// Seconds of samples louder than a quiet floor.
double LoudSeconds(const std::vector<int16_t>& samples) {
  size_t loud = 0;
  for (int16_t v : samples)
    if (v > 1000 || v < -1000) ++loud;
  return static_cast<double>(loud) / audio_fixtures::kCaptureRate;
}

}  // namespace

TEST(ProgramRun, CapturesTheStartAndClosingSoundsAcrossStarts) {
  PlayerRun run;
  std::string why;
  ASSERT_TRUE(run.Start({}, &why)) << why;
  // The start prompt is heard.
  EXPECT_TRUE(WaitUntil([&] { return LoudSeconds(run.Audio().Samples()) > 0.05; })) << run.Stderr();
  run.Audio().Clear();
  // The close box runs the exit routine, which plays the closing prompt to its end.
  EXPECT_EQ(run.Close(), 0) << run.Stderr();
  EXPECT_GT(LoudSeconds(run.Audio().Samples()), 0.05);
  // A second start in the same run goes to the same capture.
  run.Audio().Clear();
  ASSERT_TRUE(run.Start({}, &why)) << why;
  EXPECT_TRUE(WaitUntil([&] { return LoudSeconds(run.Audio().Samples()) > 0.05; }));
  EXPECT_TRUE(run.Answers());
  EXPECT_TRUE(run.Kill());
  EXPECT_FALSE(run.Running());
}

// Writes bytes to path inside the player's mount namespace; true when it worked.
bool WriteAsPlayer(PlayerRun& run, const std::string& path, size_t bytes) {
  int status = 1;
  run.Session().Run("nsenter -t " + std::to_string(run.Process()->Pid()) + " -m -- sh -c \"head -c " +
                        std::to_string(bytes) + " /dev/zero > '" + path + "'\" 2>/dev/null",
                    &status);
  return status == 0;
}

TEST(ProgramRun, TurnsTheDataFolderReadOnlyForThePlayerAlone) {
  PlayerRun run(/*in_own_mount_namespace=*/true);
  std::string why;
  ASSERT_TRUE(run.Start({}, &why)) << why;
  if (!run.MakeDataFolderReadOnly()) GTEST_SKIP() << "no mount namespaces on this machine";
  // The player's view of the folder refuses a new file; the test's does not.
  const std::string probe = run.DataPath("probe");
  int status = 1;
  run.Session().Run(
      "nsenter -t " + std::to_string(run.Process()->Pid()) + " -m -- touch '" + probe + "' 2>/dev/null",
      &status);
  EXPECT_NE(status, 0);
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT, 0600);
  EXPECT_GE(fd, 0);
  if (fd >= 0) close(fd);
  EXPECT_TRUE(run.Answers());
  EXPECT_EQ(run.Close(), 0) << run.Stderr();
}

TEST(ProgramRun, LeavesThePlayerLittleRoomInItsDataFolder) {
  PlayerRun run(/*in_own_mount_namespace=*/true);
  ASSERT_TRUE(run.WriteDataFile("Letztes.rv", {"/books/a/"}));
  std::string why;
  ASSERT_TRUE(run.Start({}, &why)) << why;
  if (!run.LimitDataFolderSpace(16 * 1024)) GTEST_SKIP() << "no mount namespaces on this machine";
  // What the folder held is still there for the player; a small file fits, a big one does not.
  EXPECT_EQ(ReadScrambledLines(run.AsPlayerSees(run.DataPath("Letztes.rv"))),
            std::vector<std::string>{"/books/a/"});
  EXPECT_TRUE(WriteAsPlayer(run, run.DataPath("small"), 4 * 1024));
  EXPECT_FALSE(WriteAsPlayer(run, run.DataPath("big"), 64 * 1024));
  EXPECT_TRUE(run.Answers());
  EXPECT_EQ(run.Close(), 0) << run.Stderr();
}
