#include "player/book/book_file_lookup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace {

TEST(BookFileLookup, FindsNamesAsWindowsWould) {
  TempFolder outer;
  const std::string book = outer.Path() + "book/";
  outer.Write("book/ncc.html", "n");
  outer.Write("book/Chapter.SMIL", "c");
  outer.Write("book/Audio/Part1.MP3", "a");
  outer.Write("book/dup/ABC.smil", "upper");
  outer.Write("book/dup/abc.smil", "lower");
  outer.Write("book/dup/Abc.smil", "mixed");
  outer.Write("book/back\\slash.smil", "literal");
  outer.Write("book/sub/x.smil", "x");
  outer.Write("secret.smil", "outside");
  mkdir((book + "folder.smil").c_str(), 0700);
  mkfifo((book + "pipe.smil").c_str(), 0600);

  struct Case {
    const char* name;
    const char* found;  // below the book folder; "" for nothing
  } cases[] = {
      {"ncc.html", "ncc.html"},
      {"NCC.HTML", "ncc.html"},
      {"chapter.smil", "Chapter.SMIL"},
      {"audio/part1.mp3", "Audio/Part1.MP3"},
      {"AUDIO\\PART1.mp3", "Audio/Part1.MP3"},           // Windows separators
      {"dup/abc.smil", "dup/abc.smil"},                  // the exact name first
      {"dup/aBC.smil", "dup/ABC.smil"},                  // else the first match in byte order
      {"back\\slash.smil", "back\\slash.smil"},          // a file whose name holds one
      {"./sub/../sub//x.smil", "./sub/../sub//x.smil"},  // as given, when it is there
      {"./SUB/../sub//X.smil", "sub/x.smil"},
      {"sub/../../secret.smil", ""},  // out of the book
      {"../book/ncc.html", ""},
      {"../secret.smil", ""},
      {"", ""},             // the folder itself
      {"folder.smil", ""},  // a folder is no file
      {"FOLDER.SMIL", ""},
      {"pipe.smil", ""},  // nor is a pipe
      {"missing.smil", ""},
      {"ncc.html/x", ""},
  };
  for (const Case& c : cases) {
    std::string expected = *c.found ? book + c.found : "";
    EXPECT_EQ(FindBookFile(book, c.name), expected) << c.name;
  }
}

TEST(BookFileReader, ReadsLinesAsATextModeFileDoes) {
  TempFolder folder;
  const std::string longLine(200000, 'x');
  const std::string nul("nul\0byte", 8);
  folder.Write("a.txt", "one\r\ntwo\n\n\r\nthree\rstill three\n" + nul + "\r\n" + longLine + "\r\nlast");
  BookFileReader reader;
  ASSERT_TRUE(reader.Open(folder.Path(), "A.TXT"));
  std::vector<std::string> lines;
  for (std::string line; reader.ReadLine(line);) lines.push_back(line);
  const std::vector<std::string> expected = {"one", "two",    "",    "", "three\rstill three",
                                             nul,   longLine, "last"};
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(lines[i] == expected[i]) << "line " << i;
  EXPECT_FALSE(reader.Open(folder.Path(), "b.txt"));
  EXPECT_FALSE(reader.IsOpen());
  std::string line;
  EXPECT_FALSE(reader.ReadLine(line));

  folder.Write("empty.txt", "");
  ASSERT_TRUE(reader.Open(folder.Path(), "empty.txt"));
  EXPECT_FALSE(reader.ReadLine(line));
}

