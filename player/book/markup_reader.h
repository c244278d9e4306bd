#pragma once
// MarkupReader: the tags and the text of an NCC (XHTML) or SMIL file, in file
// order, in one pass. A line end (LF, CR LF or CR alone) is a blank; how the
// markup is laid out, the order of attributes and their quoting carry no
// meaning. Comments, declarations and processing instructions are passed over;
// a CDATA section is text. Nothing is checked and no tree is built: a missing
// end tag, a stray "<" or a file cut short are read as far as they go, and a
// tag cut off by the end of the file still counts with what it holds.
//
// Memory is the current token and what is left of the line it ends in; a text
// may come in several tokens. One reader serves one file, on one thread.
#include <string>
#include <string_view>

class BookFileReader;

struct MarkupToken {
  enum class Kind { kText, kStartTag, kEndTag };
  Kind kind = Kind::kText;
  // kText: the bytes as read (line ends as "\n" or a lone "\r"); a tag: the
  // whole tag from "<" on, without its ">".
  std::string_view raw;
  // The element's name as written ("" for text).
  std::string_view name;
  // "<x/>": the element ends where it starts.
  bool selfClosing = false;

  bool IsStart(std::string_view lowerName) const { return kind == Kind::kStartTag && NameIs(lowerName); }
  bool IsEnd(std::string_view lowerName) const { return kind == Kind::kEndTag && NameIs(lowerName); }
  // The name, ASCII letter case aside.
  bool NameIs(std::string_view lowerName) const;
  // 1 to 6 for h1 to h6, else 0.
  int HeadingLevel() const;
};

// Calls found(name, value) for each attribute of a start tag, in order: name
// as written, value without its quotes, as written (line ends not yet
// blanks); an attribute without a value gives "". Stops when found returns
// false.
template <typename Found>
void ForEachAttribute(const MarkupToken& tag, Found&& found);

// The value of the tag's attribute of that name (letter case aside), each line
// end in it a blank; "" when it has none. true when the tag has it.
bool GetAttribute(const MarkupToken& tag, std::string_view lowerName, std::string& value);
std::string Attribute(const MarkupToken& tag, std::string_view lowerName);
// The value as it is meant: each line end a blank.
void AssignValue(std::string& out, std::string_view raw);

// True for ASCII letters equal regardless of case (lowerName is lower case).
bool EqualsLower(std::string_view text, std::string_view lowerName);
// Whether text holds keyword (lower case) regardless of ASCII letter case.
bool ContainsLower(std::string_view text, std::string_view keyword);

// Appends text as it reads: every run of blanks, tabs and line ends one
// blank, none at the start of out.
void AppendCollapsed(std::string& out, std::string_view text);
// out without a blank at its end.
void TrimEnd(std::string& out);

class MarkupReader {
 public:
  explicit MarkupReader(BookFileReader& file) : m_file(file) {}
  MarkupReader(const MarkupReader&) = delete;
  MarkupReader& operator=(const MarkupReader&) = delete;

  // The next token, valid until the next call; false at the end of the file.
  bool Next(MarkupToken& token);

 private:
  // Appends the next line and its line end; false at the end of the file.
  bool More();
  // The position of what (from `from` on), reading more lines as needed;
  // npos when the file ends first.
  size_t Find(size_t from, std::string_view what);
  // The position of the ">" that ends the start tag at m_pos, or npos.
  size_t StartTagEnd();
  // Makes `count` bytes from m_pos on readable where the file holds them.
  void Want(size_t count);

  BookFileReader& m_file;
  std::string m_data;  // unread bytes are m_data[m_pos, end)
  size_t m_pos = 0;
  std::string m_line;
  long long m_lines = 0;
  bool m_atEnd = false;
};

// --- inline ---

inline bool IsMarkupBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f'; }

template <typename Found>
void ForEachAttribute(const MarkupToken& tag, Found&& found) {
  if (tag.kind != MarkupToken::Kind::kStartTag) return;
  const std::string_view raw = tag.raw;
  size_t p = 1 + tag.name.size();
  const size_t n = raw.size();
  while (p < n) {
    while (p < n && (IsMarkupBlank(raw[p]) || raw[p] == '/')) ++p;
    const size_t nameStart = p;
    while (p < n && !IsMarkupBlank(raw[p]) && raw[p] != '=' && raw[p] != '/') ++p;
    const std::string_view name = raw.substr(nameStart, p - nameStart);
    while (p < n && IsMarkupBlank(raw[p])) ++p;
    std::string_view value;
    if (p < n && raw[p] == '=') {
      ++p;
      while (p < n && IsMarkupBlank(raw[p])) ++p;
      if (p < n && (raw[p] == '"' || raw[p] == '\'')) {
        const char quote = raw[p++];
        size_t end = raw.find(quote, p);
        if (end == std::string_view::npos) end = n;
        value = raw.substr(p, end - p);
        p = end + 1;
      } else {
        const size_t valueStart = p;
        while (p < n && !IsMarkupBlank(raw[p])) ++p;
        value = raw.substr(valueStart, p - valueStart);
      }
    }
    if (name.empty()) {
      if (p == nameStart) ++p;  // a stray "=": go on after it
      continue;
    }
    if (!found(name, value)) return;
  }
}
