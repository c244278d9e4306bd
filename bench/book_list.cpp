// book_list: how long the book finder takes to build a drive's book list on a
// large tree, against a plain walk over the same folders (the floor: reading
// every folder once). Run by hand:
//   build/bench/book_list [FOLDER]
// The tree is generated into FOLDER (a fresh temporary folder by default,
// removed afterwards): 100,000 folders in three levels (40 x 50 x 49 below
// the top ones), 500 of them holding a small book (ncc.html and a SMIL file).
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "player/book/book_finder.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRuns = 5;

// Returns the number of folders made.
int Generate(const std::string& root) {
  int folders = 0;
  int books = 0;
  for (int a = 0; a < 40; ++a) {
    const std::string first = root + "a" + std::to_string(a) + "/";
    fs::create_directory(first);
    ++folders;
    for (int b = 0; b < 50; ++b) {
      const std::string second = first + "b" + std::to_string(b) + "/";
      fs::create_directory(second);
      ++folders;
      for (int c = 0; c < 49; ++c) {
        const std::string third = second + "c" + std::to_string(c);
        fs::create_directory(third);
        ++folders;
        // Every 196th leaf folder holds a book: 500 books.
        if ((a * 50 * 49 + b * 49 + c) % 196 == 0 && books < 500) {
          ++books;
          std::ofstream(third + "/ncc.html")
              << "<html><head><meta name=\"ncc:charset\" content=\"utf-8\"/></head>\n<body>\n"
              << "<h1 id=\"t\"><a href=\"t.smil#p\">Book " << books << "</a></h1>\n</body></html>\n";
          std::ofstream(third + "/t.smil") << "<smil/>\n";
        }
      }
    }
  }
  return folders;
}

void Walk(const std::string& folder, long& count) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> subs;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    const std::string path = folder + name;
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) subs.push_back(path + "/");
    ++count;
  }
  closedir(dir);
  for (const std::string& s : subs) Walk(s, count);
}

}  // namespace

int main(int argc, char** argv) {
  std::string root;
  bool removeAfter = false;
  if (argc > 1) {
    root = argv[1];
    if (root.back() != '/') root += '/';
    fs::create_directories(root);
  } else {
    char pattern[] = "/tmp/kel-book-list-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    root = std::string(pattern) + "/";
    removeAfter = true;
  }
  std::printf("generating the tree in %s ...\n", root.c_str());
  const int folders = Generate(root);
  std::vector<double> floor, build;
  size_t found = 0;
  for (int run = 0; run < kRuns; ++run) {
    long entries = 0;
    floor.push_back(Seconds([&] { Walk(root, entries); }));
    BookTitleReader reader;
    std::vector<FoundBook> books;
    build.push_back(
        Seconds([&] { books = BuildBookList(root, root + "Buecher_bench.rv", reader, "w/o title"); }));
    found = books.size();
  }
  std::printf("folders: %d, books found: %zu\n", folders, found);
  std::printf("plain walk (floor):   %8.1f ms (median of %d)\n", Median(floor) * 1000, kRuns);
  std::printf("building the list:    %8.1f ms (median of %d)\n", Median(build) * 1000, kRuns);
  std::printf("ratio to the floor:   %8.2f\n", Median(build) / Median(floor));
  if (removeAfter) fs::remove_all(root);
  return found == 500 ? 0 : 2;
}
