// The whole reader on a book built from the input: the bytes before the first
// line "====" are the book's ncc.html, those after it its a.smil (a small
// fixed one when there is no such line); then the first title alone, as the
// book finder reads it.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "player/book/book_file_lookup.h"
#include "player/book/book_table.h"
#include "player/book/ncc_reader.h"
#include "player/book/reader_tables.h"
#include "player/book/toc_tree.h"

namespace {

const std::string& BookFolder() {
  static const std::string folder = [] {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/kel-fuzz-book-XXXXXX";
    if (!mkdtemp(pattern.data())) abort();
    return pattern + "/";
  }();
  return folder;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

const char kSmil[] =
    "<smil><head><meta name=\"ncc:timeInThisSmil\" content=\"0:00:05\"/></head>\n<body>\n"
    "<par id=\"p\">\n<text src=\"t.html#p\" id=\"t\"/>\n"
    "<audio src=\"a.mp3\" clip-begin=\"npt=0.0s\" clip-end=\"npt=5.0s\"/>\n</par>\n</body></smil>\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string& folder = BookFolder();
  size_t split = input.find("\n====\n");
  WriteFile(folder + "ncc.html", input.substr(0, split));
  WriteFile(folder + "a.smil",
            split == std::string_view::npos ? std::string_view(kSmil) : input.substr(split + 6));

  ReaderTables t;
  auto& [headingList, parList, pageList, divList, tree] = t;
  NccReader reader(&tree, &headingList, &parList, &pageList, &divList, folder);
  if (reader.ReadNcc(nullptr) != kNccRead) abort();
  // Every heading has its row and its tree item.
  if (tree.GetCount() != headingList.GetItemCount()) abort();
  // The book finder's reading of the first title.
  BookFileReader ncc;
  if (!ncc.Open(folder, "ncc.html")) abort();
  int32_t codePage = 0;
  NccReader::ReadFirstTitle(ncc, codePage);
  return 0;
}
