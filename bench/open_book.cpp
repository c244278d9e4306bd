// open_book: how long the reader takes to read a large book into the tables,
// against the time merely reading the same files' bytes takes (the physical
// floor), and how much memory the filled tables hold. Run by hand:
//   build/bench/open_book [FOLDER]
// The book is generated into FOLDER (a fresh temporary folder by default,
// removed afterwards): 2,000 headings on six levels, one SMIL file each,
// 100,000 phrases, with pages and groups.
#include <fcntl.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "player/book/book_table.h"
#include "player/book/ncc_reader.h"
#include "player/book/toc_tree.h"

namespace {

constexpr int kHeadings = 2000;
constexpr int kParsPerSmil = 50;  // 100,000 phrases in all
constexpr int kRuns = 9;

struct Book {
  std::string folder;
  std::vector<std::string> files;  // as the reader opens them, in order
  size_t bytes = 0;
  int pages = 0, groups = 0;
};

std::string SmilName(int heading) {
  char name[32];
  std::snprintf(name, sizeof name, "bk%05d.smil", heading);
  return name;
}

void Write(Book& book, const std::string& name, const std::string& text) {
  std::ofstream(book.folder + name, std::ios::binary) << text;
  book.bytes += text.size();
}

Book Generate(const std::string& folder) {
  Book book;
  book.folder = folder;
  std::string ncc =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n"
      "\t<head>\r\n\t\t<title>Benchmark</title>\r\n"
      "\t\t<meta name=\"dc:title\" content=\"Benchmark Book\"/>\r\n"
      "\t\t<meta name=\"dc:identifier\" content=\"bench-0001\"/>\r\n"
      "\t\t<meta name=\"dc:date\" content=\"2024-01-01\"/>\r\n"
      "\t\t<meta name=\"ncc:charset\" content=\"utf-8\"/>\r\n"
      "\t\t<meta name=\"ncc:tocItems\" content=\"3200\"/>\r\n"
      "\t\t<meta name=\"ncc:totalTime\" content=\"55:33:20\"/>\r\n"
      "\t\t<meta name=\"ncc:setInfo\" content=\"1 of 1\"/>\r\n"
      "\t</head>\r\n\t<body>\r\n";
  book.files.push_back("ncc.html");
  int phrase = 0;
  for (int h = 0; h < kHeadings; ++h) {
    const int level = 1 + h % 6;
    const std::string smil = SmilName(h);
    const std::string id = std::to_string(h);
    ncc += "\t\t<h" + std::to_string(level) + " id=\"h" + id + "\"><a href=\"" + smil + "#t" + id +
           "_0\">Chapter " + id + " &amp; its title</a></h" + std::to_string(level) + ">\r\n";
    if (h % 2 == 0) {  // a page entry, half of them over three lines as real books write them
      std::string page = std::to_string(++book.pages);
      if (h % 4 == 0)
        ncc += "\t\t<span class=\"page-normal\" id=\"p" + page + "\"><a href=\"" + smil + "#t" + id +
               "_1\">" + page + "</a></span>\r\n";
      else
        ncc += "\t\t<span class=\"page-normal\" id=\"p" + page + "\">\r\n\t\t\t<a href=\"" + smil + "#t" +
               id + "_1\">" + page + "</a>\r\n\t\t</span>\r\n";
    }
    if (h % 10 == 0) {
      ++book.groups;
      ncc += "\t\t<div class=\"group\" id=\"g" + id + "\"><a href=\"" + smil + "#t" + id + "_2\">Group " +
             id + "</a></div>\r\n";
    }
    std::string text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<!DOCTYPE smil PUBLIC \"-//W3C//DTD SMIL 1.0//EN\" "
        "\"http://www.w3.org/TR/REC-smil/SMIL10.dtd\">\r\n<smil>\r\n\t<head>\r\n"
        "\t\t<meta name=\"dc:format\" content=\"Daisy 2.02\"/>\r\n"
        "\t\t<meta name=\"ncc:totalElapsedTime\" content=\"" +
        std::to_string(h / 36) + ":" + std::to_string(h % 36 + 10) + ":00\"/>\r\n" +
        "\t\t<meta name=\"ncc:timeInThisSmil\" content=\"0:01:40\"/>\r\n"
        "\t\t<layout><region id=\"txtView\"/></layout>\r\n\t</head>\r\n\t<body>\r\n\t\t<seq "
        "dur=\"100.0s\">\r\n";
    for (int p = 0; p < kParsPerSmil; ++p, ++phrase) {
      const std::string pid = "t" + id + "_" + std::to_string(p);
      const char* skip = p % 25 == 7    ? " system-required=\"sidebar-on\""
                         : p % 25 == 11 ? " system-required=\"pagenumber-on\""
                                        : "";
      char clip[96];
      std::snprintf(clip, sizeof clip, "clip-begin=\"npt=%d.%03ds\" clip-end=\"npt=%d.%03ds\"", p * 2,
                    p * 7 % 1000, p * 2 + 2, (p + 1) * 7 % 1000);
      text += "\t\t\t<par endsync=\"last\" id=\"" + pid + "\"" + skip + ">\r\n\t\t\t\t<text src=\"content" +
              std::to_string(h / 100) + ".html#" + pid + "\" id=\"x" + pid +
              "\"/>\r\n\t\t\t\t<audio src=\"bk" + std::to_string(h) + ".mp3\" " + clip + " id=\"a" + pid +
              "\"/>\r\n\t\t\t</par>\r\n";
    }
    text += "\t\t</seq>\r\n\t</body>\r\n</smil>\r\n";
    Write(book, smil, text);
    book.files.push_back(smil);
  }
  ncc += "\t</body>\r\n</html>\r\n";
  Write(book, "ncc.html", ncc);
  std::printf("book: %d headings on 6 levels, %d SMIL files, %d phrases, %d pages, %d groups, %.1f MB\n",
              kHeadings, kHeadings, phrase, book.pages, book.groups, book.bytes / 1e6);
  return book;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Both clocks: wall time is what a reader waits; the process's CPU time is
// the same on an idle machine and stays steady on a busy one.
struct Stopwatch {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  double cpu = CpuMs();
  static double CpuMs() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
  }
};
struct Lap {
  double wallMs, cpuMs;
};
Lap Since(const Stopwatch& start) {
  return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start.wall).count(),
          Stopwatch::CpuMs() - start.cpu};
}

