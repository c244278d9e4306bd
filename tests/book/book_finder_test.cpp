// The book finder without a window: the links of a disc index, the list file
// name, the prefix rule, the recursive search over a drive with books at
// several depths, a disc index, a link loop, an unreadable folder and another
// file system below it, the titles, and the scrambled list file.
#include "player/book/book_finder.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "player/book/enigma.h"
#include "support/book_data_files.h"
#include "support/book_layouts.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string Ncc(const std::string& title, const std::string& extraHead = "") {
  return "<html>\n<head>\n" + extraHead + "</head>\n<body>\n<h1 id=\"h1\"><a href=\"a.smil#p1\">" + title +
         "</a></h1>\n<h2><a href=\"a.smil#p2\">Second</a></h2>\n</body>\n</html>\n";
}

TEST(BookFinder, DiscinfoLinks) {
  struct Case {
    const char* href;
    const char* path;
  } cases[] = {
      {"./book1/ncc.html", "/book1/ncc.html"},
      {"./Sub/Book/NCC.HTML", "/Sub/Book/NCC.HTML"},  // letter case kept
      {".\\book2\\ncc.html", "/book2/ncc.html"},      // written on Windows
      {"book3/ncc.html", ""},                         // no full stop
      {"http://example.org/ncc.html", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DiscinfoLinkPath(c.href), c.path) << c.href;
}

TEST(BookFinder, ListFileNamesFollowTheRoot) {
  EXPECT_EQ(BookListFileName("/"), "Buecher__.rv");
  EXPECT_EQ(BookListFileName("/media/stick/"), "Buecher__media_stick_.rv");
  EXPECT_EQ(BookListFileName("/mnt/my disk/"), "Buecher__mnt_my disk_.rv");
  EXPECT_EQ(BookListFileName(""), "Buecher_.rv");
  // Roots that the plain form would give one name each get names of their own.
  const std::vector<std::string> roots = {"/media/a_b/",  "/media/a/b/",  "/media/a%5Fb/", "/media/a%b/",
                                          "/media/a_/b/", "/media/a//b/", "/media/_a/",    "/media//a/"};
  std::set<std::string> names;
  for (const std::string& root : roots) names.insert(BookListFileName(root));
  EXPECT_EQ(names.size(), roots.size());
  EXPECT_EQ(BookListFileName("/media/a_b/"), "Buecher__media_a%5Fb_.rv");
  EXPECT_EQ(BookListFileName("/media/a/b/"), "Buecher__media_a_b_.rv");
}

TEST(BookFinder, AFolderIsLeftOutOnlyWhenTheSameFolderIsListed) {
  std::vector<std::string> folders;
  EXPECT_TRUE(AddBookFolder(folders, "/d/book1"));
  EXPECT_TRUE(AddBookFolder(folders, "/d/book"));     // begins a listed folder: a book of its own
  EXPECT_FALSE(AddBookFolder(folders, "/d/book1"));   // the same again
  EXPECT_FALSE(AddBookFolder(folders, "/d/book1/"));  // as a disc index's link writes it
  EXPECT_TRUE(AddBookFolder(folders, "/d/Book1"));    // names here are case-sensitive: another folder
  EXPECT_TRUE(AddBookFolder(folders, "/d/book10"));
  EXPECT_TRUE(AddBookFolder(folders, "/d"));  // the drive's own book, above the others
  EXPECT_FALSE(AddBookFolder(folders, "/d/"));
  EXPECT_EQ(folders, (std::vector<std::string>{"/d/book1", "/d/book", "/d/Book1", "/d/book10", "/d"}));
}

// A drive of books: at its root, at several depths, a disc index with two
// books, a book whose sub-folder holds a book, a link loop, a link to a book
// elsewhere, and files that look alike.
struct DriveFixture {
  TempFolder temp;
  std::string root;
  DriveFixture() : root(temp.Path() + "drive/") {
    temp.Write("drive/ncc.html", Ncc("Root book"));
    temp.Write("drive/a/deep/er/still/ncc.html", Ncc("Deep book"));
    temp.Write("drive/b/NCC.HTML", Ncc("Upper case"));
    temp.Write("drive/disc/discinfo.html",
               "<html><body>\n<a href=\"./one/ncc.html\">One</a>\n"
               "<p><a href=\"./two/ncc.html\">Two</a></p>\n"
               "<a href=\"elsewhere/ncc.html\">not relative</a>\n</body></html>\n");
    temp.Write("drive/disc/one/ncc.html", Ncc("Disc one"));
    temp.Write("drive/disc/two/ncc.html", Ncc("Disc two"));
    temp.Write("drive/nested/a/ncc.html", Ncc("Inner"));  // "a" comes before "ncc.html"
    temp.Write("drive/nested/ncc.html", Ncc("Outer"));
    temp.Write("drive/notes/readme.txt", "nothing");
    fs::create_directory_symlink("..", root + "a/loop");
    temp.Write("outside/ncc.html", Ncc("Outside"));
    fs::create_directory_symlink(temp.Path() + "outside", root + "linked");
  }
};

std::vector<std::string> Relative(const std::string& root, const std::vector<std::string>& folders) {
  std::vector<std::string> out;
  const std::string base = root.substr(0, root.size() - 1);
  for (const std::string& f : folders) {
    EXPECT_EQ(f.compare(0, base.size(), base), 0) << f;
    out.push_back(f.size() > base.size() ? f.substr(base.size() + 1) : "");
  }
  return out;
}

TEST(BookFinder, SearchFindsTheBooksInDepthFirstOrder) {
  DriveFixture d;
  std::vector<std::string> folders;
  SearchBooks(d.root, folders);
  // Every book once, the root's and the outer one of "nested" included
  // although their folders begin others; the disc index's books come from
  // its links, and its link that is not relative gives the index's own folder
  // (the title pass drops it: no ncc.html there).
  EXPECT_EQ(Relative(d.root, folders),
            (std::vector<std::string>{"a/deep/er/still", "b", "disc/one", "disc/two", "disc", "", "nested/a",
                                      "nested"}));
}

TEST(BookFinder, DiscIndexGivesItsBooksInItsOrder) {
  TempFolder temp;
  // The index at the top, met before the folders of its books: the books
  // stand in the index's order, not in the order of their folders.
  temp.Write("cd/discinfo.html", "<a href=\"./zz2/NCC.html\">2</a>\n<a href=\"./zz1/ncc.html\">1</a>\n");
  temp.Write("cd/zz1/ncc.html", Ncc("One"));
  temp.Write("cd/zz2/NCC.html", Ncc("Two"));
  std::vector<std::string> folders;
  SearchBooks(temp.Path() + "cd/", folders);
  EXPECT_EQ(folders, (std::vector<std::string>{temp.Path() + "cd/zz2", temp.Path() + "cd/zz1"}));
}

// A disc index written as other producers write it: on one line or with CR
// line ends, several links on a line, attributes before href, single quotes,
// tags in capitals and a tag over lines. Every link gives its book, in the
// index's order; a link in a comment is no link.
TEST(BookFinder, DiscIndexInAnyLayoutListsEveryBook) {
  const std::string links[] = {
      "<a id='l1' class=\"book\" href='./one/ncc.html'>One</a>",
      "<A title=\"x > y\" HREF=\"./two/ncc.html\">Two</A>",
      "<a\nhref\n=\n'./three/ncc.html'\n>Three</a>",
      "<!-- <a href=\"./gone/ncc.html\">old</a> -->",
      "<a href='./four/ncc.html' id='l4'>Four</a>",
  };
  struct Case {
    const char* what;
    const char* lineEnd;
    const char* between;
  } cases[] = {{"one line", "", " "}, {"CR only", "\r", "\r"}, {"one link a line", "\n", "\n"}};
  for (const Case& c : cases) {
    TempFolder temp;
    std::string index = std::string("<html><head><title>Disc</title></head>") + c.lineEnd + "<body><p>";
    for (const std::string& link : links) index += link + c.between;
    index += std::string("</p></body></html>") + c.lineEnd;
    temp.Write("cd/discinfo.html", index);
    for (const char* book : {"one", "two", "three", "four"})
      temp.Write(std::string("cd/") + book + "/ncc.html", Ncc(book));
    std::vector<std::string> folders;
    SearchBooks(temp.Path() + "cd/", folders);
    EXPECT_EQ(Relative(temp.Path() + "cd/", folders),
              (std::vector<std::string>{"one", "two", "three", "four"}))
        << c.what;
  }
}

// A disc written on Windows and read here: its index links "./ZBOOK/ncc.html"
// while the folder shows as "zbook" (ISO 9660 names appear in lower case), and
// two folders differ only in case. Each book is listed once, under its
// folder's real name, with its own title.
TEST(BookFinder, FoldersInAnotherLetterCase) {
  TempFolder temp;
  temp.Write("cd/discinfo.html",
             "<a href=\"./ZBOOK/ncc.html\">Z</a>\n<a href=\"./Sub/YBook/NCC.HTML\">Y</a>\n"
             "<a href=\"./GONE/ncc.html\">not there</a>\n");
  temp.Write("cd/zbook/ncc.html", Ncc("Zed"));
  temp.Write("cd/sub/ybook/Ncc.Html", Ncc("Why"));
  temp.Write("cd/Band/ncc.html", Ncc("Band eins"));
  temp.Write("cd/band/NCC.HTML", Ncc("Band zwei"));
  std::vector<std::string> folders;
  SearchBooks(temp.Path() + "cd/", folders);
  EXPECT_EQ(Relative(temp.Path() + "cd/", folders),
            (std::vector<std::string>{"Band", "band", "zbook", "sub/ybook", "GONE"}));
  BookTitleReader reader;
  std::vector<std::string> titles;
  for (const FoundBook& book : ReadBookTitles(folders, reader, "Ohne Titel")) titles.push_back(book.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Band eins", "Band zwei", "Zed", "Why"}));
}

// Runs SearchBooks in a child process without the right to read what its
// owner's modes forbid (root passes any mode, so the child gives that up),
// and, where the machine allows, with a file system of its own mounted on
// mountPoint holding a book. Returns the folders found, one a line.
std::vector<std::string> SearchAsUser(const std::string& root, const std::string& mountPoint, bool* mounted) {
  std::string text;
  const int status = RunInChildForOutput(
      [&](std::string* out) {
        char flag = '0';
        if (geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
            mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=1m") == 0) {
          std::ofstream(mountPoint + "/ncc.html") << Ncc("On another file system");
          flag = '1';
        }
        if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0) return 2;
        std::vector<std::string> folders;
        SearchBooks(root, folders);
        *out = std::string(1, flag);
        for (const std::string& f : folders) *out += f + "\n";
        return 0;
      },
      &text);
  EXPECT_EQ(status, 0);
  if (text.empty()) return {};
  *mounted = text[0] == '1';
  std::vector<std::string> lines;
  std::istringstream in(text.substr(1));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(BookFinder, AnUnreadableFolderAndAnotherFileSystemAddNothing) {
  TempFolder temp;
  temp.Write("drive/open/ncc.html", Ncc("Readable"));
  temp.Write("drive/shut/ncc.html", Ncc("Unreadable"));
  fs::create_directories(temp.Path() + "drive/mnt");
  fs::permissions(temp.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(temp.Path() + "drive/shut", fs::perms::none);
  bool mounted = false;
  const std::vector<std::string> found =
      SearchAsUser(temp.Path() + "drive/", temp.Path() + "drive/mnt", &mounted);
  fs::permissions(temp.Path() + "drive/shut", fs::perms::owner_all);
  EXPECT_EQ(found, std::vector<std::string>{temp.Path() + "drive/open"});
  if (!mounted) GTEST_LOG_(INFO) << "no mount namespace here: the other file system was not tried";
}

TEST(BookFinder, TitlesComeFromTheFirstHeadingAndTheCodePageCarriesOver) {
  TempFolder temp;
  temp.Write("one/ncc.html",
             "<html><head>\n<meta name=\"ncc:charset\" content=\"windows-1252\" />\n</head>\n"
             "<body>\n<h1 class=\"title\">\n<a href=\"a.smil#1\">Gr\xfc\xdf"
             "e &amp; mehr</a>\n</h1>\n</body></html>\n");
  // No charset line of its own: read with the code page of the book before.
  temp.Write("two/ncc.html", "<body>\n<h2><a href=\"b.smil#1\">M\xe4rchen</a></h2>\n");
  temp.Write("three/ncc.html", "<body><p>no heading</p></body>\n");
  temp.Write("four/ncc.html", "<h1><a href=\"x.smil#1\"></a></h1>\n");
  temp.Write("multi/ncc.html", "<h3 id=\"x\"><a href=\"m.smil#1\">A long\n title over\n lines</a>\n</h3>\n");
  const std::string p = temp.Path();
  BookTitleReader reader;
  const std::vector<FoundBook> books = ReadBookTitles(
      {p + "one", p + "gone", p + "two", p + "three", p + "four", p + "multi"}, reader, "Ohne Titel");
  ASSERT_EQ(books.size(), 5u);
  EXPECT_EQ(books[0].folder, p + "one");
  EXPECT_EQ(books[0].title, "Grüße & mehr");
  EXPECT_EQ(books[1].folder, p + "two");
  EXPECT_EQ(books[1].title, "Märchen");
  EXPECT_EQ(books[2].title, "Ohne Titel");
  EXPECT_EQ(books[3].title, "Ohne Titel");
  EXPECT_EQ(books[4].title, "A long title over lines");
}

TEST(BookFinder, TitlesOfBooksWithoutCharsetAreUtf8WhenValidElseWindows1252) {
  TempFolder temp;
  temp.Write("win/ncc.html",
             "<html><head></head>\n<body>\n<h1><a href=\"a.smil#1\">\xDC"
             "ber M\xFC"
             "ller</a></h1>\n");
  temp.Write("utf/ncc.html",
             "<body>\n<h1><a href=\"a.smil#1\">\xC3\x9C"
             "ber M\xC3\xBC"
             "ller</a></h1>\n");
  BookTitleReader reader;
  const std::vector<FoundBook> books =
      ReadBookTitles({temp.Path() + "win", temp.Path() + "utf"}, reader, "-");
  ASSERT_EQ(books.size(), 2u);
  EXPECT_EQ(books[0].title, "Über Müller");
  EXPECT_EQ(books[1].title, "Über Müller");
}

// Titles as other producers write their NCCs: a head with attributes and its
// charset, a link with attributes before href, single quotes, markup in the
// text, a heading over lines, HTML's named entities.
TEST(BookFinder, TitlesReadAsTheBookEngineReadsHeadings) {
  struct Case {
    const char* ncc;
    const char* title;
  } cases[] = {
      {"<html><head profile='http://www.idpf.org/'><meta content='windows-1251' name='ncc:charset'/></head>"
       "<body><h1 class='title'><a id='t' href='a.smil#1'>\xCF\xF0\xE8\xE2\xE5\xF2</a></h1></body></html>",
       "Привет"},
      {"<html><body><h2 id=\"x\"><a class=\"c\" href=\"a.smil#1\">Part <b>two</b></a></h2></body></html>",
       "Part two"},
      {"<body>\n<h1>\n  <a href=\"a.smil#1\">Chapter one:\n  The beginning</a>\n</h1>",
       "Chapter one: The beginning"},
      {"<body><h1><a href=\"a.smil#1\">Caf&eacute; gar&ccedil;on &hellip;</a></h1>", "Café garçon …"},
      {"<body><hr/><h3><a href=\"a.smil#1\">After a rule</a></h3><h1><a href=\"b.smil#1\">Later</a></h1>",
       "After a rule"},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    temp.Write("book/ncc.html", c.ncc);
    BookTitleReader reader;
    std::string title;
    ASSERT_TRUE(reader.ReadTitle(temp.Path() + "book", title)) << c.ncc;
    EXPECT_EQ(title, c.title) << c.ncc;
  }
}

constexpr BookLayout kLayouts[] = {BookLayout::kOneLine, BookLayout::kCrOnly, BookLayout::kTagPerLine,
                                   BookLayout::kAttributesTurned};

// The title of the book in folder (ending in "/") and that of its NCC in
// each layout, which must be the same.
void ExpectSameTitleInEveryLayout(const std::string& folder, const std::string& title) {
  BookTitleReader reader;
  std::string original;
  ASSERT_TRUE(reader.ReadTitle(folder.substr(0, folder.size() - 1), original)) << folder;
  EXPECT_EQ(original, title) << folder;
  for (BookLayout layout : kLayouts) {
    TempFolder relaid;
    ASSERT_GT(CopyBookRelaid(folder, relaid.Path(), layout), 0);
    BookTitleReader fresh;
    std::string read;
    ASSERT_TRUE(fresh.ReadTitle(relaid.Path().substr(0, relaid.Path().size() - 1), read));
    EXPECT_EQ(read, title) << folder << " " << LayoutName(layout);
  }
}

TEST(BookFinder, TitlesOfRealBooksInEveryLayout) {
  struct Case {
    const char* book;
    const char* title;
  } cases[] = {
      {"daisy-brochure-en", "DAISY: A GLOBAL EFFORT TO PROVIDE ACCESSIBLE INFORMATION"},
      {"dontworrybehappy-en-tts", "Don't Worry, Be Happy"},
      {"gongitsune-ja", "ごん狐"},
      {"mental-health-en-tts",
       "FOR THE FAMILY: IMPORTANT THINGS TO DO WHEN SOMEONE YOU LOVE IS MENTALLY ILL"},
      {"mountains-skip-en-win1252", "Climbing the Highest Mountain"},
  };
  for (const Case& c : cases) {
    const std::string folder = std::string(KEL_SHARED_BOOKS_DIR) + "/" + c.book + "/";
    if (!fs::exists(folder + "ncc.html")) GTEST_SKIP() << "no book at " << folder;
    ExpectSameTitleInEveryLayout(folder, c.title);
  }
}

// The same without the real books: a small book whose NCC comes laid out
// over many lines, its title wrapped, with an entity and markup in it.
TEST(BookFinder, TitleOfABuiltBookInEveryLayout) {
  TempFolder book;
  book.Write("ncc.html",
             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
             "<head>\n<meta name=\"ncc:charset\" content=\"utf-8\"/>\n</head>\n<body>\n"
             "<h1 class=\"title\" id=\"h1\">\n\t<a href=\"a.smil#p1\">M&uuml;ller's\n\tfirst "
             "<b>book</b></a>\n</h1>\n"
             "<h2 id=\"h2\"><a href=\"a.smil#p2\">Second</a></h2>\n</body>\n</html>\n");
  book.Write("a.smil", "<smil><body><par id=\"p1\"/><par id=\"p2\"/></body></smil>\n");
  ExpectSameTitleInEveryLayout(book.Path(), "Müller's first book");
}

TEST(BookFinder, BuildingWritesOneScrambledLinePerBookAndReadsBack) {
  DriveFixture d;
  // A folder in the list that holds no book of its own: the title pass drops it.
  const std::string list = d.temp.Path() + "Buecher_x.rv";
  BookTitleReader reader;
  const std::vector<FoundBook> books = BuildBookList(d.root, list, reader, "w/o title");
  std::vector<std::string> folders;
  for (const FoundBook& b : books) folders.push_back(b.folder);
  EXPECT_EQ(Relative(d.root, folders), (std::vector<std::string>{"a/deep/er/still", "b", "disc/one",
                                                                 "disc/two", "", "nested/a", "nested"}));
  EXPECT_EQ(books[0].title, "Deep book");
  EXPECT_EQ(books[1].title, "Upper case");
  EXPECT_EQ(books[4].title, "Root book");
  EXPECT_EQ(books[6].title, "Outer");
  // The file: each folder scrambled on its own line, CR LF, nothing else.
  std::ifstream in(list, std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CA_Enigma enigma;
  std::string expected;
  for (const std::string& f : folders) expected += enigma.Scramble(f) + "\r\n";
  EXPECT_EQ(raw, expected);
  EXPECT_EQ(ReadBookList(list), folders);

  // A book gone since: read again, the list drops it, the file keeps it.
  fs::remove_all(d.root + "b");
  BookTitleReader again;
  const std::vector<FoundBook> shown = ReadBookTitles(ReadBookList(list), again, "Without title");
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(shown[0].title, "Deep book");
  EXPECT_EQ(shown[1].title, "Disc one");
  EXPECT_EQ(ReadBookList(list).size(), 7u);
}

TEST(BookFinder, ListFilesWithEmptyLinesOrNoneAtAll) {
  TempFolder temp;
  CA_Enigma enigma;
  temp.Write("Buecher_a.rv", "\r\n" + enigma.Scramble("/x/one") + "\r\n\r\n" + enigma.Scramble("/x/two"));
  EXPECT_EQ(ReadBookList(temp.Path() + "Buecher_a.rv"), (std::vector<std::string>{"/x/one", "/x/two"}));
  EXPECT_TRUE(ReadBookList(temp.Path() + "missing.rv").empty());
  // A folder that cannot be written leaves no file and loses no book shown.
  EXPECT_FALSE(WriteBookList(temp.Path() + "no/such/folder.rv", {{"/x", "X"}}));
}

}  // namespace
