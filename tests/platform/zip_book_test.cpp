// Extracting zipped books: what lands where, what is refused, what a broken
// archive or a full disk leaves behind, and how entry names are read.
#include "platform/zip_book.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/book_data_files.h"
#include "support/gui_zip_archives.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& item : fs::recursive_directory_iterator(folder))
    if (!item.is_directory()) files.push_back(fs::relative(item.path(), folder).string());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(ZipBook, EntriesLandBelowTheTargetWithTheirFolders) {
  TempFolder temp;
  const std::string zip = temp.Path() + "book.zip";
  ASSERT_TRUE(MakeZip(zip, {{"ncc.html", "<h1>x</h1>"},
                            {"audio/", ""},
                            {"audio/a.mp3", std::string(200000, 'a')},
                            {"deep\\er\\b.smil", "smil"},  // backslashes separate as well
                            {"./c.txt", "c"}}));
  fs::create_directory(temp.Path() + "out");
  const ZipExtractionReport r = ExtractZipBook(zip, temp.Path() + "out/");
  EXPECT_EQ(r.result, ZipExtraction::kExtracted);
  EXPECT_TRUE(r.skipped.empty());
  EXPECT_EQ(FilesBelow(temp.Path() + "out"),
            (std::vector<std::string>{"audio/a.mp3", "c.txt", "deep/er/b.smil", "ncc.html"}));
  EXPECT_EQ(ReadFile(temp.Path() + "out/audio/a.mp3"), std::string(200000, 'a'));
  EXPECT_EQ(fs::status(temp.Path() + "out/ncc.html").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST(ZipBook, EntriesThatWouldLeaveTheTargetAreSkipped) {
  TempFolder temp;
  fs::create_directories(temp.Path() + "out");
  fs::create_directories(temp.Path() + "elsewhere");
  fs::create_directory_symlink(temp.Path() + "elsewhere", temp.Path() + "out/link");
  const std::string zip = temp.Path() + "evil.zip";
  ASSERT_TRUE(MakeZip(zip, {{"../escaped.txt", "x"},
                            {"sub/../../escaped2.txt", "x"},
                            {"sub/..", "x"},
                            {"/tmp/absolute.txt", "x"},
                            {"\\rooted.txt", "x"},
                            {"C:/drive.txt", "x"},
                            {"link/through.txt", "x"},
                            {"link/deeper/through.txt", "x"},
                            {"ncc.html", "book"}}));
  const ZipExtractionReport r = ExtractZipBook(zip, temp.Path() + "out/");
  EXPECT_EQ(r.result, ZipExtraction::kExtracted);
  EXPECT_EQ(r.skipped.size(), 8u);
  EXPECT_EQ(r.written, std::vector<std::string>{"ncc.html"});
  EXPECT_EQ(FilesBelow(temp.Path() + "out"), std::vector<std::string>{"ncc.html"});
  EXPECT_TRUE(fs::is_empty(temp.Path() + "elsewhere"));
  EXPECT_FALSE(fs::exists(temp.Path() + "escaped.txt"));
  EXPECT_FALSE(fs::exists(temp.Path() + "escaped2.txt"));
  EXPECT_FALSE(fs::exists("/tmp/absolute.txt"));
}

TEST(ZipBook, EarlierFilesAreReplacedOrKept) {
  TempFolder temp;
  temp.Write("out/ncc.html", "old book");
  temp.Write("out/other.txt", "of an earlier import");
  fs::permissions(temp.Path() + "out/ncc.html", fs::perms::owner_read | fs::perms::group_read);
  const std::string zip = temp.Path() + "book.zip";
  ASSERT_TRUE(MakeZip(zip, {{"ncc.html", "new book"}}));
  EXPECT_EQ(ExtractZipBook(zip, temp.Path() + "out/").result, ZipExtraction::kExtracted);
  EXPECT_EQ(temp.Read("out/ncc.html"), "new book");
  EXPECT_EQ(temp.Read("out/other.txt"), "of an earlier import");
  EXPECT_EQ(FilesBelow(temp.Path() + "out"), (std::vector<std::string>{"ncc.html", "other.txt"}));
}

// Broken archives: nothing extracted wrongly, earlier files whole, no
// temporary file left.
TEST(ZipBook, BrokenArchivesStopWithoutHarm) {
  TempFolder temp;
  const std::string good = temp.Path() + "good.zip";
  ASSERT_TRUE(MakeZip(good, {{"a.txt", "first entry"}, {"ncc.html", std::string(100000, 'n') + "end"}}));
  const std::string bytes = ReadFile(good);
  struct Case {
    const char* name;
    std::string content;
    ZipExtraction expected;
  };
  std::string corrupt = bytes;
  // The second entry's compressed data, well inside it.
  const size_t second = corrupt.find("ncc.html");
  ASSERT_NE(second, std::string::npos);
  for (size_t i = second + 20; i < second + 60; ++i) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);
  const Case cases[] = {
      {"corrupt", corrupt, ZipExtraction::kFailed},
      {"truncated", bytes.substr(0, bytes.size() / 2), ZipExtraction::kNoArchive},
      {"empty", "", ZipExtraction::kNoArchive},
      {"not a zip", "hello, this is text", ZipExtraction::kNoArchive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = std::string("out-") + c.name + "/";
    temp.Write(folder + "ncc.html", "earlier book");
    const std::string path = temp.Path() + c.name + ".zip";
    std::ofstream(path, std::ios::binary) << c.content;
    const ZipExtractionReport r = ExtractZipBook(path, temp.Path() + folder);
    EXPECT_EQ(r.result, c.expected);
    EXPECT_EQ(temp.Read(folder + "ncc.html"), "earlier book");
    for (const std::string& f : FilesBelow(temp.Path() + folder))
      EXPECT_TRUE(f == "ncc.html" || f == "a.txt") << f;
  }
  // An archive with no entries extracts nothing (the library may not take it for one).
  ASSERT_TRUE(MakeZip(temp.Path() + "none.zip", {}));
  fs::create_directory(temp.Path() + "out-none");
  EXPECT_NE(ExtractZipBook(temp.Path() + "none.zip", temp.Path() + "out-none/").result,
            ZipExtraction::kFailed);
  EXPECT_TRUE(fs::is_empty(temp.Path() + "out-none"));
}

TEST(ZipBook, EntryNamesInUtf8AndCodePage437) {
  TempFolder temp;
  const std::string zip = temp.Path() + "names.zip";
  ASSERT_TRUE(MakeZip(zip, {{"B\xc3\xbc"
                             "cher/\xc3\x9f.txt",
                             "utf8", true},
                            {"\x81"
                             "ber \x84rger.txt",
                             "437"},
                            {"\xe1"
                             "e.txt",
                             "437 sharp s"}}));
  fs::create_directory(temp.Path() + "out");
  EXPECT_EQ(ExtractZipBook(zip, temp.Path() + "out/").result, ZipExtraction::kExtracted);
  EXPECT_EQ(temp.Read("out/Bücher/ß.txt"), "utf8");
  EXPECT_EQ(temp.Read("out/über ärger.txt"), "437");
  EXPECT_EQ(temp.Read("out/ße.txt"), "437 sharp s");
  EXPECT_EQ(Cp437ToUtf8("a\x8e\x99\x9a\xff"), "aÄÖÜ\xc2\xa0");
}

// A target on a file system with little room: the entry that does not fit
// stops the import and leaves no partial file; the earlier file is whole.
TEST(ZipBook, AFullDiskStopsTheImport) {
  TempFolder temp;
  const std::string zip = temp.Path() + "big.zip";
  std::string noise(3 << 20, '\0');
  uint32_t x = 12345;
  for (char& c : noise) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  ASSERT_TRUE(MakeZip(zip, {{"small.txt", "fits"}, {"big.mp3", noise}, {"after.txt", "never"}}));
  fs::create_directory(temp.Path() + "full");
  std::string text;
  const int status = RunInChildForOutput(
      [&](std::string* out) {
        const std::string target = temp.Path() + "full";
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", target.c_str(), "tmpfs", 0, "size=1m") != 0)
          return 77;
        std::ofstream(target + "/big.mp3") << "earlier";
        const ZipExtractionReport r = ExtractZipBook(zip, target + "/");
        *out = std::to_string(static_cast<int>(r.result)) + "\n" + ReadFile(target + "/big.mp3") + "\n";
        for (const auto& item : fs::directory_iterator(target))
          *out += item.path().filename().string() + "\n";
        return 0;
      },
      &text);
  if (status == 77) GTEST_SKIP() << "no mount namespace for a small file system here";
  ASSERT_EQ(status, 0);
  std::istringstream lines(text);
  std::string result, earlier;
  std::getline(lines, result);
  std::getline(lines, earlier);
  EXPECT_EQ(result, std::to_string(static_cast<int>(ZipExtraction::kFailed)));
  EXPECT_EQ(earlier, "earlier");
  std::vector<std::string> names;
  for (std::string n; std::getline(lines, n);) names.push_back(n);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"big.mp3", "small.txt"}));
}

}  // namespace
