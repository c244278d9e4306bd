// Every text operation of the book reader on arbitrary lines, from arbitrary
// start positions and in every kind of code page: none may read outside the
// line or fail.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "player/book/text_decoding.h"

namespace {
// One code page of each kind the reader meets: our own, UTF-8, single-byte,
// double-byte, stateful, unknown.
constexpr int32_t kCodePages[] = {0, 65001, 1252, 1251, 932, 50220, 65000, 936, 52936, 12345};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose the start position and the code page.
  const std::string_view line(reinterpret_cast<const char*>(data) + 2, size - 2);
  size_t start = data[0] % (line.size() + 2);
  if (start == line.size() + 1) start = std::string::npos;
  const int32_t codePage = kCodePages[data[1] % std::size(kCodePages)];

  ExtractFragment(line, start);
  CharsetToCodePage(line);
  RecodeToAnsi(line, codePage);
  DecodeEntities(line, codePage);
  FormatSeconds(ParseTime(line));
  return 0;
}
