#include "player/book/phrase_search.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <locale.h>
#include <wctype.h>

#include "player/book/book_file_lookup.h"
#include "player/book/book_table.h"
#include "player/book/page_charset.h"
#include "player/book/text_decoding.h"
#include "player/book/utf8.h"

namespace {

// The case mapping and the white space of Unicode, whatever locale the
// process runs in: glibc's C.UTF-8 carries the full tables.
locale_t UnicodeLocale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

bool IsSearchSpace(char32_t c, locale_t locale) {
  if (c == 0xA0 || c == 0x2007 || c == 0x202F) return true;  // the no-break spaces
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  return locale ? iswspace_l(static_cast<wint_t>(c), locale) != 0 : false;
}

char32_t FoldChar(char32_t c, locale_t locale) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  return locale ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale)) : c;
}

std::string AsciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

bool IsNamed(const xmlNode* node, const char* name) {
  return node->name && xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// The text of an element as a reader hears it: its text nodes in document
// order, without scripts and style sheets.
void AppendText(const xmlNode* node, std::string& out) {
  for (const xmlNode* child = node->children; child; child = child->next) {
    if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
      if (child->content) out += reinterpret_cast<const char*>(child->content);
    } else if (child->type == XML_ELEMENT_NODE && !IsNamed(child, "script") && !IsNamed(child, "style")) {
      AppendText(child, out);
    }
  }
}

}  // namespace

std::string FoldForSearch(std::string_view utf8) {
  const locale_t locale = UnicodeLocale();
  std::string out;
  out.reserve(utf8.size());
  bool pendingSpace = false;
  for (size_t i = 0; i < utf8.size();) {
    char32_t c;
    const size_t length = DecodeUtf8At(utf8, i, c);
    i += length ? length : 1;
    if (!length) continue;
    if (IsSearchSpace(c, locale)) {
      pendingSpace = !out.empty();
      continue;
    }
    if (pendingSpace) out += ' ';
    pendingSpace = false;
    AppendUtf8(out, FoldChar(c, locale));
  }
  return out;
}

int CountOccurrences(std::string_view haystack, std::string_view needle) {
  if (needle.empty()) return 0;
  int count = 0;
  for (size_t at = haystack.find(needle); at != std::string_view::npos; at = haystack.find(needle, at + 1))
    ++count;
  return count;
}

struct PhraseDocument::Impl {
  xmlDocPtr doc = nullptr;
  std::unordered_map<std::string, const xmlNode*> byId;
  std::unordered_map<std::string, const xmlNode*> byLowerId;
  mutable std::unordered_map<const xmlNode*, std::string> texts;

  ~Impl() {
    if (doc) xmlFreeDoc(doc);
  }

  void Index(const xmlNode* node) {
    for (; node; node = node->next) {
      if (node->type != XML_ELEMENT_NODE) continue;
      for (const xmlAttr* attr = node->properties; attr; attr = attr->next) {
        if (!IsNamed(reinterpret_cast<const xmlNode*>(attr), "id") || !attr->children ||
            !attr->children->content)
          continue;
        const std::string id = reinterpret_cast<const char*>(attr->children->content);
        byId.emplace(id, node);
        byLowerId.emplace(AsciiLower(id), node);
      }
      Index(node->children);
    }
  }
};

PhraseDocument::PhraseDocument() : m_impl(std::make_unique<Impl>()) {}
PhraseDocument::~PhraseDocument() = default;

