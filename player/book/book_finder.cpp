#include "player/book/book_finder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "player/book/book_file_lookup.h"
#include "player/book/line_match.h"
#include "player/book/markup_reader.h"
#include "player/book/ncc_reader.h"
#include "player/book/scrambled_file.h"

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

// The book folder of a path: cut in front of its first "/ncc.html" (in any
// letter case); the whole path when it holds none.
std::string CutAtNcc(const std::string& path) {
  const size_t at = FindKeyword(path, "/ncc.html");
  return at == kNotFound ? path : path.substr(0, at);
}

// The folder a disc index's link names, as it stands on the disc: a disc
// written on Windows may link "./ZBOOK/ncc.html" to a folder shown as "zbook",
// so the link is matched as the reader matches every name a book gives.
std::string FolderAsOnDisc(const std::string& folder) {
  const std::string ncc = PathAsOnDisk(folder + "/ncc.html");
  return ncc == folder + "/ncc.html" ? folder : CutAtNcc(ncc);
}

// Every link of the index gives a book folder, wherever it stands in the
// file and however its tag is written.
void ReadDiscinfo(const std::string& path, std::vector<std::string>& folders) {
  BookFileReader file;
  if (!file.OpenPath(path)) return;
  MarkupReader markup(file, true);
  MarkupToken tag;
  std::string href;
  while (markup.Next(tag)) {
    if (!tag.IsStart("a") || !GetAttribute(tag, "href", href)) continue;
    std::string folder = CutAtNcc(path + DiscinfoLinkPath(href));
    const size_t own = FindKeyword(folder, "/discinfo.html");
    if (own != kNotFound) folder.erase(own, 14);
    AddBookFolder(folders, FolderAsOnDisc(folder));
  }
}

void SearchFolder(const std::string& folder, dev_t device, std::vector<std::string>& folders) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = folder + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode) && (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))) continue;
    if (S_ISDIR(st.st_mode)) {
      if (st.st_dev == device) SearchFolder(path + "/", device, folders);
      continue;
    }
    const std::string lower = Lower(name);
    if (lower.find("ncc.html") != std::string::npos) AddBookFolder(folders, CutAtNcc(path));
    if (lower.find("discinfo.html") != std::string::npos) ReadDiscinfo(path, folders);
  }
}

}  // namespace

std::string BookListFileName(const std::string& root) {
  // "/" becomes "_". A root that holds "_" or "%" itself would then share its
  // name with another ("/media/a_b/" and "/media/a/b/"), so such a root has
  // those two written as "%5F" and "%25": its name holds a "%", which no
  // name of the plain form does, and the plain names stay as they were.
  const bool escaped = root.find_first_of("_%") != std::string::npos;
  std::string name;
  for (char c : root) {
    if (c == '/')
      name += '_';
    else if (escaped && c == '_')
      name += "%5F";
    else if (escaped && c == '%')
      name += "%25";
    else
      name += c;
  }
  return "Buecher_" + name + ".rv";
}

std::string DiscinfoLinkPath(std::string_view href) {
  if (href.empty() || href[0] != '.') return {};
  std::string path(href.substr(1));
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

bool SameBookFolder(std::string_view a, std::string_view b) {
  while (!a.empty() && a.back() == '/') a.remove_suffix(1);
  while (!b.empty() && b.back() == '/') b.remove_suffix(1);
  return a == b;
}

bool AddBookFolder(std::vector<std::string>& folders, const std::string& folder) {
  for (const std::string& listed : folders)
    if (SameBookFolder(listed, folder)) return false;
  folders.push_back(folder);
  return true;
}

void SearchBooks(const std::string& folder, std::vector<std::string>& folders) {
  if (folder.empty()) return;
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  SearchFolder(folder.back() == '/' ? folder : folder + "/", st.st_dev, folders);
}

bool BookTitleReader::ReadTitle(const std::string& bookFolder, std::string& title) {
  title.clear();
  BookFileReader ncc;
  if (!ncc.Open(bookFolder + "/", "ncc.html")) return false;
  title = NccReader::ReadFirstTitle(ncc, m_codePage);
  return true;
}

std::vector<FoundBook> ReadBookTitles(const std::vector<std::string>& folders, BookTitleReader& reader,
                                      const std::string& defaultTitle) {
  std::vector<FoundBook> books;
  for (const std::string& folder : folders) {
    std::string title;
    if (!reader.ReadTitle(folder, title)) continue;
    books.push_back({folder, title.empty() ? defaultTitle : title});
  }
  return books;
}

std::vector<std::string> ReadBookList(const std::string& path) {
  std::vector<std::string> folders;
  for (std::string& line : ReadScrambledLines(path))
    if (!line.empty()) folders.push_back(std::move(line));
  return folders;
}

bool WriteBookList(const std::string& path, const std::vector<FoundBook>& books) {
  std::vector<std::string> lines;
  lines.reserve(books.size());
  // A name with a line end cannot stand on a line of its own: such a book is
  // shown but not kept.
  for (const FoundBook& book : books)
    if (book.folder.find_first_of("\r\n") == std::string::npos) lines.push_back(book.folder);
  return WriteScrambledLines(path, lines);
}

std::vector<FoundBook> BuildBookList(const std::string& root, const std::string& listPath,
                                     BookTitleReader& reader, const std::string& defaultTitle) {
  std::vector<std::string> folders;
  SearchBooks(root, folders);
  std::vector<FoundBook> books = ReadBookTitles(folders, reader, defaultTitle);
  WriteBookList(listPath, books);
  return books;
}