// A reader looks ahead and comes back: near (within what it has read in)
// and far (past several reads of the file), and from the end of the file.
TEST(BookFileReader, ComesBackToAPlaceItWasAt) {
  TempFolder folder;
  std::string text;
  std::vector<std::string> all;
  for (int i = 0; i < 30000; ++i) {
    all.push_back("line " + std::to_string(i) + std::string(i % 7, '-'));
    text += all.back() + (i % 3 ? "\n" : "\r\n");
  }
  folder.Write("a.txt", text + "no end");
  all.push_back("no end");
  BookFileReader reader;
  ASSERT_TRUE(reader.Open(folder.Path(), "a.txt"));
  std::string line;
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(reader.ReadLine(line));
  for (const int ahead : {1, 5, 20000, 40000}) {
    SCOPED_TRACE(ahead);
    const long long place = reader.Tell();
    std::string first;
    ASSERT_TRUE(reader.ReadLine(first));
    for (int i = 1; i < ahead && reader.ReadLine(line);) ++i;
    ASSERT_TRUE(reader.Seek(place));
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, first);
  }
  std::vector<std::string> rest;
  rest.push_back(line);
  while (reader.ReadLine(line)) rest.push_back(line);
  EXPECT_EQ(rest, std::vector<std::string>(all.begin() + 13, all.end()));  // each try read one more
}

}  // namespace

namespace {

TEST(FileInBook, ABooksFilesComeFromInsideItsFolder) {
  TempFolder outer;
  const std::string book = outer.Path() + "book/";
  outer.Write("book/text.html", "t");
  outer.Write("book/Audio/a0.MP3", "a");
  outer.Write("secret.html", "outside");
  outer.Write("other/x.mp3", "outside");
  mkdir((book + "sub").c_str(), 0700);
  mkfifo((book + "pipe.mp3").c_str(), 0600);
  ASSERT_EQ(symlink((outer.Path() + "secret.html").c_str(), (book + "link-out.html").c_str()), 0);
  ASSERT_EQ(symlink("text.html", (book + "link-in.html").c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", (book + "zero.html").c_str()), 0);

  struct Case {
    std::string path;
    const char* found;  // below the book folder; "" for nothing
  } cases[] = {
      {book + "text.html", "text.html"},
      {book + "TEXT.HTML", "text.html"},
      {book + "audio/a0.mp3", "Audio/a0.MP3"},
      {book + "./sub/../text.html", "./sub/../text.html"},  // as given, when it is there
      {book + "link-in.html", "link-in.html"},              // a link that stays in the book
      {book + "../secret.html", ""},                        // ".." out of the book
      {book + "sub/../../other/x.mp3", ""},
      {book + "../../../../../../../../etc/passwd", ""},
      {outer.Path() + "secret.html", ""},  // a full path elsewhere
      {"/etc/passwd", ""},
      {book + "/etc/passwd", ""},    // an absolute name the book gave: looked for in the book
      {book + "link-out.html", ""},  // a link that leads out
      {book + "zero.html", ""},      // a device
      {book + "pipe.mp3", ""},       // a pipe
      {book + "sub", ""},            // a folder
      {book + "./", ""},
      {book, ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    const std::string expected = *c.found ? book + c.found : "";
    EXPECT_EQ(FileInBook(book, c.path), expected) << c.path;
  }
  EXPECT_EQ(FileInBook("", book + "text.html"), "");
}

TEST(ReadFileHead, ReadsABoundedHeadOfRegularFilesOnly) {
  TempFolder folder;
  const std::string big(300 * 1024, 'x');
  folder.Write("big.html", big);
  folder.Write("small.html", "abc");
  folder.Write("empty.html", "");
  mkfifo((folder.Path() + "pipe.html").c_str(), 0600);
  struct Case {
    std::string path;
    size_t maxBytes;
    bool read;
    std::string bytes;
  } cases[] = {
      {folder.Path() + "big.html", 100 * 1024 + 7, true, big.substr(0, 100 * 1024 + 7)},
      {folder.Path() + "big.html", std::string::npos, true, big},
      {folder.Path() + "small.html", 1 << 20, true, "abc"},
      {folder.Path() + "empty.html", 10, true, ""},
      {folder.Path() + "pipe.html", 10, false, ""},  // no writer: refused, not waited on
      {"/dev/zero", 10, false, ""},
      {folder.Path(), 10, false, ""},
      {folder.Path() + "missing.html", 10, false, ""},
  };
  for (const Case& c : cases) {
    std::string bytes = "old";
    EXPECT_EQ(ReadFileHead(c.path, c.maxBytes, bytes), c.read) << c.path;
    EXPECT_EQ(bytes, c.bytes) << c.path;
  }
}

}  // namespace
