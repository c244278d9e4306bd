#include "player/book/ncc_reader.h"

#include <algorithm>

#include "player/book/book_file_lookup.h"
#include "player/book/book_table.h"
#include "player/book/line_match.h"
#include "player/book/read_progress.h"
#include "player/book/smil_reader.h"
#include "player/book/text_decoding.h"
#include "player/book/toc_tree.h"

namespace {

// Reads on past the end of an entry until `endTag` turns up at or after
// `from`, appending each further line to the entry. Returns false when the
// file ended first. Only what was appended is searched (with the few bytes
// before it that an end tag may start in), so an entry that never ends costs
// no more than reading the rest of the file.
bool JoinUntil(BookFileReader& file, std::string& line, const char* endTag, size_t from,
               bool stripLeadingBlanks) {
  const size_t tagLength = std::char_traits<char>::length(endTag);
  size_t searchFrom = from;
  std::string next;
  while (FindKeyword(line, endTag, searchFrom) == kNotFound) {
    if (!file.ReadLine(next)) return false;
    std::string_view added = next;
    if (stripLeadingBlanks) {
      size_t first = added.find_first_not_of(" \t");
      added.remove_prefix(first == std::string_view::npos ? added.size() : first);
    }
    searchFrom = std::max(from, line.size() >= tagLength - 1 ? line.size() - (tagLength - 1) : 0);
    line.append(added);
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

  std::string line;
  bool more = true;
  while (more && ncc.ReadLine(line)) {
    if (line.empty()) continue;

    // Entry count and progress.
    if (FindKeyword(line, "<a href") != kNotFound) {
      ++entryCount;
      report.EntryRead(entryCount, LeadingInt(m_tocItems));
      if (FindKeyword(line, " rel=\"") != kNotFound) phraseClass = "change";
    }

    // Sections: a line that opens and closes one counts as outside it.
    if (FindKeyword(line, "<head>") != kNotFound) inHead = true;
    if (FindKeyword(line, "</head>") != kNotFound) inHead = false;
    if (FindKeyword(line, "<body>") != kNotFound) inBody = true;
    if (FindKeyword(line, "</body>") != kNotFound) inBody = false;

    if (inHead) {
      size_t at;
      if ((at = FindKeyword(line, "dc:date")) != kNotFound) m_date = ExtractMetaValue(line, at);
      if ((at = FindKeyword(line, "dc:title")) != kNotFound) m_title = ExtractMetaValue(line, at);
      if ((at = FindKeyword(line, "dc:identifier")) != kNotFound) m_identifier = ExtractMetaValue(line, at);
      if ((at = FindKeyword(line, "ncc:identifier")) != kNotFound) m_identifier = ExtractMetaValue(line, at);
      if ((at = FindKeyword(line, "ncc:setinfo")) != kNotFound) m_setInfo = ExtractMetaValue(line, at);
      if ((at = FindKeyword(line, "ncc:tocitems")) != kNotFound) {
        m_tocItems = ExtractMetaValue(line, at);
        report.TocItemsRead(entryCount, LeadingInt(m_tocItems));
      }
      if ((at = FindKeyword(line, "ncc:totaltime")) != kNotFound) m_totalTime = ExtractMetaValue(line, at);
      if (FindKeyword(line, "ncc:charset") != kNotFound) m_codePage = CharsetToCodePage(line);
    }
    if (!inBody) continue;

    // Heading: "<h" followed by a level digit, and not an end tag right after it.
    size_t q = FindKeyword(line, "<h");
    if (q != kNotFound && q + 2 < line.size() && line[q + 2] >= '1' && line[q + 2] <= '6' &&
        (q + 3 >= line.size() || line[q + 3] != '/')) {
      // A heading over several lines is read as one, joined without separator.
      if (!JoinUntil(ncc, line, "</h", 0, false)) more = false;

      int level = line[q + 2] - '0';
      if (level == lastLevel + 2) --level;  // a jump of two levels down becomes one
      lastLevel = level;

      size_t link = FindKeyword(line, "<a href");
      std::string title = link == kNotFound ? std::string() : ExtractAnchorText(line, link, m_codePage);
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
    size_t p = FindKeyword(line, "class=\"page");
    if (p != kNotFound) {
      if (!JoinUntil(ncc, line, "</span", p, true)) more = false;
      m_flags.hasNccPages = true;
      int pageRow = pageList.AppendRow(ExtractPageText(line, p));
      pageList.SetItemText(pageRow, page_col::kSmil, ExtractHrefFile(line, p));
      pageList.SetItemText(pageRow, page_col::kFragment, ExtractFragment(line, p));
      pageList.SetItemText(pageRow, page_col::kHeadingId, headingId);
    }

    // Group entry, likewise up to its end tag.
    size_t d = FindKeyword(line, "<div");
    if (d != kNotFound) {
      if (!JoinUntil(ncc, line, "</div", d, true)) more = false;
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
