/*
 * Tests storing and reading back the folder of the last book, kept as one scrambled line in
 * Letztes.rv under the data folder. A fixture points the global DataFolder at a fresh temporary
 * folder for each test and restores it afterwards, so tests never touch the real one. The cases
 * cover replacing the stored line, line ends and extra lines, an empty or missing file, and a
 * write refused by a read-only folder.
 */
#include "player/book/last_book_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "player/book/enigma.h"
#include "player/book/folders.h"
#include "support/temp_folder.h"

namespace {

class LastBookFile : public testing::Test {
 protected:
  void SetUp() override {
    // The global's value is kept here so TearDown can put it back even after a failed test.
    saved_ = DataFolder;
    DataFolder = data_.Path();
  }
  void TearDown() override { DataFolder = saved_; }

  TempFolder data_;
  std::string saved_;
};

TEST_F(LastBookFile, StoresTheFolderScrambledAndReadsItBack) {
  const std::string folder = "/media/Bücher/Die Straße/";
  ASSERT_TRUE(StoreLastBook(folder));
  EXPECT_EQ(LastBookFilePath(), data_.Path() + "Letztes.rv");
  EXPECT_EQ(data_.Read("Letztes.rv").find("Bücher"), std::string::npos);
  std::string read = "stale";
  ASSERT_TRUE(LoadLastBook(read));
  EXPECT_EQ(read, folder);
  // A second close replaces the line rather than adding one.
  ASSERT_TRUE(StoreLastBook("/b/"));
  ASSERT_TRUE(LoadLastBook(read));
  EXPECT_EQ(read, "/b/");
}

TEST_F(LastBookFile, ReadsTheLineWithOrWithoutLineEnd) {
  const CA_Enigma enigma;
  struct Case {
    std::string bytes, folder;
  } cases[] = {
      {enigma.Scramble("/books/one/"), "/books/one/"},  // one write, no line end
      {enigma.Scramble("/books/two/") + "\r\n", "/books/two/"},
      {enigma.Scramble("/books/three/") + "\n" + enigma.Scramble("/x/"), "/books/three/"},
      {"", ""},  // an empty file names no folder, but was read
  };
  for (const Case& c : cases) {
    data_.Write("Letztes.rv", c.bytes);
    std::string read = "stale";
    ASSERT_TRUE(LoadLastBook(read));
    EXPECT_EQ(read, c.folder);
  }
}

TEST_F(LastBookFile, MissingFileIsNotRead) {
  std::string read = "kept";
  EXPECT_FALSE(LoadLastBook(read));
  EXPECT_EQ(read, "kept");
}

TEST_F(LastBookFile, ReadOnlyDataFolderKeepsTheStoredBook) {
  ASSERT_TRUE(StoreLastBook("/books/stored/"));
  // Root may write anywhere: the writer runs as nobody in a folder of root's.
  const pid_t pid = fork();
  if (pid == 0) {
    chmod(data_.Path().c_str(), 0555);
    // Only a root process drops to uid and gid 65534. Exit code 2 marks a failed drop, so only
    // code 1, a refused store, passes the check below.
    if (geteuid() == 0 && (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0))
      _exit(2);
    _exit(StoreLastBook("/books/new/") ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Write permission comes back before the folder is read again or removed.
  chmod(data_.Path().c_str(), 0700);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  std::string read;
  ASSERT_TRUE(LoadLastBook(read));
  EXPECT_EQ(read, "/books/stored/");
}

}  // namespace
