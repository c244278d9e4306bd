/*
 * Tests the line format of the data files: each line is scrambled with CA_Enigma and ended with CR
 * LF, and reading undoes both steps. WriteScrambledLines replaces the whole file and reports
 * whether it succeeded. ReadScrambledFile tells a missing file apart from one that fails to read,
 * while ReadScrambledLines returns just the lines. The failure and kill tests require that a write
 * lands whole or not at all and leaves no temporary file. The last test drives the rv-cat tool
 * through the shell.
 */
#include "player/book/scrambled_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "player/book/enigma.h"
#include "support/book_data_files.h"
#include "support/temp_folder.h"

namespace {

using Lines = std::vector<std::string>;

// Builds the exact bytes a correct write must produce, for comparison with the file on disk.
std::string Scrambled(const Lines& lines) {
  const CA_Enigma enigma;
  std::string bytes;
  for (const std::string& line : lines) bytes += enigma.Scramble(line) + "\r\n";
  return bytes;
}

// Only the files a test made itself, besides the temporary files a failed
// write must not leave behind.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ScrambledFile, WritesScrambledLinesWithCrLfAndReadsThemBack) {
  TempFolder folder;
  const std::string path = folder.Path() + "Letztes.rv";
  // Non-ASCII letters, an empty line, a backslash and a line ending in CR must all come back
  // unchanged.
  const Lines lines = {"/media/Bücher/Die Straße/", "", "12-04-2003", "C:\\alt\\pfad", "Ende\r"};
  ASSERT_TRUE(WriteScrambledLines(path, lines));
  EXPECT_EQ(folder.Read("Letztes.rv"), Scrambled(lines));
  // The plain text must not appear anywhere in the stored bytes.
  EXPECT_EQ(folder.Read("Letztes.rv").find("Bücher"), std::string::npos);
  EXPECT_EQ(ReadScrambledLines(path), lines);
  // Only the target file is left after the write.
  EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"Letztes.rv"});
}

TEST(ScrambledFile, ReadsEveryKindOfLineEnd) {
  const CA_Enigma enigma;
  const std::string a = enigma.Scramble("erste Zeile"), b = enigma.Scramble("zweite");
  // bytes is the raw file content; lines is what reading must give.
  struct Case {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"", {}},
      {a + "\r\n" + b + "\r\n", {"erste Zeile", "zweite"}},
      {a + "\n" + b + "\n", {"erste Zeile", "zweite"}},
      {a + "\r\n" + b, {"erste Zeile", "zweite"}},
      {a + "\n\n" + b + "\r\n\r\n", {"erste Zeile", "", "zweite", ""}},
      {"\r\n", {""}},
      {a + "\r\r\n", {"erste Zeile\r"}},  // only the CR before the LF is the line end's
      {std::string("x\0y\n", 4), {enigma.Unscramble(std::string("x\0y", 3))}},  // a NUL does not end the line
  };
  TempFolder folder;
  // All cases use one path, and each Write replaces the previous content.
  for (const Case& c : cases) {
    const std::string path = folder.Write("MResume.rv", c.bytes);
    // Starts from a stale line, so a read that appended instead of replacing would fail. The cases
    // require that CR LF and LF both end a line, that a last line without an end still counts,
    // that only the CR directly before an LF is dropped, and that a NUL stays inside the line.
    Lines lines = {"stale"};
    EXPECT_EQ(ReadScrambledFile(path, lines), DataFileRead::kRead);
    EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.bytes);
  }
}

TEST(ScrambledFile, MissingOrUnreadableFileGivesNoLines) {
  TempFolder folder;
  Lines lines = {"stale"};
  // A missing file, even one under a missing folder, gives kMissing and clears the lines.
  EXPECT_EQ(ReadScrambledFile(folder.Path() + "AResume.rv", lines), DataFileRead::kMissing);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(ReadScrambledFile(folder.Path() + "nofolder/AResume.rv", lines), DataFileRead::kMissing);
  // A folder where the file should be opens but cannot be read.
  std::filesystem::create_directory(folder.Path() + "AResume.rv");
  lines = {"stale"};
  // kFailed clears the old content too.
  EXPECT_EQ(ReadScrambledFile(folder.Path() + "AResume.rv", lines), DataFileRead::kFailed);
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(ReadScrambledLines(folder.Path() + "AResume.rv").empty());
}

TEST(ScrambledFile, WritingNoLinesLeavesAnEmptyFile) {
  TempFolder folder;
  const std::string path = folder.Write("MResume.rv", Scrambled({"old"}));
  // Writing no lines truncates the file to zero bytes; the file itself is not removed.
  ASSERT_TRUE(WriteScrambledLines(path, {}));
  EXPECT_EQ(folder.Read("MResume.rv"), "");
  EXPECT_TRUE(std::filesystem::exists(path));
}

