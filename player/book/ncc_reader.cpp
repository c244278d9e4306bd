#include "player/book/ncc_reader.h"

#include "player/book/book_file_lookup.h"
#include "player/book/book_table.h"
#include "player/book/line_match.h"
#include "player/book/read_progress.h"
#include "player/book/smil_reader.h"
#include "player/book/text_decoding.h"
#include "player/book/toc_tree.h"

namespace {

constexpr size_t npos = std::string::npos;

// Reads on past the end of an entry until `endTag` turns up at or after
// `from` in the lower-case copy, appending each further line to the entry.
// Returns false when the file ended first. The search only looks at what was
// appended (with the few bytes before it that an end tag may start in), so an
// entry that never ends costs no more than reading the rest of the file.
bool JoinUntil(BookFileReader& file, std::string& line, std::string& lower, const char* endTag, size_t from,
               bool stripLeadingBlanks) {
  const size_t tagLength = std::char_traits<char>::length(endTag);
  size_t searchFrom = from;
  std::string next;
  while (lower.find(endTag, searchFrom) == npos) {
    if (!file.ReadLine(next)) return false;
    std::string_view added = next;
    if (stripLeadingBlanks) {
      size_t first = added.find_first_not_of(" \t");
      added.remove_prefix(first == npos ? added.size() : first);
    }
    size_t oldSize = line.size();
    searchFrom = std::max(from, oldSize >= tagLength - 1 ? oldSize - (tagLength - 1) : 0);
    line.append(added);
    AppendLower(lower, added);
  }
  return true;
}

}  // namespace

NccReader::NccReader(TocTreeWriter* tocTree, BookTable* headingList, BookTable* parList, BookTable* pageList,
                     BookTable* divList, std::string bookFolder)
    : m_pTocTree(tocTree),
      m_pHeadingList(headingList),
      m_pParList(parList),
      m_pDivList(divList),
      m_pPageList(pageList),
      m_bookFolder(std::move(bookFolder)) {}

BookInfo NccReader::Info() const {
  return BookInfo{m_date, m_identifier, m_title, m_tocItems, m_totalTime, m_setInfo};
}

