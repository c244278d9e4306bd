#include "player/book/ncc_reader.h"

#include "player/book/book_file_lookup.h"
#include "player/book/book_table.h"
#include "player/book/line_match.h"
#include "player/book/markup_reader.h"
#include "player/book/ncc_metadata.h"
#include "player/book/read_progress.h"
#include "player/book/smil_reader.h"
#include "player/book/text_decoding.h"
#include "player/book/toc_tree.h"

namespace {

// Elements an NCC link's text never holds: one of them starting ends the link
// (and a page entry), so that a link or entry whose end tag is missing takes in
// no more than its own text.
bool IsBlockStart(const MarkupToken& tag) {
  static constexpr std::string_view kBlocks[] = {"p",  "div",   "ul", "ol", "li",         "dl",  "dt",
                                                 "dd", "table", "tr", "td", "blockquote", "pre", "hr"};
  if (tag.HeadingLevel() > 0) return true;
  for (std::string_view block : kBlocks)
    if (tag.NameIs(block)) return true;
  return false;
}

// A page entry: an element whose class begins with "page".
bool IsPageStart(const MarkupToken& tag) {
  std::string_view cls;
  ForEachAttribute(tag, [&](std::string_view name, std::string_view value) {
    if (!EqualsLower(name, "class")) return true;
    cls = value;
    return false;
  });
  return MatchesAt(cls, 0, "page");
}

// The part of an href before its "#", and the part after it.
std::string_view HrefFile(std::string_view href) { return href.substr(0, href.find('#')); }
std::string_view HrefFragment(std::string_view href) {
  const size_t hash = href.find('#');
  return hash == std::string_view::npos ? std::string_view() : href.substr(hash + 1);
}

}  // namespace

// One reading of an NCC: the state that runs from element to element, and the
// entries (headings, pages, groups) as they are found. An entry takes the
// first link inside it; it ends at its end tag, or where another entry, the
// body or the file begins or ends first.
class NccReading {
 public:
  NccReading(NccReader& reader, ReadProgress& report)
      : m_reader(reader),
        m_report(report),
        m_headingList(reader.m_pHeadingList),
        m_pageList(reader.m_pPageList),
        m_divList(reader.m_pDivList),
        m_smil(reader.m_pParList, reader.m_bookFolder) {}

  // Reads only up to the end of the first heading, into title, and fills no
  // table (the reader's tables may be null). A file without a body tag counts
  // as all body: the book finder names such books too.
  void ReadFirstTitleOnly(std::string& title) {
    m_firstTitle = &title;
    m_inBody = true;
  }

  void Read(MarkupReader& markup) {
    MarkupToken token;
    while (!m_done && markup.Next(token)) {
      switch (token.kind) {
        case MarkupToken::Kind::kStartTag:
          StartTag(token);
          break;
        case MarkupToken::Kind::kEndTag:
          EndTag(token);
          break;
        case MarkupToken::Kind::kText:
          if (m_inBody) Text(token.raw);
          break;
      }
    }
    EndEntries();
    if (!m_firstTitle) m_smil.Finish();
  }

 private:
  struct Link {
    bool open = false;
    bool forHeading = false, forPage = false, forGroup = false;
    int depth = 0;  // elements opened inside it and not yet closed
    std::string href, text;
  };
  struct Heading {
    bool open = false, awaitingLink = false;
    int level = 0;
    std::string href, text;
  };
  struct Page {
    bool open = false, awaitingLink = false, hasLink = false;
    std::string element;
    int depth = 0;  // elements of its own name open, itself included
    std::string href, linkText, ownText;
  };

  void StartTag(const MarkupToken& tag) {
    if (tag.IsStart("head")) m_inHead = !tag.selfClosing;
    if (tag.IsStart("body")) m_inBody = !tag.selfClosing;
    const bool isLink = tag.IsStart("a") && GetAttribute(tag, "href", m_href);
    if (isLink) CountEntry(tag);
    if (m_inHead && tag.IsStart("meta")) HeadKey(tag);
    if (!m_inBody) return;

    const int level = tag.HeadingLevel();
    const bool isHeading = level > 0 && !tag.selfClosing;
    const bool isPage = !isHeading && IsPageStart(tag);
    const bool isGroup = tag.IsStart("div");
    if (isHeading || isPage || isGroup) {
      EndLink();
      EndHeading();
      EndPage();
      m_groupAwaitsLink = false;
    } else if (IsBlockStart(tag)) {
      EndLink();
      EndPage();
    }

    if (m_link.open && !isLink && !tag.selfClosing && !tag.NameIs("br") && !tag.NameIs("img")) ++m_link.depth;
    if (m_page.open && !tag.selfClosing && tag.NameIs(m_page.element)) ++m_page.depth;
    if (tag.NameIs("br") && m_link.open) m_link.text += ' ';

    if (isHeading) {
      m_heading = Heading{true, true, level, {}, {}};
    } else if (isPage) {
      m_page = Page{};
      m_page.open = m_page.awaitingLink = true;
      m_page.element.assign(tag.name);
      m_page.depth = 1;
      if (tag.selfClosing) EndPage();
    }
    if (isGroup) m_groupAwaitsLink = !tag.selfClosing;
    if (isLink) {
      EndLink();
      m_link = Link{};
      m_link.open = true;
      m_link.href = m_href;
      m_link.forHeading = m_heading.open && m_heading.awaitingLink;
      m_link.forPage = m_page.open && m_page.awaitingLink;
      m_link.forGroup = m_groupAwaitsLink;
      if (m_link.forHeading) {
        m_heading.awaitingLink = false;
        m_heading.href = m_href;
      }
      if (m_link.forPage) {
        m_page.awaitingLink = false;
        m_page.hasLink = true;
        m_page.href = m_href;
      }
      m_groupAwaitsLink = false;
      if (tag.selfClosing) EndLink();
    }
  }