// Each failure must be reported and leave the old file as it was, with no
// temporary file left behind.
TEST(ScrambledFile, FailedWriteKeepsTheOldFile) {
  const Lines old_lines = {"Titel", "00:01:02", "4"};
  // 2000 lines of 200 bytes, far above the 4096-byte size limit of the full-disk case.
  const Lines new_lines(2000, std::string(200, 'n'));
  struct Case {
    const char* what;
    std::function<bool(const std::string& folder, const std::string& path)> write;
  } cases[] = {
      {"a line holding a line feed",
       [&](const std::string&, const std::string& path) {
         // A line feed inside a line would read back as two lines, so the write must refuse it.
         return WriteScrambledLines(path, {"eins", "zwei\ndrei", "vier"});
       }},
      {"a read-only folder",
       [&](const std::string& folder, const std::string& path) {
         // Root may write anywhere: the writer then runs as nobody in a folder of root's.
         return RunInChild([&] {
                  if (geteuid() == 0) {
                    chmod(folder.c_str(), 0755);
                    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) return 2;
                  } else {
                    chmod(folder.c_str(), 0555);
                  }
                  return WriteScrambledLines(path, new_lines) ? 0 : 1;
                }) == 0;
       }},
      {"a full disk",
       [&](const std::string&, const std::string& path) {
         return RunInChild([&] {
                  // Without ignoring SIGXFSZ, the child would be killed on passing the size limit
                  // instead of seeing the write fail.
                  signal(SIGXFSZ, SIG_IGN);
                  const rlimit limit = {4096, 4096};
                  setrlimit(RLIMIT_FSIZE, &limit);
                  return WriteScrambledLines(path, new_lines) ? 0 : 1;
                }) == 0;
       }},
      {"a folder that is gone",
       [&](const std::string& folder, const std::string&) {
         // The parent folder of this path does not exist.
         return WriteScrambledLines(folder + "gone/MResume.rv", new_lines);
       }},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    const std::string folder = temp.Path() + "data/";
    // Write creates the data subfolder with the old file inside it.
    const std::string path = temp.Write("data/MResume.rv", Scrambled(old_lines));
    EXPECT_FALSE(c.write(folder, path)) << c.what;
    // Restores permissions after the read-only case, so the old file can be read and the folder
    // listed.
    chmod(folder.c_str(), 0700);
    EXPECT_EQ(ReadScrambledLines(path), old_lines) << c.what;
    EXPECT_EQ(Names(folder), std::vector<std::string>{"MResume.rv"}) << c.what;
  }
}

// A writer killed at any moment leaves the file with its old or its new
// whole content, never a part of either.
TEST(ScrambledFile, KilledWriterLeavesOldOrNewContent) {
  TempFolder folder;
  const std::string path = folder.Path() + "AResume.rv";
  // 3000 and 5000 lines make each write take long enough to be killed midway.
  const Lines first(3000, "erster Stand, Zeile mit Umlauten äöü");
  const Lines second(5000, "zweiter Stand");
  ASSERT_TRUE(WriteScrambledLines(path, first));
  // A fixed seed gives the same kill delays on every run.
  std::mt19937 random(11);
  int seen_first = 0, seen_second = 0;
  for (int round = 0; round < 30; ++round) {
    const pid_t pid = fork();
    // The child alternates the two contents forever and stops only when it is killed.
    if (pid == 0) {
      for (int i = 0;; ++i) WriteScrambledLines(path, i % 2 ? first : second);
    }
    // Waits between 2000 and 21999 microseconds before the kill.
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 20000));
    kill(pid, SIGKILL);
    // Reaps the child, so nothing is writing the file when it is read.
    waitpid(pid, nullptr, 0);
    const Lines lines = ReadScrambledLines(path);
    ASSERT_TRUE(lines == first || lines == second) << "round " << round << ": " << lines.size() << " lines";
    (lines == first ? seen_first : seen_second)++;
  }
  EXPECT_GT(seen_first + seen_second, 0);
}

}  // namespace

namespace {

// Runs command through the shell and returns everything it printed on standard output, or an empty
// string if the pipe cannot be opened.
std::string RunTool(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  pclose(pipe);
  return out;
}

TEST(RvCat, ScramblesStdinAndPrintsAFileUnscrambled) {
  TempFolder folder;
  const std::string tool = std::string(KEL_TOOLS_DIR) + "/rv-cat";
  const std::string plain = folder.Write("plain.txt", "Die Straße\r\n\n/media/Bücher/\n");
  // The input mixes CR LF and LF line ends; the output must match Scrambled, with CR LF after each
  // line.
  const std::string scrambled = RunTool(tool + " --scramble < '" + plain + "'");
  EXPECT_EQ(scrambled, Scrambled({"Die Straße", "", "/media/Bücher/"}));
  folder.Write("Letztes.rv", scrambled);
  // Printing unscrambles each line and ends it with LF only.
  EXPECT_EQ(RunTool(tool + " '" + folder.Path() + "Letztes.rv'"), "Die Straße\n\n/media/Bücher/\n");
  // The appended echo prints the tool's exit status: a missing file must give 1, and its error
  // text is thrown away.
  EXPECT_EQ(RunTool(tool + " '" + folder.Path() + "missing.rv' 2>/dev/null; echo $?"), "1\n");
}

}  // namespace
