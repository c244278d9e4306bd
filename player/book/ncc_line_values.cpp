// The extractors that cut one value out of a line of an NCC or SMIL file.
#include <string>
#include <string_view>

#include "player/book/text_decoding.h"

namespace {

constexpr size_t npos = std::string_view::npos;

// The value from pos up to the first of the end characters after it, or to
// the end of the line; empty when pos is past the end.
std::string ValueUpTo(std::string_view line, size_t pos, std::string_view ends) {
  if (pos >= line.size()) return {};
  // One end character is the common case: find() is a single memchr, where
  // find_first_of() calls memchr for every byte.
  const size_t end = ends.size() == 1 ? line.find(ends[0], pos) : line.find_first_of(ends, pos);
  return std::string(line.substr(pos, end == npos ? npos : end - pos));
}

// The first position from start on where marker stands, or npos.
size_t Find(std::string_view line, size_t start, std::string_view marker) {
  if (start >= line.size()) return npos;
  return line.find(marker, start);
}

// The position after the first `">` from start on that no "<" follows.
size_t AfterTextMarker(std::string_view line, size_t start) {
  for (size_t p = Find(line, start, "\">"); p != npos; p = Find(line, p + 1, "\">")) {
    if (p + 2 >= line.size() || line[p + 2] != '<') return p + 2;
  }
  return npos;
}

// The value `marker` + skip characters further on, up to the end characters.
std::string ValueAfter(std::string_view line, size_t start, std::string_view marker, size_t skip,
                       std::string_view ends) {
  const size_t p = Find(line, start, marker);
  if (p == npos) return {};
  return ValueUpTo(line, p + skip, ends);
}

}  // namespace

std::string ExtractMetaValue(std::string_view line, size_t start) {
  return ValueAfter(line, start, "=\"", 2, "\"");
}

std::string ExtractSmilTime(std::string_view line, size_t start) {
  if (Find(line, start, "=\"") == npos) return {};
  std::string value = ExtractMetaValue(line, start);
  if (value.size() < 8) value = "0" + value;
  return value;
}

std::string ExtractAnchorText(std::string_view line, size_t start, int32_t codePage) {
  const size_t from = AfterTextMarker(line, start);
  if (from == npos) return {};
  size_t end = line.find("</", from);
  if (end == npos) end = line.size();
  return RecodeToAnsi(DecodeEntities(line.substr(from, end - from), codePage), codePage);
}

std::string ExtractPageText(std::string_view line, size_t start) {
  const size_t from = AfterTextMarker(line, start);
  if (from == npos) return {};
  return ValueUpTo(line, from, "<");
}

std::string ExtractDivText(std::string_view line, size_t start, int32_t codePage) {
  return RecodeToAnsi(ExtractPageText(line, start), codePage);
}

std::string ExtractHrefFile(std::string_view line, size_t start) {
  size_t p = Find(line, start, "href");
  if (p == npos) return {};
  p += 4;
  if (p < line.size() && line[p] == '=') {
    ++p;
    if (p < line.size() && line[p] == '"') ++p;
  }
  return ValueUpTo(line, p, "#");
}

std::string ExtractFragment(std::string_view line, size_t start) {
  return ValueAfter(line, start, "#", 1, "\"");
}

std::string ExtractId(std::string_view line, size_t start) { return ValueAfter(line, start, "id=", 4, "\""); }

std::string ExtractTextSrc(std::string_view line, size_t start) {
  return ValueAfter(line, start, "src=", 5, "#");
}

std::string ExtractAudioSrc(std::string_view line, size_t start) {
  return ValueAfter(line, start, "src=", 5, "\"");
}

std::string ExtractClipTime(std::string_view line, size_t start, ClipEdge edge) {
  if (edge == ClipEdge::kBegin) return ValueAfter(line, start, "clip-begin", 16, "s");
  return ValueAfter(line, start, "clip-end", 14, "s");
}
