// The fragment of an address.
#include <string>
#include <string_view>

#include "player/book/text_decoding.h"

std::string ExtractFragment(std::string_view line, size_t start) {
  if (start >= line.size()) return {};
  const size_t hash = line.find('#', start);
  if (hash == std::string_view::npos) return {};
  const size_t end = line.find('"', hash + 1);
  // The fragment runs from after the first "#" at or after start up to the next quote, or to the
  // line's end: "a.smil#p3" gives "p3".
  return std::string(line.substr(hash + 1, end == std::string_view::npos ? end : end - hash - 1));
}
