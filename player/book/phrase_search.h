#pragma once
// The search in the phrases' texts, for the in-text and the book search.
//
// A phrase's text is the text content of the element of its text document
// whose id is the phrase's fragment ("Dok-Fragment" of its ParList row):
// without markup, character references decoded, converted from the
// document's character set, runs of white space as one blank. Term and text
// are compared after FoldForSearch, so the comparison ignores the case of
// every letter that has one (umlauts, Greek, Cyrillic, ... too).
//
// Documents are read with libxml2's HTML parser (which copes with the XHTML
// and the tag soup books are written in), each one once per search, so a
// search is linear in the size of the book. Single-threaded; no toolkit.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class BookTable;

// Lower case by the full Unicode mapping, every run of white space (also the
// no-break and the ideographic space) as one blank, none at either end. Input
// and output are UTF-8; bytes that are no UTF-8 are dropped.
std::string FoldForSearch(std::string_view utf8);

// Occurrences of needle in haystack, each start position counted (so "aa"
// occurs twice in "aaa"). 0 for an empty needle.
int CountOccurrences(std::string_view haystack, std::string_view needle);

// One text document: the folded text of each element that has an id.
class PhraseDocument {
 public:
  PhraseDocument();
  ~PhraseDocument();
  PhraseDocument(const PhraseDocument&) = delete;
  PhraseDocument& operator=(const PhraseDocument&) = delete;

  // Parses the document. Its character set comes from a byte-order mark, its
  // XML declaration or its meta charset; without any of them from
  // fallbackEncoding (an iconv name), and when that is "" too as the book
  // engine reads a book without charset (ReadUndeclaredText: UTF-8 when
  // valid, else windows-1252). False when nothing could be parsed.
  bool Parse(std::string_view bytes, const std::string& fallbackEncoding = "");
  // Reads and parses a file; false when it does not open.
  bool Load(const std::string& path, const std::string& fallbackEncoding = "");
  // The folded text of the element with that id (exact id first, else the
  // first id that equals it regardless of ASCII case, as books written on
  // Windows expect); nullptr when there is none.
  const std::string* FoldedText(const std::string& id) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// A phrase whose text holds the term: its first ParList row and how often
// the term occurs in its text.
struct PhraseHit {
  int row = -1;
  int occurrences = 0;
  bool operator==(const PhraseHit&) const = default;
};

struct PhraseSearchResult {
  std::vector<PhraseHit> hits;  // in ParList order
  int occurrences = 0;          // over all hits
};

// Which rows a search looks at.
struct PhraseSearchScope {
  // Only the rows of this heading ("TreeID"); -1 for every heading.
  int headingId = -1;
  // Only the rows of this text document; "" for every document but the NCC.
  std::string document;
};

// Searches the phrases of the ParList rows in scope for the folded term.
// Rows that follow each other with the same document and fragment are one
// phrase (a par with several clips), found at its first row. Rows without a
// document or fragment, and documents named "ncc.html" in any case, are
// skipped; a document that does not open is skipped silently. Documents are
// full paths as the reader writes them, or names in folder (ending in "/");
// either is found in any letter case, as the book engine finds files.
// fallbackEncoding: the book's character set for documents that declare
// none ("" when the book names none either).
PhraseSearchResult SearchPhrases(const BookTable& parList, const std::string& folder,
                                 const std::string& foldedTerm, const PhraseSearchScope& scope,
                                 const std::string& fallbackEncoding = "");