int NccReader::ReadNcc(ReadProgress* progress) {
  ReadProgress silent;
  ReadProgress& report = progress ? *progress : silent;
  BookTable& headingList = *m_pHeadingList;
  BookTable& parList = *m_pParList;
  BookTable& pageList = *m_pPageList;
  BookTable& divList = *m_pDivList;

  // The group list is left alone: a reading only ever starts on emptied tables.
  if (parList.GetItemCount() > 0) parList.DeleteAllItems();
  if (pageList.GetItemCount() > 0) pageList.DeleteAllItems();
  if (headingList.GetItemCount() > 0) headingList.DeleteAllItems();
  if (!m_pTocTree->IsEmpty()) m_pTocTree->DeleteAllItems();

  BookFileReader ncc;
  if (!ncc.Open(m_bookFolder, "ncc.html")) {
    report.NccNotOpened();
    return kNccNotOpened;
  }

  int entryCount = 0;
  int headingIndex = 0;
  std::string headingId;  // text of the last heading's index, "" before the first
  int lastLevel = 1;
  TocTreeWriter::Item lastItemOfLevel[6] = {};  // [1] to [5] used
  bool lastItemSet[6] = {};
  std::string phraseClass;
  double elapsedSeconds = 0;
  bool inHead = false, inBody = false;
  SmilReader smil(&parList, m_bookFolder);

  std::string line, lower;
  bool more = true;
  while (more && ncc.ReadLine(line)) {
    if (line.empty()) continue;
    LowerCopy(line, lower);

    // Entry count and progress.
    if (lower.find("<a href") != npos) {
      ++entryCount;
      report.EntryRead(entryCount, LeadingInt(m_tocItems));
      if (lower.find(" rel=\"") != npos) phraseClass = "change";
    }

    // Sections: a line that opens and closes one counts as outside it.
    if (lower.find("<head>") != npos) inHead = true;
    if (lower.find("</head>") != npos) inHead = false;
    if (lower.find("<body>") != npos) inBody = true;
    if (lower.find("</body>") != npos) inBody = false;

    if (inHead) {
      size_t at;
      if ((at = lower.find("dc:date")) != npos) m_date = ExtractMetaValue(line, at);
      if ((at = lower.find("dc:title")) != npos) m_title = ExtractMetaValue(line, at);
      if ((at = lower.find("dc:identifier")) != npos) m_identifier = ExtractMetaValue(line, at);
      if ((at = lower.find("ncc:identifier")) != npos) m_identifier = ExtractMetaValue(line, at);
      if ((at = lower.find("ncc:setinfo")) != npos) m_setInfo = ExtractMetaValue(line, at);
      if ((at = lower.find("ncc:tocitems")) != npos) {
        m_tocItems = ExtractMetaValue(line, at);
        report.TocItemsRead(entryCount, LeadingInt(m_tocItems));
      }
      if ((at = lower.find("ncc:totaltime")) != npos) m_totalTime = ExtractMetaValue(line, at);
      if (lower.find("ncc:charset") != npos) m_codePage = CharsetToCodePage(line);
    }
    if (!inBody) continue;

    // Heading: "<h" followed by a level digit, and not an end tag right after it.
    size_t q = lower.find("<h");
    if (q != npos && q + 2 < lower.size() && lower[q + 2] >= '1' && lower[q + 2] <= '6' &&
        (q + 3 >= lower.size() || lower[q + 3] != '/')) {
      // A heading over several lines is read as one, joined without separator.
      if (!JoinUntil(ncc, line, lower, "</h", 0, false)) more = false;

      int level = lower[q + 2] - '0';
      if (level == lastLevel + 2) --level;  // a jump of two levels down becomes one
      lastLevel = level;

      size_t link = lower.find("<a href");
      std::string title = link == npos ? std::string() : ExtractAnchorText(line, link, m_codePage);
      int row = headingList.AppendRow(std::to_string(level));
      headingList.SetItemText(row, heading_col::kTitle, title);

      TocTreeWriter::Item parent = TocTreeWriter::kRoot;
      if (level > 1 && lastItemSet[level - 1]) parent = lastItemOfLevel[level - 1];
      TocTreeWriter::Item item = m_pTocTree->AppendItem(parent, title, headingIndex);
      if (level <= 5) {
        lastItemOfLevel[level] = item;
        lastItemSet[level] = true;
      }

      headingId = std::to_string(headingIndex);
      headingList.SetItemText(row, heading_col::kTreeId, headingId);
      std::string smilFile = ExtractHrefFile(line, q);
      headingList.SetItemText(row, heading_col::kSmil, smilFile);

      BookFileReader smilReader;
      if (smilReader.Open(m_bookFolder, smilFile)) {
        smil.ElapsedTime().clear();
        smil.Read(smilReader, headingId, phraseClass, m_flags);
        // Without an elapsed time of its own, a heading starts where the ones
        // before it ended.
        if (smil.ElapsedTime().empty()) {
          if (headingIndex > 0) {
            elapsedSeconds += ParseTime(headingList.GetItemText(headingIndex - 1, heading_col::kTime));
            smil.ElapsedTime() = FormatSeconds(elapsedSeconds);
          } else {
            smil.ElapsedTime() = "00:00:00";
          }
        }
        headingList.SetItemText(row, heading_col::kTime, smil.TimeInThisSmil());
        headingList.SetItemText(row, heading_col::kElapsed, smil.ElapsedTime());
      }
      ++headingIndex;
    }

    // Page entry: a class whose value begins with "page". Books write it over
    // several lines (span, link, end tag); those are read as one.
    size_t p = lower.find("class=\"page");
    if (p != npos) {
      if (!JoinUntil(ncc, line, lower, "</span", p, true)) more = false;
      m_flags.hasNccPages = true;
      int pageRow = pageList.AppendRow(ExtractPageText(line, p));
      pageList.SetItemText(pageRow, page_col::kSmil, ExtractHrefFile(line, p));
      pageList.SetItemText(pageRow, page_col::kFragment, ExtractFragment(line, p));
      pageList.SetItemText(pageRow, page_col::kHeadingId, headingId);
    }

    // Group entry, likewise up to its end tag.
    size_t d = lower.find("<div");
    if (d != npos) {
      if (!JoinUntil(ncc, line, lower, "</div", d, true)) more = false;
      m_flags.hasGroups = true;
      int divRow = divList.AppendRow(ExtractDivText(line, d, m_codePage));
      divList.SetItemText(divRow, page_col::kSmil, ExtractHrefFile(line, d));
      divList.SetItemText(divRow, page_col::kFragment, ExtractFragment(line, d));
      divList.SetItemText(divRow, page_col::kHeadingId, headingId);
    }
  }

  if (m_date.empty()) m_date = "00-00-0000";
  return kNccRead;
}
