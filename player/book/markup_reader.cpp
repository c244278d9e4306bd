#include "player/book/markup_reader.h"

#include <cstring>

#include "player/book/book_file_lookup.h"
#include "player/book/line_match.h"

namespace {

constexpr size_t npos = std::string::npos;

bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The element name at `at`: up to a blank, "/" or ">".
size_t NameEnd(std::string_view data, size_t at) {
  while (at < data.size() && !IsMarkupBlank(data[at]) && data[at] != '/' && data[at] != '>') ++at;
  return at;
}

// Consumed bytes are dropped from the buffer once they are this many and at
// least half of it, so that each byte is moved a bounded number of times.
constexpr size_t kKeepConsumed = 64 * 1024;

}  // namespace

bool EqualsLower(std::string_view text, std::string_view lowerName) {
  return text.size() == lowerName.size() && MatchesAt(text, 0, lowerName);
}

bool ContainsLower(std::string_view text, std::string_view keyword) {
  return FindKeyword(text, keyword) != kNotFound;
}

bool MarkupToken::NameIs(std::string_view lowerName) const { return EqualsLower(name, lowerName); }

int MarkupToken::HeadingLevel() const {
  if (name.size() != 2 || (name[0] != 'h' && name[0] != 'H') || name[1] < '1' || name[1] > '6') return 0;
  return name[1] - '0';
}

void AssignValue(std::string& out, std::string_view raw) {
  out.assign(raw);
  for (char& c : out)
    if (c == '\n' || c == '\r') c = ' ';
}

bool GetAttribute(const MarkupToken& tag, std::string_view lowerName, std::string& value) {
  bool found = false;
  ForEachAttribute(tag, [&](std::string_view name, std::string_view raw) {
    if (!EqualsLower(name, lowerName)) return true;
    AssignValue(value, raw);
    found = true;
    return false;
  });
  if (!found) value.clear();
  return found;
}

std::string Attribute(const MarkupToken& tag, std::string_view lowerName) {
  std::string value;
  GetAttribute(tag, lowerName, value);
  return value;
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

bool MarkupReader::More() {
  if (m_atEnd || !m_file.ReadLine(m_line)) {
    m_atEnd = true;
    return false;
  }
  // The line end goes in front of the next line, so that a file cut off
  // inside a value does not end it with a blank.
  if (m_lines++ > 0) m_data.push_back('\n');
  m_data.append(m_line);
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
      } else if (afterEquals && !IsMarkupBlank(c)) {
        afterEquals = false;
        if (c == '"' || c == '\'') quote = c;
      }
    }
    if (!More()) return npos;
  }
}

bool MarkupReader::Next(MarkupToken& token) {
  token.name = {};
  token.selfClosing = false;
  for (;;) {
    if (m_pos >= m_data.size()) {
      m_data.clear();
      m_pos = 0;
      if (!More()) return false;
    } else if (m_pos >= kKeepConsumed && m_pos >= m_data.size() / 2) {
      m_data.erase(0, m_pos);
      m_pos = 0;
    }
    const std::string_view data = m_data;
    if (data[m_pos] != '<') {
      size_t end = data.find('<', m_pos);
      if (end == npos) end = data.size();
      token.kind = MarkupToken::Kind::kText;
      token.raw = data.substr(m_pos, end - m_pos);
      m_pos = end;
      return true;
    }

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
      return true;
    }
    const char second = rest.size() > 1 ? rest[1] : '\0';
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
    size_t end = isEnd ? Find(nameAt, ">") : StartTagEnd();
    if (end == npos) end = m_data.size();
    const std::string_view all = m_data;
    token.kind = isEnd ? MarkupToken::Kind::kEndTag : MarkupToken::Kind::kStartTag;
    token.raw = all.substr(m_pos, end - m_pos);
    token.name = all.substr(nameAt, NameEnd(all.substr(0, end), nameAt) - nameAt);
    token.selfClosing = !isEnd && end > m_pos && all[end - 1] == '/';
    m_pos = end < m_data.size() ? end + 1 : end;
    return true;
  }
}