  void EndTag(const MarkupToken& tag) {
    if (tag.IsEnd("head")) m_inHead = false;
    if (!m_inBody) return;
    if (tag.IsEnd("body")) {
      EndEntries();
      m_inBody = false;
      return;
    }
    if (m_link.open) {
      if (tag.IsEnd("a") || m_link.depth == 0)
        EndLink();  // its own end, or that of an element around it
      else
        --m_link.depth;
    }
    if (m_heading.open && tag.HeadingLevel() > 0) EndHeading();
    if (m_page.open && tag.NameIs(m_page.element) && --m_page.depth == 0) EndPage();
    if (tag.IsEnd("div")) m_groupAwaitsLink = false;
  }

  void Text(std::string_view text) {
    if (m_link.open) {
      if (m_link.forHeading || m_link.forPage || m_link.forGroup) AppendCollapsed(m_link.text, text);
    } else if (m_page.open && !m_page.hasLink) {
      AppendCollapsed(m_page.ownText, text);
    }
  }

  // Every link counts as an entry for the progress; one with a rel attribute
  // marks the phrases read next as those after which another volume follows.
  void CountEntry(const MarkupToken& link) {
    ++m_entryCount;
    m_report.EntryRead(m_entryCount, LeadingInt(m_reader.m_info.tocItems));
    bool rel = false;
    ForEachAttribute(link, [&](std::string_view name, std::string_view) {
      rel = EqualsLower(name, "rel");
      return !rel;
    });
    if (rel) m_phraseClass = "change";
  }

  void HeadKey(const MarkupToken& meta) {
    const NccMetaKey key = ReadNccMeta(meta, m_content);
    if (key == NccMetaKey::kCharset) {
      m_reader.m_codePage = CharsetToCodePage(m_content);
    } else if (StoreNccMeta(key, m_content, m_reader.m_info) && key == NccMetaKey::kTocItems) {
      m_report.TocItemsRead(m_entryCount, LeadingInt(m_reader.m_info.tocItems));
    }
  }

  std::string Decoded(std::string& text) const {
    TrimEnd(text);
    return RecodeToAnsi(DecodeEntities(text, m_reader.m_codePage), m_reader.m_codePage);
  }

  void EndLink() {
    if (!m_link.open) return;
    m_link.open = false;
    if (m_link.forHeading) m_heading.text = m_link.text;
    if (m_link.forPage) m_page.linkText = m_link.text;
    if (m_link.forGroup && !m_firstTitle) {
      m_reader.m_flags.hasGroups = true;
      const int row = m_divList->AppendRow(Decoded(m_link.text));
      m_divList->SetItemText(row, page_col::kSmil, HrefFile(m_link.href));
      m_divList->SetItemText(row, page_col::kFragment, HrefFragment(m_link.href));
      m_divList->SetItemText(row, page_col::kHeadingId, m_headingId);
    }
  }

  void EndPage() {
    if (!m_page.open) return;
    if (m_link.forPage) EndLink();
    m_page.open = false;
    if (m_firstTitle) return;
    m_reader.m_flags.hasNccPages = true;
    const int row = m_pageList->AppendRow(Decoded(m_page.hasLink ? m_page.linkText : m_page.ownText));
    m_pageList->SetItemText(row, page_col::kSmil, HrefFile(m_page.href));
    m_pageList->SetItemText(row, page_col::kFragment, HrefFragment(m_page.href));
    m_pageList->SetItemText(row, page_col::kHeadingId, m_headingId);
  }

  void EndEntries() {
    EndLink();
    EndHeading();
    EndPage();
    m_groupAwaitsLink = false;
  }

