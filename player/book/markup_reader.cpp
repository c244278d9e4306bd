#include "player/book/markup_reader.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "player/book/book_file_lookup.h"
#include "player/book/line_match.h"

namespace {

constexpr size_t npos = std::string::npos;

// What a byte is to the tag parser, as bits.
enum : unsigned char { kBlank = 1, kSlash = 2, kEquals = 4, kClose = 8, kLineEnd = 16 };
constexpr auto kByteClass = [] {
  std::array<unsigned char, 256> table{};
  for (unsigned char c : {' ', '\t', '\f'}) table[c] = kBlank;
  for (unsigned char c : {'\n', '\r'}) table[c] = kBlank | kLineEnd;
  table['/'] = kSlash;
  table['='] = kEquals;
  table['>'] = kClose;
  return table;
}();
inline bool Is(char c, unsigned char classes) { return kByteClass[static_cast<unsigned char>(c)] & classes; }

// Nonzero when one of the eight bytes of word is b.
inline uint64_t HasByte(uint64_t word, char b) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  const uint64_t x = word ^ (kOnes * static_cast<unsigned char>(b));
  return (x - kOnes) & ~x & (kOnes << 7);
}

bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The element name at `at`: up to a blank, "/" or ">".
size_t NameEnd(std::string_view data, size_t at) {
  while (at < data.size() && !Is(data[at], kBlank | kSlash | kClose)) ++at;
  return at;
}

// Consumed bytes are dropped from the buffer once they are this many and at
// least half of it, so that each byte is moved a bounded number of times.
constexpr size_t kKeepConsumed = 64 * 1024;

}  // namespace

bool ContainsLower(std::string_view text, std::string_view keyword) {
  return FindKeyword(text, keyword) != kNotFound;
}

int MarkupToken::HeadingLevel() const {
  if (name.size() != 2 || (name[0] != 'h' && name[0] != 'H') || name[1] < '1' || name[1] > '6') return 0;
  return name[1] - '0';
}

bool GetAttribute(const MarkupToken& tag, std::string_view lowerName, std::string& value) {
  bool found = false;
  ForEachAttribute(tag, [&](std::string_view name, std::string_view raw) {
    if (!EqualsLower(name, lowerName)) return true;
    value.assign(raw);
    found = true;
    return false;
  });
  if (!found) value.clear();
  return found;
}

void AppendCollapsed(std::string& out, std::string_view text) {
  bool blank = out.empty() || out.back() == ' ';
  for (char c : text) {
    if (IsMarkupBlank(c)) {
      if (!blank) out += ' ';
      blank = true;
    } else {
      out += c;
      blank = false;
    }
  }
}

void TrimEnd(std::string& out) {
  if (!out.empty() && out.back() == ' ') out.pop_back();
}

void MarkupReader::Start(BookFileReader& file) {
  m_file = &file;
  m_data.clear();
  m_pos = 0;
  m_atEnd = false;
}

bool MarkupReader::More() {
  if (m_atEnd || !m_file || !m_file->ReadBlock(m_data)) {
    m_atEnd = true;
    return false;
  }
  return true;
}

void MarkupReader::Want(size_t count) {
  while (m_data.size() - m_pos < count && More()) {
  }
}

size_t MarkupReader::Find(size_t from, std::string_view what) {
  for (;;) {
    const size_t at = m_data.find(what, from);
    if (at != npos) return at;
    // What may begin in the last bytes read so far.
    if (m_data.size() >= what.size()) from = std::max(from, m_data.size() - what.size() + 1);
    if (!More()) return npos;
  }
}

size_t MarkupReader::StartTagEnd() {
  // A ">" inside a quoted attribute value does not end the tag; a quote
  // opens a value only right after "=".
  size_t at = m_pos + 1;
  bool afterEquals = false;
  char quote = 0;
  for (;;) {
    const char* data = m_data.data();
    const size_t size = m_data.size();
    for (; at < size; ++at) {
      const char c = data[at];
      if (quote) {
        const void* end = std::memchr(data + at, quote, size - at);
        if (!end) {
          at = size;
          break;
        }
        at = static_cast<const char*>(end) - data;
        quote = 0;
        continue;
      }
      if (c == '>') return at;
      if (c == '=') {
        afterEquals = true;
      } else if (afterEquals && !Is(c, kBlank)) {
        afterEquals = false;
        if (c == '"' || c == '\'') quote = c;
      }
    }
    if (!More()) return npos;
  }
}

