#pragma once
// What one reading of a book finds: its six metadata strings, which together
// identify the book in the reading-state files, and eight yes/no findings
// that decide which menus the book enables.
#include <string>

struct BookInfo {
  std::string date;        // "dc:date", "00-00-0000" when the book has none
  std::string identifier;  // the last "dc:identifier" or "ncc:identifier"
  std::string title;       // "dc:title"
  std::string tocItems;    // "ncc:tocitems", decimal text
  std::string totalTime;   // "ncc:totaltime", as written
  std::string setInfo;     // "ncc:setinfo", as written

  bool operator==(const BookInfo&) const = default;
};

// All false at the start of a reading.
struct BookFlags {
  bool hasAudio = false;        // a SMIL body holds an audio element
  bool hasSidebar = false;      // a par is a sidebar
  bool hasProdnote = false;     // a par is a producer's note
  bool hasFootnote = false;     // a par is a footnote
  bool hasNccPages = false;     // the NCC lists pages
  bool hasTextFiles = false;    // the text lives in documents of its own, not in the NCC
  bool hasGroups = false;       // the NCC lists groups
  bool hasPageNumbers = false;  // a par is a page number

  bool operator==(const BookFlags&) const = default;
};
