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

#include "bench/big_book.h"
#include "player/book/reader_tables.h"
#include "player/book/book_table.h"
#include "player/book/ncc_reader.h"
#include "player/book/toc_tree.h"

namespace {

constexpr int kRuns = 9;
using big_book::Book;
using big_book::Generate;
using big_book::kHeadings;
using big_book::kParsPerSmil;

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

using Tables = ReaderTables;

}  // namespace

int main(int argc, char** argv) {
  bool temporary = false;
  const std::string folder = big_book::WorkFolder(argc, argv, "kel-open-book", temporary);
  if (folder.empty()) return 1;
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
