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
#include <map>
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
    // Not even the entry before the broken one stays.
    EXPECT_EQ(FilesBelow(temp.Path() + folder), std::vector<std::string>{"ncc.html"});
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

// Archives made on Linux and macOS carry no UTF-8 flag: their names are UTF-8
// when they are valid UTF-8; names from DOS and Windows file systems, and
// names that are not valid UTF-8, are code page 437.
TEST(ZipBook, NamesOfArchivesMadeElsewhere) {
  const struct {
    const char* stored;
    int host;
    const char* extracted;
  } cases[] = {
      {"Kapitel_\xc3\x9c"
       "ber.smil",
       3, "Kapitel_Über.smil"},                                  // Unix
      {"\xe6\x9c\xac/\xc3\xa9t\xc3\xa9.mp3", 19, "本/été.mp3"},  // macOS
      {"\x81"
       "ber.smil",
       3, "über.smil"},  // not UTF-8
      {"\xc3\x9c"
       ".smil",
       0, "├£.smil"},  // MS-DOS
      {"\xc3\x9c"
       "2.smil",
       10, "├£2.smil"},  // NTFS
  };
  TempFolder temp;
  std::vector<ZipEntry> entries;
  for (const auto& c : cases) entries.push_back({c.stored, c.extracted, false, c.host});
  ASSERT_TRUE(MakeZip(temp.Path() + "names.zip", entries));
  TempFolder out;
  ASSERT_EQ(ExtractZipBook(temp.Path() + "names.zip", out.Path()).result, ZipExtraction::kExtracted);
  for (const auto& c : cases) EXPECT_EQ(out.Read(c.extracted), c.extracted) << c.extracted;
}

