#pragma once
// The book finder's work without a window: the recursive search of a drive
// for DAISY books, the links of a disc's "discinfo.html", the title of each
// book (the text of its first heading) and the scrambled book list file that
// keeps a drive's books between runs.
//
// A book folder is a path without trailing "/" ("/media/stick/book"; the
// root file system's root is ""). Letter case is kept: names on this system
// are case-sensitive. GUI thread or any thread; no shared state.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The name of a drive's book list file: "Buecher_" + the drive's root with
// every "/" replaced by "_" + ".rv" ("/" gives "Buecher__.rv"); in a root that
// holds "_" or "%", those are written "%5F" and "%25", so that every root has
// a name of its own ("/media/a_b/" gives "Buecher__media_a%5Fb_.rv").
std::string BookListFileName(const std::string& root);

// The book path a "discinfo.html" link's href gives, to be put after the
// index's own path: the href without its leading full stop, each "\" turned
// into "/" ("./book1/ncc.html" gives "/book1/ncc.html"); "" for a link that
// does not begin with a full stop.
std::string DiscinfoLinkPath(std::string_view href);

// True when a and b name the same folder, a trailing "/" aside. Letter case
// counts: "Band" and "band" are two folders here (a disc index's link in
// another case is brought to the folder's real name before it is listed).
bool SameBookFolder(std::string_view a, std::string_view b);
// Appends folder to folders unless the same folder (SameBookFolder) is
// already listed: a disc index's link and the ncc.html it names give one
// book, while a book in a folder above or beside a listed one is a book of
// its own. True when it was appended.
bool AddBookFolder(std::vector<std::string>& folders, const std::string& folder);

// Depth first below folder (ending in "/"), entries in byte order of their
// names: every file whose lower-case name holds "ncc.html" gives its book
// folder, every "discinfo.html" the folders its links name (each found as
// the reader finds a book's files, regardless of letter case); each is added
// with AddBookFolder, in the order found. The search stays on folder's file
// system and never follows a symbolic link to a folder; a folder that cannot
// be read adds nothing.
void SearchBooks(const std::string& folder, std::vector<std::string>& folders);

// Reads the titles of books. The code page an NCC declares ("ncc:charset")
// stays for the books read after it by the same reader.
class BookTitleReader {
 public:
  // The title of the first heading of the book's ncc.html, as the book
  // engine reads it ("" when it has no heading or an empty one). False when
  // the file does not open.
  bool ReadTitle(const std::string& bookFolder, std::string& title);
  int32_t CodePage() const { return m_codePage; }

 private:
  int32_t m_codePage = 0;
};

struct FoundBook {
  std::string folder;
  std::string title;
};

// The title pass over a list of book folders: each book whose ncc.html opens
// keeps its place with its title (defaultTitle when empty); the others are
// dropped.
std::vector<FoundBook> ReadBookTitles(const std::vector<std::string>& folders, BookTitleReader& reader,
                                      const std::string& defaultTitle);

// The book folders of a book list file (empty lines skipped); none when it
// cannot be read.
std::vector<std::string> ReadBookList(const std::string& path);
// Replaces the book list file with one scrambled line per book. False when it
// could not be written (the old file then stays).
bool WriteBookList(const std::string& path, const std::vector<FoundBook>& books);

// The whole list building of a drive: SearchBooks on root, the title pass,
// and the list file at listPath written with the books found.
std::vector<FoundBook> BuildBookList(const std::string& root, const std::string& listPath,
                                     BookTitleReader& reader, const std::string& defaultTitle);
