// The processes between the player and the updater: how the updater is
// started, how the end of the host is seen, and the start of a program.
#include "updater/host_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "support/gui_program_runner.h"
#include "support/temp_folder.h"

namespace {

// UpdaterParameters builds the single string "/app KOV /id N /lang L", and UpdaterCommand splits
// it into argv items after the program path, keeping a path that has a space in it as one item.
TEST(UpdaterStart, ParametersAndCommand) {
  EXPECT_EQ(update::UpdaterParameters(4711, 1), "/app KOV /id 4711 /lang 1");
  EXPECT_EQ(update::UpdaterParameters(12, 7), "/app KOV /id 12 /lang 7");
  const std::string parameters = update::UpdaterParameters(12, 0);
  EXPECT_EQ(update::UpdaterCommand("/opt/KEL Orvane/Updater", parameters, false),
            (std::vector<std::string>{"/opt/KEL Orvane/Updater", "/app", "KOV", "/id", "12", "/lang", "0"}));

  // Elevated: pkexec with the display and session the updater shows its window on.
  setenv("DISPLAY", ":5", 1);
  // With WAYLAND_DISPLAY unset, the elevated command must not pass it on, while the DISPLAY=:5 set
  // just above must show up as an env assignment.
  unsetenv("WAYLAND_DISPLAY");
  const auto elevated = update::UpdaterCommand("/opt/KEL Orvane/Updater", parameters, true);
  // At least ten items: pkexec, env, the DISPLAY assignment and the seven items of the plain
  // command, which must end the list unchanged.
  ASSERT_GE(elevated.size(), 10u);
  EXPECT_EQ(elevated[0], "pkexec");
  EXPECT_EQ(elevated[1], "env");
  EXPECT_NE(std::find(elevated.begin(), elevated.end(), "DISPLAY=:5"), elevated.end());
  // rfind(prefix, 0) returns 0 only when the item begins with the prefix.
  for (const auto& part : elevated) EXPECT_NE(part.rfind("WAYLAND_DISPLAY=", 0), 0u) << part;
  EXPECT_EQ(std::vector<std::string>(elevated.end() - 7, elevated.end()),
            (std::vector<std::string>{"/opt/KEL Orvane/Updater", "/app", "KOV", "/id", "12", "/lang", "0"}));
}

// "KOV" is kept as it is, while "RVMarlo" maps to a name with a space in it.
TEST(UpdaterStart, HostNames) {
  EXPECT_EQ(update::HostExecutableName("KOV"), "KOV");
  EXPECT_EQ(update::HostExecutableName("RVMarlo"), "RV Marlo");
}

// The child becomes a long sleep so it is still running while the watch is made; _exit(127) ends
// it if exec fails.
TEST(HostWatch, SeesTheEndOfARunningProcess) {
  const pid_t child = fork();
  if (child == 0) {
    execlp("sleep", "sleep", "300", nullptr);
    _exit(127);
  }
  ASSERT_GT(child, 0);
  update::ProcessWatch watch(child);
  EXPECT_TRUE(watch.Watching());
  EXPECT_FALSE(watch.Ended());
  kill(child, SIGTERM);
  // Ended before anyone reaped it...
  EXPECT_TRUE(WaitUntil([&] { return watch.Ended(); }, 20000));
  waitpid(child, nullptr, 0);
  // ...and after.
  EXPECT_TRUE(watch.Ended());
}

// Zero, a negative id and an id far above any running process all give a watch that is not
// watching and counts as ended.
TEST(HostWatch, NoProcessIsNoWait) {
  for (long pid : {0L, -5L, 999999999L}) {
    update::ProcessWatch watch(pid);
    EXPECT_FALSE(watch.Watching()) << pid;
    EXPECT_TRUE(watch.Ended()) << pid;
  }
}

TEST(ProgramStart, StartsInItsFolderWithItsArgumentsAndNothingOpenOfOurs) {
  TempFolder folder;
  // The script notes its working folder, its arguments and its open descriptor numbers in out.tmp,
  // then renames that to out, so the wait below never reads a half-written file.
  const std::string script =
      folder.Write("program",
                   "#!/bin/sh\n"
                   "{ pwd; echo \"$*\"; ls /proc/$$/fd | tr '\\n' ' '; } > \"$(dirname \"$0\")/out.tmp\"\n"
                   "mv \"$(dirname \"$0\")/out.tmp\" \"$(dirname \"$0\")/out\"\n");
  chmod(script.c_str(), 0755);
  // A file of ours that the program must not get.
  constexpr int kOurs = 200;
  // dup2 leaves descriptor 200 without close-on-exec, so it reaches the program unless
  // StartProgram closes it.
  ASSERT_EQ(dup2(2, kOurs), kOurs);
  ASSERT_TRUE(update::StartProgram(script, {"/app", "KOV", "two words"}, folder.Path()));
  ASSERT_TRUE(WaitUntil([&] { return !folder.Read("out").empty(); }, 20000));
  close(kOurs);
  std::string path = folder.Path();
  // The folder path ends in '/', but pwd prints it without one.
  path.pop_back();
  const std::string out = folder.Read("out");
  EXPECT_EQ(out.substr(0, out.find('\n')), path);
  EXPECT_NE(out.find("/app KOV two words\n"), std::string::npos) << out;
  // The descriptor list is the last line and each number is followed by a space, so a leading
  // space lets " 200 " match anywhere, including at the start.
  const std::string open = " " + out.substr(out.rfind('\n', out.size() - 2) + 1);
  EXPECT_EQ(open.find(" 200 "), std::string::npos) << "open in the program: " << open;
  // A program that does not exist and a working folder that does not exist both make StartProgram
  // return false.
  EXPECT_FALSE(update::StartProgram(folder.Path() + "missing", {}));
  EXPECT_FALSE(update::StartProgram(script, {}, folder.Path() + "no-such-folder"));
  // Reap what was started (it ran in a session of its own).
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

// A path under the folder that was never created does not count as writable.
TEST(ProgramFolder, WritableOrNot) {
  TempFolder folder;
  EXPECT_TRUE(update::FolderWritable(folder.Path()));
  EXPECT_FALSE(update::FolderWritable(folder.Path() + "missing/"));
}

}  // namespace