// Names that differ only in letter case are one name, as on the system the
// books come from: the later file replaces the earlier ones, a folder of
// that name is used as it is, and a file cannot take a folder's place.
TEST(ZipBook, NamesThatDifferOnlyInCaseReplaceEachOther) {
  using Files = std::map<std::string, std::string>;
  const struct {
    const char* name;
    Files before;
    std::vector<ZipEntry> entries;
    ZipExtraction expected;
    Files after;
  } cases[] = {
      {"an earlier import's ncc.html",
       {{"ncc.html", "book A"}, {"a.smil", "A"}},
       {{"NCC.HTML", "book B"}},
       ZipExtraction::kExtracted,
       {{"NCC.HTML", "book B"}, {"a.smil", "A"}}},
      {"two earlier twins",
       {{"Ncc.html", "1"}, {"ncc.HTML", "2"}},
       {{"ncc.html", "new"}},
       ZipExtraction::kExtracted,
       {{"ncc.html", "new"}}},
      {"an existing folder in other letters",
       {{"audio/a.mp3", "old"}, {"audio/b.mp3", "kept"}},
       {{"AUDIO/", ""}, {"Audio/A.MP3", "new"}},
       ZipExtraction::kExtracted,
       {{"audio/A.MP3", "new"}, {"audio/b.mp3", "kept"}}},
      {"twins in one archive",
       {},
       {{"a.txt", "first"}, {"A.TXT", "second"}},
       ZipExtraction::kExtracted,
       {{"A.TXT", "second"}}},
      {"a file where a folder is",
       {{"Audio/x.mp3", "old"}},
       {{"ncc.html", "n"}, {"AUDIO", "file"}},
       ZipExtraction::kFailed,
       {{"Audio/x.mp3", "old"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    ASSERT_TRUE(MakeZip(temp.Path() + "book.zip", c.entries));
    TempFolder out;
    for (const auto& [name, data] : c.before) out.Write(name, data);
    EXPECT_EQ(ExtractZipBook(temp.Path() + "book.zip", out.Path()).result, c.expected);
    Files after;
    for (const std::string& name : FilesBelow(out.Path())) after[name] = out.Read(name);
    EXPECT_EQ(after, c.after);
  }
}

// A target on a file system with little room: the entry that does not fit
// stops the import and leaves nothing of it; the earlier file is whole.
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
  EXPECT_EQ(names, (std::vector<std::string>{"big.mp3"}));
}

// The central directory's record of each entry ("PK\1\2"), for archives
// whose directory lies.
std::vector<size_t> CentralRecords(const std::string& bytes) {
  std::vector<size_t> at;
  for (size_t pos = bytes.find("PK\x01\x02"); pos != std::string::npos;
       pos = bytes.find("PK\x01\x02", pos + 4))
    at.push_back(pos);
  return at;
}

void PutLe32(std::string& bytes, size_t pos, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[pos + i] = static_cast<char>(value >> (8 * i));
}

std::vector<ZipEntry> Entries(int count, const std::string& prefix, const std::string& data) {
  std::vector<ZipEntry> entries;
  for (int i = 0; i < count; ++i) entries.push_back({prefix + std::to_string(i) + ".mp3", data});
  return entries;
}

// Archives past the limits, and archives whose directory lies about the
// sizes: each is refused before it fills the disk, and the target holds
// exactly what it held before, nothing of the import (no file, no temporary
// file, no folder it made).
TEST(ZipBook, ArchivesPastTheLimitsAreRefusedAndLeaveNothing) {
  TempFolder temp;
  const std::string zeros(1 << 20, '\0');
  const std::string small = temp.Path() + "small.zip";
  ASSERT_TRUE(MakeZip(small, Entries(3, "audio/", zeros)));
  const std::string honest = ReadFile(small);
  ASSERT_EQ(CentralRecords(honest).size(), 3u);
  ASSERT_LT(honest.size(), 50000u);  // 3 MiB of zeros pack small
  // As found: three entries whose directory claims 3.5 GiB each.
  std::string bomb = honest;
  for (size_t at : CentralRecords(bomb)) PutLe32(bomb, at + 24, 0xE0000000u);
  // A directory that claims far less than the entries hold.
  std::string understated = honest;
  for (size_t at : CentralRecords(understated)) PutLe32(understated, at + 24, 1000);
  const ZipLimits defaults;
  const ZipLimits twoMiB{2 << 20, 100000};
  const ZipLimits twoEntries{uint64_t{4} << 30, 2};
  struct Case {
    const char* name;
    std::string content;
    ZipLimits limits;
    ZipExtraction expected;
  };
  const Case cases[] = {
      {"three entries claiming 3.5 GiB each", bomb, defaults, ZipExtraction::kTooLarge},
      {"3 MiB over a limit of 2 MiB", honest, twoMiB, ZipExtraction::kTooLarge},
      {"three entries over a limit of two", honest, twoEntries, ZipExtraction::kTooLarge},
      {"sizes understated", understated, defaults, ZipExtraction::kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder out;
    out.Write("ncc.html", "earlier book");
    out.Write("audio/0.mp3", "earlier audio");
    const std::string path = temp.Path() + "case.zip";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
    const ZipExtractionReport r = ExtractZipBook(path, out.Path(), c.limits);
    EXPECT_EQ(r.result, c.expected);
    EXPECT_TRUE(r.written.empty());
    EXPECT_EQ(FilesBelow(out.Path()), (std::vector<std::string>{"audio/0.mp3", "ncc.html"}));
    EXPECT_EQ(out.Read("audio/0.mp3"), "earlier audio");
  }
  // Exactly at the limits is within them; a folder the import made for an
  // archive it then refused is gone again.
  TempFolder out;
  EXPECT_EQ(ExtractZipBook(small, out.Path(), {3 << 20, 3}).result, ZipExtraction::kExtracted);
  EXPECT_EQ(FilesBelow(out.Path()), (std::vector<std::string>{"audio/0.mp3", "audio/1.mp3", "audio/2.mp3"}));
  TempFolder fresh;
  const std::string path = temp.Path() + "understated.zip";
  std::ofstream(path, std::ios::binary) << understated;
  EXPECT_EQ(ExtractZipBook(path, fresh.Path()).result, ZipExtraction::kFailed);
  EXPECT_TRUE(fs::is_empty(fresh.Path()));
}

// Fifty thousand small entries in one folder: all of them, within the
// default limits, or none under a lower one.
TEST(ZipBook, FiftyThousandEntries) {
  TempFolder temp;
  const std::string zip = temp.Path() + "many.zip";
  ASSERT_TRUE(MakeZip(zip, Entries(50000, "pars/", "x")));
  TempFolder out;
  const ZipExtractionReport r = ExtractZipBook(zip, out.Path());
  EXPECT_EQ(r.result, ZipExtraction::kExtracted);
  EXPECT_EQ(r.written.size(), 50000u);
  EXPECT_EQ(std::distance(fs::directory_iterator(out.Path() + "pars"), fs::directory_iterator()), 50000);
  TempFolder refused;
  EXPECT_EQ(ExtractZipBook(zip, refused.Path(), {uint64_t{4} << 30, 49999}).result, ZipExtraction::kTooLarge);
  EXPECT_TRUE(fs::is_empty(refused.Path()));
}

}  // namespace