bool PhraseDocument::Parse(std::string_view bytes, const std::string& fallbackEncoding) {
  m_impl = std::make_unique<Impl>();
  // The charset is found as the page view finds it and handed to libxml2,
  // which looks for a meta charset only where it expects one and takes an
  // XML declaration for a processing instruction. A byte-order mark it reads
  // itself.
  const bool byteOrderMark = bytes.substr(0, 3) == "\xEF\xBB\xBF" || bytes.substr(0, 2) == "\xFF\xFE" ||
                             bytes.substr(0, 2) == "\xFE\xFF";
  std::string encoding = byteOrderMark ? "" : DeclaredCharset(bytes.substr(0, kCharsetHeadBytes));
  std::string undeclared;
  if (encoding.empty() && !byteOrderMark) {
    encoding = fallbackEncoding.empty() ? "UTF-8" : fallbackEncoding;
    // Neither the page nor its book names a charset: read as the book
    // engine reads such a book's text.
    if (fallbackEncoding.empty()) {
      undeclared = ReadUndeclaredText(bytes);
      bytes = undeclared;
    }
  }
  const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
  m_impl->doc = htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr,
                               encoding.empty() ? nullptr : encoding.c_str(), options);
  if (!m_impl->doc && !encoding.empty())  // an encoding libxml2 does not know
    m_impl->doc = htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, options);
  if (!m_impl->doc) return false;
  m_impl->Index(xmlDocGetRootElement(m_impl->doc));
  return true;
}

bool PhraseDocument::Load(const std::string& path, const std::string& fallbackEncoding) {
  // A regular file only: a pipe or a device in a document's place is skipped.
  std::string bytes;
  if (!ReadFileHead(path, std::string::npos, bytes)) return false;
  return Parse(bytes, fallbackEncoding);
}

const std::string* PhraseDocument::FoldedText(const std::string& id) const {
  auto found = m_impl->byId.find(id);
  if (found == m_impl->byId.end()) {
    found = m_impl->byLowerId.find(AsciiLower(id));
    if (found == m_impl->byLowerId.end()) return nullptr;
  }
  auto cached = m_impl->texts.find(found->second);
  if (cached == m_impl->texts.end()) {
    std::string raw;
    AppendText(found->second, raw);
    cached = m_impl->texts.emplace(found->second, FoldForSearch(raw)).first;
  }
  return &cached->second;
}

PhraseSearchResult SearchPhrases(const BookTable& parList, const std::string& folder,
                                 const std::string& foldedTerm, const PhraseSearchScope& scope,
                                 const std::string& fallbackEncoding) {
  PhraseSearchResult result;
  if (foldedTerm.empty()) return result;
  // Each document is parsed once, however its rows are spread over the book.
  std::unordered_map<std::string, std::unique_ptr<PhraseDocument>> documents;
  std::string lastDocument, lastFragment;
  const std::string heading = scope.headingId >= 0 ? std::to_string(scope.headingId) : "";
  const int rows = parList.GetItemCount();
  for (int row = 0; row < rows; ++row) {
    std::string document = parList.GetItemText(row, par_col::kDocument);
    std::string fragment = parList.GetItemText(row, par_col::kFragment);
    const bool samePhrase = document == lastDocument && fragment == lastFragment;
    lastDocument = document;
    lastFragment = fragment;
    if (samePhrase || document.empty() || fragment.empty()) continue;
    if (!heading.empty() && parList.GetItemText(row, par_col::kTreeId) != heading) continue;
    if (!scope.document.empty() && document != scope.document) continue;
    const size_t slash = document.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? document : document.substr(slash + 1);
    if (AsciiLower(name).find("ncc.html") != std::string::npos) continue;
    auto [entry, added] = documents.try_emplace(document);
    if (added) {
      // A book's documents lie inside its folder.
      const std::string path =
          document[0] == '/' ? FileInBook(folder, document) : FindBookFile(folder, document);
      auto parsed = std::make_unique<PhraseDocument>();
      if (!path.empty() && parsed->Load(path, fallbackEncoding)) entry->second = std::move(parsed);
    }
    if (!entry->second) continue;
    const std::string* text = entry->second->FoldedText(fragment);
    if (!text) continue;
    const int count = CountOccurrences(*text, foldedTerm);
    if (count == 0) continue;
    result.hits.push_back({row, count});
    result.occurrences += count;
  }
  return result;
}
