#pragma once
// MarkupReader: the tags and the text of an NCC (XHTML) or SMIL file, in file
// order, in one pass. A line end (LF, CR LF or CR alone) is a blank; how the
// markup is laid out, the order of attributes and their quoting carry no
// meaning. Comments, declarations and processing instructions are passed over;
// a CDATA section is text. Nothing is checked and no tree is built: a missing
// end tag, a stray "<" or a file cut short are read as far as they go, and a
// tag cut off by the end of the file still counts with what it holds.
//
// Memory is the current token and a block of the file; a text may come in
// several tokens. One reader serves one file, on one thread.
#include <string>
#include <string_view>
#include <vector>

#include "player/book/line_match.h"

class BookFileReader;

// True for ASCII letters equal regardless of case (lowerName is lower case).
inline bool EqualsLower(std::string_view text, std::string_view lowerName) {
  return text.size() == lowerName.size() && MatchesAt(text, 0, lowerName);
}

// One attribute of a start tag: offsets into the tag's raw text.
struct MarkupAttribute {
  size_t nameAt, nameSize, valueAt, valueSize;
};

struct MarkupToken {
  enum class Kind { kText, kStartTag, kEndTag };
  Kind kind = Kind::kText;
  // kText: the bytes as read (line ends as they stand); a tag: the whole tag
  // from "<" on, without its ">".
  std::string_view raw;
  // The element's name as written ("" for text).
  std::string_view name;
  // "<x/>": the element ends where it starts.
  bool selfClosing = false;
  // A start tag's attributes, in order.
  const MarkupAttribute* attributes = nullptr;
  size_t attributeCount = 0;

  bool IsStart(std::string_view lowerName) const { return kind == Kind::kStartTag && NameIs(lowerName); }
  bool IsEnd(std::string_view lowerName) const { return kind == Kind::kEndTag && NameIs(lowerName); }
  // The name, ASCII letter case aside.
  bool NameIs(std::string_view lowerName) const { return EqualsLower(name, lowerName); }
  // 1 to 6 for h1 to h6, else 0.
  int HeadingLevel() const;
};

// Calls found(name, value) for each attribute of a start tag, in order: name
// as written, value without its quotes, each line end in it a blank; an
// attribute without a value gives "". Stops when found returns false.
template <typename Found>
void ForEachAttribute(const MarkupToken& tag, Found&& found) {
  for (size_t i = 0; i < tag.attributeCount; ++i) {
    const MarkupAttribute& a = tag.attributes[i];
    if (!found(tag.raw.substr(a.nameAt, a.nameSize), tag.raw.substr(a.valueAt, a.valueSize))) return;
  }
}

// The value of the tag's attribute of that name (letter case aside); "" when
// it has none. true when the tag has it.
bool GetAttribute(const MarkupToken& tag, std::string_view lowerName, std::string& value);
// Whether text holds keyword (lower case) regardless of ASCII letter case.
bool ContainsLower(std::string_view text, std::string_view keyword);

// Appends text as it reads: every run of blanks, tabs and line ends one
// blank, none at the start of out.
void AppendCollapsed(std::string& out, std::string_view text);
// out without a blank at its end.
void TrimEnd(std::string& out);

class MarkupReader {
 public:
  // skipText: only the tags are wanted (text and CDATA sections are passed
  // over).
  explicit MarkupReader(bool skipText = false) : m_skipText(skipText) {}
  MarkupReader(BookFileReader& file, bool skipText = false) : MarkupReader(skipText) { Start(file); }
  // Reads file from its start on; what an earlier file left is dropped (its
  // buffers are kept for the next).
  void Start(BookFileReader& file);
  MarkupReader(const MarkupReader&) = delete;
  MarkupReader& operator=(const MarkupReader&) = delete;

  // The next token, valid until the next call; false at the end of the file.
  bool Next(MarkupToken& token);

 private:
  // Appends the next block of the file; false at its end.
  bool More();
  // The position of what (from `from` on), reading more lines as needed;
  // npos when the file ends first.
  size_t Find(size_t from, std::string_view what);
  // The position of the ">" that ends the start tag at m_pos, or npos.
  size_t StartTagEnd();
  // Reads the attributes of the start tag at m_pos, from p on, into
  // m_attributes: the position of its ">", or npos when `limit` comes first
  // (with toTheEnd, a value cut off there still counts).
  size_t ParseStartTag(size_t p, size_t limit, bool toTheEnd);
  // Makes each line end in the values of m_attributes a blank.
  void BlankLineEnds();
  // Makes `count` bytes from m_pos on readable where the file holds them.
  void Want(size_t count);

  BookFileReader* m_file = nullptr;
  std::string m_data;  // unread bytes are m_data[m_pos, end)
  size_t m_pos = 0;
  bool m_atEnd = false;
  bool m_skipText;
  std::vector<MarkupAttribute> m_attributes;
};

inline bool IsMarkupBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f'; }