  void EndHeading() {
    if (!m_heading.open) return;
    if (m_link.forHeading) EndLink();
    m_heading.open = false;

    int level = m_heading.level;
    if (level == m_lastLevel + 2) --level;  // a jump of two levels down becomes one
    m_lastLevel = level;
    const bool hasLink = !m_heading.awaitingLink;
    const std::string title = hasLink ? Decoded(m_heading.text) : std::string();
    if (m_firstTitle) {
      *m_firstTitle = title;
      m_done = true;
      return;
    }
    const int row = m_headingList->AppendRow(std::to_string(level));
    m_headingList->SetItemText(row, heading_col::kTitle, title);

    TocTreeWriter& tree = *m_reader.m_pTocTree;
    TocTreeWriter::Item parent = TocTreeWriter::kRoot;
    if (level > 1 && m_lastItemSet[level - 1]) parent = m_lastItemOfLevel[level - 1];
    TocTreeWriter::Item item = tree.AppendItem(parent, title, m_headingIndex);
    if (level <= 5) {
      m_lastItemOfLevel[level] = item;
      m_lastItemSet[level] = true;
    }

    m_headingId = std::to_string(m_headingIndex);
    m_headingList->SetItemText(row, heading_col::kTreeId, m_headingId);
    const std::string smilFile(HrefFile(m_heading.href));
    const std::string_view fragment = HrefFragment(m_heading.href);
    m_headingList->SetItemText(row, heading_col::kSmil, smilFile);

    // A heading whose link names a later par of the file just read starts
    // there, and the heading before ends before it; any other reads its file.
    bool read = m_smil.Continue(smilFile, fragment, m_headingId, m_phraseClass);
    if (!read && m_smilFile.Open(m_reader.m_bookFolder, smilFile)) {
      m_smil.ElapsedTime().clear();
      m_smil.Read(m_smilFile, smilFile, fragment, m_headingId, m_phraseClass, m_reader.m_flags);
      m_smilFile.Close();
      read = true;
    }
    if (read) {
      // Without an elapsed time of its own, a heading starts where the ones
      // before it ended.
      if (m_smil.ElapsedTime().empty()) {
        if (m_headingIndex > 0) {
          m_elapsedSeconds += ParseTime(m_headingList->GetItemText(m_headingIndex - 1, heading_col::kTime));
          m_smil.ElapsedTime() = FormatSeconds(m_elapsedSeconds);
        } else {
          m_smil.ElapsedTime() = "00:00:00";
        }
      }
      m_headingList->SetItemText(row, heading_col::kTime, m_smil.TimeInThisSmil());
      m_headingList->SetItemText(row, heading_col::kElapsed, m_smil.ElapsedTime());
    }
    ++m_headingIndex;
  }

  NccReader& m_reader;
  ReadProgress& m_report;
  BookTable* m_headingList;
  BookTable* m_pageList;
  BookTable* m_divList;
  SmilReader m_smil;
  BookFileReader m_smilFile;  // one for all, so that its buffer is made once

  int m_entryCount = 0;
  int m_headingIndex = 0;
  std::string m_headingId;  // text of the last heading's index, "" before the first
  int m_lastLevel = 1;
  TocTreeWriter::Item m_lastItemOfLevel[6] = {};  // [1] to [5] used
  bool m_lastItemSet[6] = {};
  std::string m_phraseClass;
  double m_elapsedSeconds = 0;
  bool m_inHead = false, m_inBody = false;
  std::string* m_firstTitle = nullptr;  // only the first heading's title is wanted
  bool m_done = false;

  Link m_link;
  Heading m_heading;
  Page m_page;
  bool m_groupAwaitsLink = false;  // a div began and nothing of note since
  std::string m_href, m_content;
};

NccReader::NccReader(TocTreeWriter* tocTree, BookTable* headingList, BookTable* parList, BookTable* pageList,
                     BookTable* divList, std::string bookFolder)
    : m_pTocTree(tocTree),
      m_pHeadingList(headingList),
      m_pParList(parList),
      m_pDivList(divList),
      m_pPageList(pageList),
      m_bookFolder(std::move(bookFolder)) {}

BookInfo NccReader::Info() const { return m_info; }

std::string NccReader::ReadFirstTitle(BookFileReader& ncc, int32_t& codePage) {
  NccReader reader(nullptr, nullptr, nullptr, nullptr, nullptr, std::string());
  reader.m_codePage = codePage;
  ReadProgress silent;
  NccReading reading(reader, silent);
  std::string title;
  reading.ReadFirstTitleOnly(title);
  MarkupReader markup(ncc);
  reading.Read(markup);
  codePage = reader.m_codePage;
  return title;
}

int NccReader::ReadNcc(ReadProgress* progress) {
  ReadProgress silent;
  ReadProgress& report = progress ? *progress : silent;

  // The group list is left alone: a reading only ever starts on emptied tables.
  if (m_pParList->GetItemCount() > 0) m_pParList->DeleteAllItems();
  if (m_pPageList->GetItemCount() > 0) m_pPageList->DeleteAllItems();
  if (m_pHeadingList->GetItemCount() > 0) m_pHeadingList->DeleteAllItems();
  if (!m_pTocTree->IsEmpty()) m_pTocTree->DeleteAllItems();

  BookFileReader ncc;
  if (!ncc.Open(m_bookFolder, "ncc.html")) {
    report.NccNotOpened();
    return kNccNotOpened;
  }
  MarkupReader markup(ncc);
  NccReading(*this, report).Read(markup);
  if (m_info.date.empty()) m_info.date = "00-00-0000";
  return kNccRead;
}