// The physical floor: every file the reader opens, opened, read into one
// reused buffer and closed.
Lap RawRead(const Book& book) {
  static std::vector<char> buffer(64 * 1024);
  Stopwatch start;
  size_t total = 0;
  for (const std::string& name : book.files) {
    int fd = open((book.folder + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    for (ssize_t got; (got = read(fd, buffer.data(), buffer.size())) > 0;) total += static_cast<size_t>(got);
    close(fd);
  }
  if (total != book.bytes) std::abort();
  return Since(start);
}

struct Tables {
  BookTable headingList, parList, pageList, divList;
  MemoryTocTree tree;
  Tables() {
    CreateHeadingListColumns(headingList);
    CreateParListColumns(parList);
    CreatePageListColumns(pageList);
    CreateDivListColumns(divList);
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  bool temporary = argc < 2;
  if (temporary) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kel-open-book-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    folder = pattern + "/";
  } else {
    folder = argv[1];
    if (folder.back() != '/') folder += '/';
    std::filesystem::create_directories(folder);
  }
  Book book = Generate(folder);

  // Warm the page cache and the allocator first.
  RawRead(book);
  {
    Tables warm;
    NccReader(&warm.tree, &warm.headingList, &warm.parList, &warm.pageList, &warm.divList, folder)
        .ReadNcc(nullptr);
  }

  std::vector<double> readWall, readCpu, rawWall, rawCpu;
  size_t heapBytes = 0, cellBytes = 0;
  for (int run = 0; run < kRuns; ++run) {
    Lap raw = RawRead(book);
    rawWall.push_back(raw.wallMs);
    rawCpu.push_back(raw.cpuMs);
    size_t before = mallinfo2().uordblks;
    auto tables = std::make_unique<Tables>();
    NccReader reader(&tables->tree, &tables->headingList, &tables->parList, &tables->pageList,
                     &tables->divList, folder);
    Stopwatch start;
    if (reader.ReadNcc(nullptr) != kNccRead) return 1;
    Lap read = Since(start);
    readWall.push_back(read.wallMs);
    readCpu.push_back(read.cpuMs);
    heapBytes = mallinfo2().uordblks - before;
    cellBytes = tables->headingList.MemoryBytes() + tables->parList.MemoryBytes() +
                tables->pageList.MemoryBytes() + tables->divList.MemoryBytes();
    if (tables->parList.GetItemCount() != kHeadings * kParsPerSmil || tables->tree.GetCount() != kHeadings)
      return 1;
  }

  std::printf("ReadNcc: median %.1f ms (CPU %.1f ms) of %d warm runs\n", Median(readWall), Median(readCpu),
              kRuns);
  std::printf(
      "raw read: median %.1f ms (CPU %.1f ms) of %d warm runs: open, read(2), close of the same %zu files\n",
      Median(rawWall), Median(rawCpu), kRuns, book.files.size());
  std::printf("tables: %.1f MB on the heap (rows %.1f MB, the rest the tree and the reader's bookkeeping)\n",
              heapBytes / 1e6, cellBytes / 1e6);
  if (temporary) std::filesystem::remove_all(folder);
  // The ratio of the CPU times, which the machine's other work does not blur.
  std::printf("ratio %.2f tables %.0f MB\n", Median(readCpu) / Median(rawCpu), heapBytes / 1e6);
  return 0;
}
