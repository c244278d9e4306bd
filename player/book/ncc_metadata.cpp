#include "player/book/ncc_metadata.h"

#include "player/book/book_file_lookup.h"
#include "player/book/line_match.h"
#include "player/book/text_decoding.h"

bool ReadNccMetadata(const std::string& bookFolder, BookInfo& book) {
  BookFileReader ncc;
  if (!ncc.Open(bookFolder, "ncc.html")) return false;
  constexpr size_t npos = std::string::npos;
  bool inHead = false;
  std::string line, lower;
  while (ncc.ReadLine(line)) {
    if (line.empty()) continue;
    LowerCopy(line, lower);
    if (lower.find("<head>") != npos) inHead = true;
    const bool last = lower.find("</head>") != npos;
    if (last) inHead = false;
    if (inHead) {
      const struct {
        const char* key;
        std::string* value;
      } keys[] = {
          {"dc:date", &book.date},
          {"dc:title", &book.title},
          {"dc:identifier", &book.identifier},
          {"ncc:identifier", &book.identifier},
          {"ncc:setinfo", &book.setInfo},
          {"ncc:tocitems", &book.tocItems},
          {"ncc:totaltime", &book.totalTime},
      };
      for (const auto& key : keys) {
        const size_t at = lower.find(key.key);
        if (at != npos) *key.value = ExtractMetaValue(line, at);
      }
    }
    if (last) break;
  }
  return true;
}