size_t MarkupReader::ParseStartTag(size_t p, size_t limit, bool toTheEnd) {
  m_attributes.clear();
  char* d = m_data.data();
  bool lineEnds = false;
  for (;;) {
    while (p < limit && Is(d[p], kBlank | kSlash)) ++p;
    if (p >= limit || d[p] == '>') {
      if (p < limit || toTheEnd) {
        if (lineEnds) BlankLineEnds();
        return p < limit ? p : npos;
      }
      return npos;
    }
    const size_t nameAt = p;
    while (p < limit && !Is(d[p], kBlank | kSlash | kEquals | kClose)) ++p;
    const size_t nameEnd = p;
    while (p < limit && Is(d[p], kBlank)) ++p;
    size_t valueAt = p, valueEnd = p;
    if (p < limit && d[p] == '=') {
      ++p;
      while (p < limit && Is(d[p], kBlank)) ++p;
      if (p < limit && (d[p] == '"' || d[p] == '\'')) {
        valueAt = p + 1;
        const char quote = d[p];
        // Eight bytes at a time up to the quote or a line end, then byte by
        // byte: values are short, a call to memchr costs more.
        p = valueAt;
        while (p + 8 <= limit) {
          uint64_t word;
          std::memcpy(&word, d + p, 8);
          if (HasByte(word, quote) | HasByte(word, '\n') | HasByte(word, '\r')) break;
          p += 8;
        }
        unsigned char seen = 0;
        for (; p < limit && d[p] != quote; ++p) seen |= kByteClass[static_cast<unsigned char>(d[p])];
        if (p >= limit && !toTheEnd) return npos;
        valueEnd = p;
        if (p < limit) {
          ++p;
        } else {  // cut off by the end of the file: without the file's last line end
          while (valueEnd > valueAt && Is(d[valueEnd - 1], kLineEnd)) --valueEnd;
        }
        lineEnds |= (seen & kLineEnd) != 0;
      } else {
        valueAt = p;
        while (p < limit && !Is(d[p], kBlank | kClose)) ++p;
        valueEnd = p;
      }
      if (p >= limit && !toTheEnd) return npos;
    }
    if (nameEnd > nameAt)
      m_attributes.push_back({nameAt - m_pos, nameEnd - nameAt, valueAt - m_pos, valueEnd - valueAt});
  }
}

void MarkupReader::BlankLineEnds() {
  // In place, from the front: CR LF becomes one blank, as a CR or an LF alone
  // does, and the value ends sooner.
  char* tag = m_data.data() + m_pos;
  for (MarkupAttribute& a : m_attributes) {
    char* value = tag + a.valueAt;
    size_t kept = 0;
    for (size_t i = 0; i < a.valueSize; ++i) {
      const char c = value[i];
      if (c == '\r' && i + 1 < a.valueSize && value[i + 1] == '\n') continue;
      value[kept++] = Is(c, kLineEnd) ? ' ' : c;
    }
    a.valueSize = kept;
  }
}

bool MarkupReader::Next(MarkupToken& token) {
  token.name = {};
  token.selfClosing = false;
  token.attributes = nullptr;
  token.attributeCount = 0;
  for (;;) {
    if (m_pos >= m_data.size()) {
      m_data.clear();
      m_pos = 0;
      if (!More()) return false;
    }
    if (m_pos >= kKeepConsumed && m_pos >= m_data.size() / 2) {
      m_data.erase(0, m_pos);
      m_pos = 0;
    }
    const std::string_view data = m_data;
    if (data[m_pos] != '<') {
      size_t end = data.find('<', m_pos);
      if (end == npos) end = data.size();
      if (m_skipText) {
        m_pos = end;
        continue;
      }
      token.kind = MarkupToken::Kind::kText;
      token.raw = data.substr(m_pos, end - m_pos);
      m_pos = end;
      return true;
    }

    Want(3);                                // "<", "/" and the name's first letter
    const char second = m_data[m_pos + 1];  // NUL past the end
    if (second == '!') {
      Want(9);  // enough to tell "<![CDATA[" from the rest
      const std::string_view rest = std::string_view(m_data).substr(m_pos);
      if (rest.substr(0, 4) == "<!--") {
        const size_t end = Find(m_pos + 4, "-->");
        m_pos = end == npos ? m_data.size() : end + 3;
        continue;
      }
      if (rest.substr(0, 9) == "<![CDATA[") {
        const size_t start = m_pos + 9;
        const size_t end = Find(start, "]]>");
        token.kind = MarkupToken::Kind::kText;
        token.raw = std::string_view(m_data).substr(start, (end == npos ? m_data.size() : end) - start);
        m_pos = end == npos ? m_data.size() : end + 3;
        if (m_skipText) continue;
        return true;
      }
    }
    if (second == '!' || second == '?') {  // a declaration or a processing instruction
      const size_t end = Find(m_pos + 2, ">");
      m_pos = end == npos ? m_data.size() : end + 1;
      continue;
    }
    const bool isEnd = second == '/';
    const size_t nameAt = m_pos + (isEnd ? 2 : 1);
    if (nameAt >= m_data.size() || !IsNameStart(m_data[nameAt])) {
      // A "<" that begins no tag is text.
      token.kind = MarkupToken::Kind::kText;
      token.raw = std::string_view(m_data).substr(m_pos, 1);
      ++m_pos;
      return true;
    }
    size_t end, nameEnd;
    if (isEnd) {
      end = Find(nameAt, ">");
      nameEnd = NameEnd(std::string_view(m_data).substr(0, end == npos ? m_data.size() : end), nameAt);
    } else {
      // The whole name first, when the bytes read so far end inside it.
      for (nameEnd = NameEnd(m_data, nameAt); nameEnd == m_data.size() && More();)
        nameEnd = NameEnd(m_data, nameEnd);
      end = ParseStartTag(nameEnd, m_data.size(), false);
      if (end == npos) {
        // The tag goes on over the next lines: read up to its end first.
        end = StartTagEnd();
        end = ParseStartTag(nameEnd, end == npos ? m_data.size() : end + 1, true);
      }
      token.attributes = m_attributes.data();
      token.attributeCount = m_attributes.size();
    }
    if (end == npos) end = m_data.size();
    const std::string_view all = m_data;
    token.kind = isEnd ? MarkupToken::Kind::kEndTag : MarkupToken::Kind::kStartTag;
    token.raw = all.substr(m_pos, end - m_pos);
    token.name = all.substr(nameAt, nameEnd - nameAt);
    token.selfClosing = !isEnd && end > m_pos && all[end - 1] == '/';
    m_pos = end < m_data.size() ? end + 1 : end;
    return true;
  }
}
