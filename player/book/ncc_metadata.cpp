/*
 * Reads the meta elements in the head of a book's ncc.html into BookInfo fields. ReadNccMetadata
 * walks the tokens with a MarkupReader; for each meta start tag inside the head, ReadNccMeta picks
 * out the name and content attributes, and StoreNccMeta copies the content into the field for that
 * name. Reading stops at the head's end tag.
 */
#include "player/book/ncc_metadata.h"

#include <string_view>

#include "player/book/book_file_lookup.h"
#include "player/book/markup_reader.h"

NccMetaKey ReadNccMeta(const MarkupToken& meta, std::string& content) {
  static constexpr struct {
    std::string_view name;
    NccMetaKey key;
  } kKeys[] = {
      {"dc:date", NccMetaKey::kDate},
      {"dc:title", NccMetaKey::kTitle},
      {"dc:identifier", NccMetaKey::kIdentifier},
      {"ncc:identifier", NccMetaKey::kIdentifier},
      {"ncc:setinfo", NccMetaKey::kSetInfo},
      {"ncc:tocitems", NccMetaKey::kTocItems},
      {"ncc:totaltime", NccMetaKey::kTotalTime},
      {"ncc:charset", NccMetaKey::kCharset},
  };
  NccMetaKey key = NccMetaKey::kNone;
  std::string_view value;
  // Attributes may come in any order; the last content wins, and the last name found in kKeys sets
  // the key, none leaving kNone.
  ForEachAttribute(meta, [&](std::string_view name, std::string_view raw) {
    if (EqualsLower(name, "content")) {
      value = raw;
    } else if (EqualsLower(name, "name")) {
      for (const auto& known : kKeys)
        if (EqualsLower(raw, known.name)) key = known.key;
    }
    return true;
  });
  // Copied because value views the token's bytes, which hold only until the reader's next token.
  content.assign(value);
  return key;
}

bool StoreNccMeta(NccMetaKey key, std::string value, BookInfo& book) {
  std::string* field = nullptr;
  switch (key) {
    case NccMetaKey::kDate:
      field = &book.date;
      break;
    case NccMetaKey::kTitle:
      field = &book.title;
      break;
    case NccMetaKey::kIdentifier:
      field = &book.identifier;
      break;
    case NccMetaKey::kSetInfo:
      field = &book.setInfo;
      break;
    case NccMetaKey::kTocItems:
      field = &book.tocItems;
      break;
    case NccMetaKey::kTotalTime:
      field = &book.totalTime;
      break;
    // kCharset and kNone set no field; false reports that.
    default:
      return false;
  }
  *field = std::move(value);
  return true;
}

bool ReadNccMetadata(const std::string& bookFolder, BookInfo& book) {
  BookFileReader ncc;
  if (!ncc.Open(bookFolder, "ncc.html")) return false;
  MarkupReader markup(ncc);
  MarkupToken token;
  bool inHead = false;
  std::string content;
  while (markup.Next(token)) {
    if (token.IsStart("head")) {
      // A self-closing head holds no metas, so reading stays outside it.
      inHead = !token.selfClosing;
    } else if (token.IsEnd("head")) {
      break;  // nothing after the head is read
    } else if (inHead && token.IsStart("meta")) {
      const NccMetaKey key = ReadNccMeta(token, content);
      StoreNccMeta(key, content, book);
    }
  }
  // True once ncc.html opened, even with no head or metas in it.
  return true;
}
