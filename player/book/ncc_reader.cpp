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

// "<h" followed by a level digit and not by "/" right after it, at q.
bool IsHeadingAt(std::string_view line, size_t q) {
  return q != kNotFound && q + 2 < line.size() && line[q + 2] >= '1' && line[q + 2] <= '6' &&
         (q + 3 >= line.size() || line[q + 3] != '/');
}

// The first heading start tag at or after from, whatever comes before it.
size_t FindHeadingStart(std::string_view line, size_t from) {
  for (size_t q = FindKeyword(line, "<h", from); q != kNotFound; q = FindKeyword(line, "<h", q + 1))
    if (IsHeadingAt(line, q)) return q;
  return kNotFound;
}

// Where a line that the reading takes as an entry of its own (a heading, a
// page or a group) has that entry; kNotFound for other lines.
size_t EntryStart(std::string_view line) {
  const size_t q = FindKeyword(line, "<h");
  size_t start = IsHeadingAt(line, q) ? q : kNotFound;
  start = std::min(start, FindKeyword(line, "class=\"page"));
  return std::min(start, FindKeyword(line, "<div"));
}

// The whole text of an element that starts on `line` (at `from`) and may go
// on over the lines after it, up to the one that holds `endTag`: the lines
// are appended without separator. They are only looked at: the file is left
// at the line after `line`, so that each of them is still read for what it
// holds. The element ends early, without its end tag, before a line that
// holds another entry ahead of that end tag (so an element that wraps
// others, or whose end tag is missing, takes no other entry's text, and each
// line is looked at a bounded number of times), and at the end of the file. Each line taken in is handed
// to `taken` first.
template <typename Taken>
std::string JoinElement(BookFileReader& file, const std::string& line, const char* endTag, size_t from,
                        bool stripLeadingBlanks, Taken&& taken) {
  std::string joined = line;
  if (FindKeyword(joined, endTag, from) != kNotFound) return joined;
  const size_t tagLength = std::char_traits<char>::length(endTag);
  const long long resume = file.Tell();
  std::string next;
  while (file.ReadLine(next)) {
    const size_t entry = EntryStart(next);
    if (entry != kNotFound && entry < FindKeyword(next, endTag)) break;
    taken(next);
    std::string_view added = next;
    if (stripLeadingBlanks) {
      size_t first = added.find_first_not_of(" \t");
      added.remove_prefix(first == std::string_view::npos ? added.size() : first);
    }
    // Only what was appended is searched, with the few bytes before it that
    // an end tag may start in.
    const size_t searchFrom =
        std::max(from, joined.size() >= tagLength - 1 ? joined.size() - (tagLength - 1) : 0);
    joined.append(added);
    if (FindKeyword(joined, endTag, searchFrom) != kNotFound) break;
  }
  file.Seek(resume);
  return joined;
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

  // Lines up to this place were counted already, within a heading that was
  // read over several lines.
  long long countedUpTo = 0;
  const auto countEntry = [&](const std::string& text) {
    if (FindKeyword(text, "<a href") == kNotFound) return;
    ++entryCount;
    report.EntryRead(entryCount, LeadingInt(m_tocItems));
    if (FindKeyword(text, " rel=\"") != kNotFound) phraseClass = "change";
  };

  std::string line;
  for (long long lineStart = ncc.Tell(); ncc.ReadLine(line); lineStart = ncc.Tell()) {
    if (line.empty()) continue;

    // Entry count and progress.
    if (lineStart >= countedUpTo) countEntry(line);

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
    if (IsHeadingAt(line, q)) {
      // A heading over several lines is read as one, joined without
      // separator; its links count (and mark its phrases) before its SMIL
      // file is read.
      const std::string heading = JoinElement(ncc, line, "</h", 0, false, [&](const std::string& taken) {
        countEntry(taken);
        countedUpTo = ncc.Tell();
      });

      int level = heading[q + 2] - '0';
      if (level == lastLevel + 2) --level;  // a jump of two levels down becomes one
      lastLevel = level;

      size_t link = FindKeyword(heading, "<a href");
      std::string title = link == kNotFound ? std::string() : ExtractAnchorText(heading, link, m_codePage);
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
      std::string smilFile = ExtractHrefFile(heading, q);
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
    // several lines (span, link, end tag); its text is taken up to its end tag.
    size_t p = FindKeyword(line, "class=\"page");
    if (p != kNotFound) {
      const std::string page = JoinElement(ncc, line, "</span", p, true, [](const std::string&) {});
      m_flags.hasNccPages = true;
      int pageRow = pageList.AppendRow(ExtractPageText(page, p));
      pageList.SetItemText(pageRow, page_col::kSmil, ExtractHrefFile(page, p));
      pageList.SetItemText(pageRow, page_col::kFragment, ExtractFragment(page, p));
      pageList.SetItemText(pageRow, page_col::kHeadingId, headingId);
    }

    // Group entry, likewise up to its end tag. A "<div" that holds no link
    // before its end or a heading inside it wraps entries rather than being
    // one (<div id="content"> around the headings): it names no place to go to.
    size_t d = FindKeyword(line, "<div");
    if (d != kNotFound) {
      std::string group = JoinElement(ncc, line, "</div", d, true, [](const std::string&) {});
      const size_t inner = FindHeadingStart(group, d);
      if (inner != kNotFound) group.resize(inner);
      if (FindKeyword(group, "href", d) != kNotFound) {
        m_flags.hasGroups = true;
        int divRow = divList.AppendRow(ExtractDivText(group, d, m_codePage));
        divList.SetItemText(divRow, page_col::kSmil, ExtractHrefFile(group, d));
        divList.SetItemText(divRow, page_col::kFragment, ExtractFragment(group, d));
        divList.SetItemText(divRow, page_col::kHeadingId, headingId);
      }
    }
  }

  if (m_date.empty()) m_date = "00-00-0000";
  return kNccRead;
}
