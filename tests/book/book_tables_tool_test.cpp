// The book-tables tool over the real books beside the checkout, compared with
// the golden files in tests/book/golden/ (KEL_UPDATE_GOLDEN=1 rewrites them),
// and over a folder without a book.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_folder.h"

namespace {

struct ToolRun {
  int status = -1;
  std::string out, err;
};

ToolRun RunTool(const std::string& folder) {
  TempFolder scratch;
  std::string command = "'" KEL_TOOLS_DIR "/book-tables' '" + folder + "' >'" + scratch.Path() + "out' 2>'" +
                        scratch.Path() + "err'";
  ToolRun run;
  int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = scratch.Read("out");
  run.err = scratch.Read("err");
  return run;
}

class RealBook : public ::testing::TestWithParam<const char*> {};

TEST_P(RealBook, ReadsAsTheGoldenFileSays) {
  const std::string folder = std::string(KEL_SHARED_BOOKS_DIR) + "/" + GetParam();
  if (!std::filesystem::exists(folder + "/ncc.html")) GTEST_SKIP() << "no book at " << folder;
  ToolRun run = RunTool(folder);  // without the final "/": the tool adds it
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The text documents are named by full path; the golden files hold "@/".
  std::string out = run.out;
  const std::string prefix = folder + "/";
  for (size_t at; (at = out.find(prefix)) != std::string::npos;) out.replace(at, prefix.size(), "@/");

  const std::string golden = std::string(KEL_SOURCE_DIR) + "/tests/book/golden/" + GetParam() + ".txt";
  if (std::getenv("KEL_UPDATE_GOLDEN")) {
    std::ofstream(golden, std::ios::binary) << out;
    GTEST_SKIP() << "rewrote " << golden;
  }
  std::string expected = ReadFile(golden);
  ASSERT_FALSE(expected.empty()) << "no golden file " << golden;
  // Line by line, so that a difference shows where it is.
  std::istringstream got(out), want(expected);
  std::string a, b;
  for (int line = 1; std::getline(want, b); ++line) {
    ASSERT_TRUE(std::getline(got, a)) << "output ends before line " << line;
    ASSERT_EQ(a, b) << "line " << line;
  }
  EXPECT_FALSE(std::getline(got, a)) << "more output than the golden file: " << a;
}

INSTANTIATE_TEST_SUITE_P(Books, RealBook,
                         ::testing::Values("daisy-brochure-en", "dontworrybehappy-en-tts", "gongitsune-ja",
                                           "mental-health-en-tts", "mountains-skip-en-win1252"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

TEST(BookTablesTool, FolderWithoutABook) {
  TempFolder empty;
  ToolRun run = RunTool(empty.Path());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Could not open ncc.html!\n");
}

TEST(BookTablesTool, EscapesCellsOnOneLine) {
  TempFolder book;
  book.Write("ncc.html",
             "<head>\n<meta name=\"dc:title\" content=\"a\\b\tc\rd\"/>\n</head>\n<body>\n"
             "<h1 id=\"x\"><a href=\"m#x\">Tab&#9;here&#10;&#13;</a></h1>\n</body>\n");
  ToolRun run = RunTool(book.Path());
  ASSERT_EQ(run.status, 0);
  // A CR alone is a line end, which reads as a blank; the heading's
  // characters come from references.
  EXPECT_NE(run.out.find("title\ta\\\\b\\tc d\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("[HeadingList]\n0\t1\tTab\\there\\n\\r\tm\t\t\t0\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("[TocTree]\n1\t0\tTab\\there\\n\\r\n"), std::string::npos) << run.out;
}

}  // namespace
