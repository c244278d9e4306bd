/*
 * Rewrites the text of a book's files into one of four layouts: all on one line, CR-only line
 * ends, one tag per line, or start tags with their attributes reversed and spread over lines. The
 * content stays the same; only the layout changes. Relaid picks the rewriter for a BookLayout and
 * LayoutName gives the layout's label. CopyBookRelaid runs Relaid over each ncc.html and .smil
 * file of one folder and writes the results into another folder.
 */
#include "book_layouts.h"

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "temp_folder.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits at each CR or LF, trims blanks from both ends of each piece and joins the non-empty
// pieces.
std::string OneLine(const std::string& text) {
  std::string out;
  size_t start = 0;
  // Using <= also handles the piece after the last line end; when the text ends in a line end,
  // that piece is empty and is skipped.
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    size_t first = start, last = end;
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    if (last > first) {
      // Text that runs on over a line end keeps a blank for it.
      if (!out.empty() && out.back() != '>' && text[first] != '<') out += ' ';
      out.append(text, first, last - first);
    }
    // A CR LF pair leaves an empty piece between its two characters, which adds nothing.
    start = end + 1;
  }
  return out;
}

std::string CrOnly(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The CR of a CR LF pair is dropped and each LF becomes a CR, so "a\r\nb" and "a\nb" both give
    // "a\rb"; a lone CR stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i] == '\n' ? '\r' : text[i];
  }
  return out;
}

// Every tag on a line of its own, and the text between tags too.
std::string TagPerLine(const std::string& text) {
  std::string out;
  // No break is added at the start or after an existing CR or LF, so line ends are never doubled.
  const auto lineEnd = [&] {
    if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += "\n";
  };
  for (size_t i = 0; i < text.size(); ++i) {
    // For example, "<a>x<b/>" becomes "<a>\nx\n<b/>\n".
    if (text[i] == '<') lineEnd();
    out += text[i];
    if (text[i] == '>') lineEnd();
  }
  return out;
}

// One start tag, as the books here write them (values in double quotes).
std::string TurnedTag(const std::string& tag) {
  // Starts after '<' and stops at the end of the tag name.
  size_t p = 1;
  while (p < tag.size() && !IsBlank(tag[p]) && tag[p] != '/' && tag[p] != '>' && tag[p] != '\r' &&
         tag[p] != '\n')
    ++p;
  std::string out = tag.substr(0, p);
  std::vector<std::pair<std::string, std::string>> attributes;
  for (;;) {
    while (p < tag.size() && (IsBlank(tag[p]) || tag[p] == '\r' || tag[p] == '\n')) ++p;
    const size_t name = p;
    while (p < tag.size() && tag[p] != '=' && tag[p] != '/' && tag[p] != '>' && !IsBlank(tag[p])) ++p;
    // Parsing stops at the first thing that is not name="value", such as a value in single quotes
    // or an attribute with no value.
    if (p == name || p >= tag.size() || tag[p] != '=' || p + 1 >= tag.size() || tag[p + 1] != '"') break;
    const size_t value = p + 2;
    const size_t end = tag.find('"', value);
    if (end == std::string::npos) break;
    attributes.emplace_back(tag.substr(name, p - name), tag.substr(value, end - value));
    p = end + 1;
  }
  // Writes the attributes in reverse order, one per CR LF tab line, with spaces around '='. Values
  // go in single quotes unless they contain one. For example, <a href="x" id="y"> becomes <a, then
  // id = 'y', then href = 'x'>.
  for (auto it = attributes.rbegin(); it != attributes.rend(); ++it) {
    const char quote = it->second.find('\'') == std::string::npos ? '\'' : '"';
    out += "\r\n\t" + it->first + " = " + quote + it->second + quote;
  }
  // Whatever was not parsed follows unchanged.
  out += tag.substr(p);  // "/>" or ">"
  return out;
}

std::string AttributesTurned(const std::string& text) {
  std::string out;
  size_t done = 0;
  // The text between tags is copied as it is.
  for (size_t lt = text.find('<'); lt != std::string::npos; lt = text.find('<', done)) {
    out.append(text, done, lt - done);
    size_t gt = text.find('>', lt);
    // An unclosed '<' takes the rest of the text as its tag.
    if (gt == std::string::npos) gt = text.size() - 1;
    const std::string tag = text.substr(lt, gt + 1 - lt);
    // Only a letter after '<' marks a start tag; "</", "<!" and "<?" tags pass through unchanged.
    const bool start =
        tag.size() > 1 && ((tag[1] >= 'a' && tag[1] <= 'z') || (tag[1] >= 'A' && tag[1] <= 'Z'));
    out += start ? TurnedTag(tag) : tag;
    done = gt + 1;
  }
  out.append(text, done, std::string::npos);
  return out;
}

bool IsBookFile(const std::string& name) {
  std::string lower = name;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  // The match ignores case, and a bare ".smil" name does not count.
  return lower == "ncc.html" || (lower.size() > 5 && lower.compare(lower.size() - 5, 5, ".smil") == 0);
}

}  // namespace

const char* LayoutName(BookLayout layout) {
  switch (layout) {
    case BookLayout::kOneLine:
      return "OneLine";
    case BookLayout::kCrOnly:
      return "CrOnly";
    case BookLayout::kTagPerLine:
      return "TagPerLine";
    case BookLayout::kAttributesTurned:
      return "AttributesTurned";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

std::string Relaid(const std::string& text, BookLayout layout) {
  switch (layout) {
    case BookLayout::kOneLine:
      return OneLine(text);
    case BookLayout::kCrOnly:
      return CrOnly(text);
    case BookLayout::kTagPerLine:
      return TagPerLine(text);
    case BookLayout::kAttributesTurned:
      return AttributesTurned(text);
  }
  return text;
}

// The from and to paths are joined directly to file names, so both must end with a separator.
// Returns the number of files written.
int CopyBookRelaid(const std::string& from, const std::string& to, BookLayout layout) {
  int written = 0;
  for (const auto& entry : std::filesystem::directory_iterator(from)) {
    const std::string name = entry.path().filename().string();
    // Folders and files other than ncc.html and .smil files are not copied.
    if (!entry.is_regular_file() || !IsBookFile(name)) continue;
    std::ofstream(to + name, std::ios::binary) << Relaid(ReadFile(from + name), layout);
    ++written;
  }
  return written;
}
