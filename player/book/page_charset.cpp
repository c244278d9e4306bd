/*
 * Finds the character set a page's first bytes name, checking in turn for a byte-order mark, an
 * XML declaration's encoding and the first meta charset before the head ends, each matched on an
 * ASCII-lowercased copy. PageCharset adds the fallback for pages that name none.
 */
#include "player/book/page_charset.h"

#include <algorithm>

#include "player/book/text_decoding.h"

namespace {

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The value after "name", "=" and an optional quote at `at` (the position of
// name) in a lower-case tag; "" when no "=" follows.
std::string ValueAfter(std::string_view tag, size_t at, size_t nameLength) {
  // Example: for `charset = "utf-8">`, blanks, "=" and the quote are skipped and "utf-8" is read
  // up to the closing quote. A value also stops at ";", ">" or "/".
  size_t i = at + nameLength;
  while (i < tag.size() && IsBlank(tag[i])) ++i;
  if (i >= tag.size() || tag[i] != '=') return "";
  ++i;
  while (i < tag.size() && IsBlank(tag[i])) ++i;
  if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) ++i;
  const size_t start = i;
  while (i < tag.size() && !IsBlank(tag[i]) && tag[i] != '"' && tag[i] != '\'' && tag[i] != ';' &&
         tag[i] != '>' && tag[i] != '/')
    ++i;
  return std::string(tag.substr(start, i - start));
}

std::string XmlDeclarationEncoding(std::string_view lower) {
  size_t i = 0;
  while (i < lower.size() && IsBlank(lower[i])) ++i;
  if (lower.substr(i, 5) != "<?xml") return "";
  const size_t end = lower.find("?>", i);
  // Without a closing "?>", at most 200 bytes are searched, so an "encoding" further into the page
  // is not taken for the declaration's.
  const std::string_view decl = lower.substr(i, end == std::string_view::npos ? 200 : end - i);
  const size_t at = decl.find("encoding");
  return at == std::string_view::npos ? "" : ValueAfter(decl, at, 8);
}

// The first charset of a meta tag before the head ends.
std::string MetaCharset(std::string_view lower) {
  // npos is the largest size_t, so min picks whichever of "</head" or "<body" is found first; when
  // neither is found, the whole text counts as head.
  size_t headEnd = std::min(lower.find("</head"), lower.find("<body"));
  if (headEnd == std::string_view::npos) headEnd = lower.size();
  for (size_t at = lower.find("<meta"); at != std::string_view::npos && at < headEnd;
       at = lower.find("<meta", at + 5)) {
    const size_t close = lower.find('>', at);
    const std::string_view tag = lower.substr(at, close == std::string_view::npos ? lower.npos : close - at);
    // Every "charset" in the tag is tried until one has "=" after it.
    for (size_t c = tag.find("charset"); c != std::string_view::npos; c = tag.find("charset", c + 7)) {
      std::string value = ValueAfter(tag, c, 7);
      if (!value.empty()) return value;
    }
  }
  return "";
}

}  // namespace

std::string DeclaredCharset(std::string_view head) {
  // Byte-order marks are checked on the raw bytes and win over any declaration.
  if (head.substr(0, 3) == "\xEF\xBB\xBF") return "UTF-8";
  if (head.substr(0, 2) == "\xFF\xFE") return "UTF-16LE";
  if (head.substr(0, 2) == "\xFE\xFF") return "UTF-16BE";
  const std::string lower = AsciiLower(head);
  std::string charset = XmlDeclarationEncoding(lower);
  return charset.empty() ? MetaCharset(lower) : charset;
}

std::string PageCharset(std::string_view head) {
  std::string charset = DeclaredCharset(head);
  if (!charset.empty()) return charset;
  // A head cut in the middle of a character is still UTF-8.
  for (size_t back = 1; back <= 3 && back <= head.size(); ++back) {
    const unsigned char c = static_cast<unsigned char>(head[head.size() - back]);
    // Example: a head ending E2 82 gives 0x82 at back 1 and E2 at back 2; E2 needs 3 bytes, more
    // than 2, so both are dropped before the check. A complete final sequence is kept.
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    if (c >= 0xC0) {
      const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      if (length > back) head.remove_suffix(back);
    }
    break;
  }
  return UndeclaredCodePage(head) == 65001 ? "UTF-8" : "windows-1252";
}
