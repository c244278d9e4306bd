// zip_import: how long a zipped book of many small entries takes to import,
// against the floor of writing the same files plainly (create, write, close,
// rename; no archive, no sync). Run by hand:
//   build/bench/zip_import [ENTRIES] [FOLDER]
// The archive (ENTRIES entries of 100 bytes in one folder, 50,000 by default)
// is made in FOLDER (a fresh temporary folder by default, removed afterwards);
// each run extracts it into a fresh sub-folder.
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "platform/zip_book.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRuns = 3;

bool MakeArchive(const std::string& path, int entries) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  const std::string data(100, 'x');
  bool ok = true;
  for (int i = 0; i < entries && ok; ++i) {
    zip_fileinfo info{};
    const std::string name = "pars/p" + std::to_string(i) + ".smil";
    ok = zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                               Z_DEFAULT_COMPRESSION, 0) == ZIP_OK &&
         zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK &&
         zipCloseFileInZip(zip) == ZIP_OK;
  }
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

void WritePlainly(const std::string& folder, int entries) {
  fs::create_directories(folder + "pars");
  const std::string data(100, 'x');
  for (int i = 0; i < entries; ++i) {
    const std::string name = folder + "pars/p" + std::to_string(i) + ".smil";
    std::ofstream(name + ".tmp", std::ios::binary) << data;
    fs::rename(name + ".tmp", name);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int entries = argc > 1 ? std::atoi(argv[1]) : 50000;
  std::string root;
  bool own = false;
  if (argc > 2) {
    root = argv[2];
    if (root.back() != '/') root += '/';
    fs::create_directories(root);
  } else {
    char pattern[] = "/tmp/kel-bench-zip-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    root = std::string(pattern) + "/";
    own = true;
  }
  const std::string archive = root + "many.zip";
  bool made = false;
  const double making = Seconds([&] { made = MakeArchive(archive, entries); });
  if (!made) {
    std::fprintf(stderr, "could not make the archive\n");
    return 1;
  }
  std::vector<double> imports, plain;
  for (int run = 0; run < kRuns; ++run) {
    const std::string out = root + "import" + std::to_string(run) + "/";
    fs::create_directories(out);
    ZipExtraction result = ZipExtraction::kNoArchive;
    imports.push_back(Seconds([&] { result = ExtractZipBook(archive, out).result; }));
    if (result != ZipExtraction::kExtracted) {
      std::fprintf(stderr, "the import failed\n");
      return 1;
    }
    plain.push_back(Seconds([&] { WritePlainly(root + "plain" + std::to_string(run) + "/", entries); }));
  }
  std::printf("%d entries: import %.2f s (median of %d), plain writing %.2f s; making the archive %.2f s\n",
              entries, Median(imports), kRuns, Median(plain), making);
  if (own) std::printf("removing it all %.2f s\n", Seconds([&] { fs::remove_all(root); }));
  return 0;
}
