/*
 * Turns the tags of one SMIL file into ParList rows of nine cells: heading id, par id, text
 * document, fragment, text id, audio file, clip begin, clip end and skip class. Par and further
 * audio clips begin a row that is held in m_row. Text and the first Audio fill its cells, and the
 * row is appended only when the next row begins or the file ends. Continue reuses the rows of the
 * file read last for a later heading, noting where it starts in m_starts. Finish, run before each
 * Read and after the last heading, writes the heading ids over those ranges.
 */
#include "player/book/smil_reader.h"

#include "player/book/book_file_lookup.h"
#include "player/book/book_table.h"
#include "player/book/line_match.h"
#include "player/book/markup_reader.h"
#include "player/book/text_decoding.h"

namespace {

// The four kinds of par a reader may skip, with the flag each sets.
struct SkipClass {
  // Text looked for, case aside, in the par's raw tag.
  const char* marker;
  // Value written into the row's skip cell.
  const char* phraseClass;
  // The BookFlags member set when the marker is found.
  bool BookFlags::*flag;
};
constexpr SkipClass kSkipClasses[] = {
    {"sidebar-on", "sidebar", &BookFlags::hasSidebar},
    {"prodnote-on", "prodnote", &BookFlags::hasProdnote},
    {"footnote-on", "footnote", &BookFlags::hasFootnote},
    {"pagenumber-on", "pagenumber", &BookFlags::hasPageNumbers},
};

// A time of the head: shorter than 8 characters, it gets one "0" in front
// (0:02:13 becomes 00:02:13).
void SmilTime(std::string& time, std::string_view value) {
  time.assign(value);
  // Only one zero is added: "1:2:3" becomes "01:2:3".
  if (time.size() < 8) time.insert(time.begin(), '0');
}

// The seconds of a clip time "npt=12.345s": after "npt=", up to the "s".
void ClipSeconds(std::string& seconds, std::string_view value) {
  // "npt=12.345s" gives "12.345"; a value without "npt=" is still cut at the first 's'.
  if (MatchesAt(value, 0, "npt=")) value.remove_prefix(4);
  seconds.assign(value.substr(0, value.find('s')));
}

// ASCII case only; strings of different lengths never match.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

}  // namespace

void SmilReader::Read(BookFileReader& file, std::string_view smilFile, std::string_view fragment,
                      const std::string& headingId, std::string& phraseClass, BookFlags& flags) {
  // Gives the previous file's rows their headings and ends its reuse, before rows of this file are
  // added.
  Finish();
  m_fileFirstRow = m_parList->GetItemCount();
  m_markup.Start(file);
  MarkupToken tag;
  while (m_markup.Next(tag)) {
    if (tag.kind == MarkupToken::Kind::kStartTag) {
      StartTag(tag, headingId, phraseClass, flags);
    } else if (tag.kind == MarkupToken::Kind::kEndTag) {
      if (tag.IsEnd("head")) m_inHead = false;
      if (tag.IsEnd("body")) m_inBody = false;
      // A closing par ends the class, so a skip class marks only the rows of its own par.
      if (m_inBody && tag.IsEnd("par")) phraseClass.clear();
    }
  }
  // The file's last par is still held in m_row until here.
  FlushRow();
  m_file.assign(smilFile);
  m_fileFragment.assign(fragment);
  // Kept so that Continue can give later headings of this file the same elapsed time.
  m_fileElapsed = m_elapsedTime;
  m_fileEndRow = m_parList->GetItemCount();
}

void SmilReader::StartTag(const MarkupToken& tag, const std::string& headingId, std::string& phraseClass,
                          BookFlags& flags) {
  // Dispatched on the first letter: most tags are pars, texts and clips.
  if (tag.name.size() < 3) return;
  // Names shorter than three letters match none of the tags below.
  switch (LowerAscii(tag.name[0])) {
    case 'h':
      // A self-closing head has nothing inside, so the reader does not enter it.
      if (tag.NameIs("head")) m_inHead = !tag.selfClosing;
      break;
    case 'b':
      if (tag.NameIs("body")) m_inBody = !tag.selfClosing;
      break;
    case 'm':
      if (m_inHead && tag.NameIs("meta")) Meta(tag);
      break;
    case 'p':
      if (m_inBody && tag.NameIs("par")) Par(tag, headingId, phraseClass, flags);
      break;
    case 't':
      if (m_inBody && tag.NameIs("text")) Text(tag, flags);
      break;
    case 'a':
      if (m_inBody && tag.NameIs("audio")) Audio(tag, headingId, phraseClass, flags);
      break;
  }
}

void SmilReader::Meta(const MarkupToken& tag) {
  std::string_view name, content;
  bool hasContent = false;
  ForEachAttribute(tag, [&](std::string_view attribute, std::string_view value) {
    if (EqualsLower(attribute, "name")) name = value;
    if (EqualsLower(attribute, "content")) {
      content = value;
      hasContent = true;
    }
    return true;
  });
  std::string* time = nullptr;
  // Matched as part of the name, in either spelling.
  if (ContainsLower(name, "timeinthissmil") || ContainsLower(name, "time-in-this-smil"))
    time = &m_timeInThisSmil;
  else if (ContainsLower(name, "totalelapsedtime") || ContainsLower(name, "total-elapsed-time"))
    time = &m_elapsedTime;
  if (!time) return;
  // "0:02:13" is stored as "00:02:13"; a meta without content empties the value.
  if (hasContent)
    SmilTime(*time, content);
  else
    time->clear();
}

void SmilReader::Par(const MarkupToken& tag, const std::string& headingId, std::string& phraseClass,
                     BookFlags& flags) {
  // A new par has no clip yet, so its first clip fills this par's row.
  m_parHasAudio = false;
  GetAttribute(tag, "id", m_parId);
  // Every class marker ends in "-on": a tag without it holds none.
  if (ContainsLower(tag.raw, "-on")) {
    for (const SkipClass& skip : kSkipClasses) {
      // When several markers appear, each flag is set and the last in table order becomes the
      // class. "footnote-on pagenumber-on" gives "pagenumber".
      if (ContainsLower(tag.raw, skip.marker)) {
        phraseClass = skip.phraseClass;
        flags.*skip.flag = true;
      }
    }
  }
  // Text and audio cells start empty for Text and Audio to fill.
  BeginRow({headingId, m_parId, "", "", "", "", "", "", phraseClass});
  if (tag.selfClosing) phraseClass.clear();
}

void SmilReader::Text(const MarkupToken& tag, BookFlags& flags) {
  m_value.clear();
  m_textId.clear();
  ForEachAttribute(tag, [&](std::string_view name, std::string_view value) {
    if (EqualsLower(name, "src")) m_value.assign(value);
    if (EqualsLower(name, "id")) m_textId.assign(value);
    return true;
  });
  // "ch1.html#p12" gives file "ch1.html" and fragment "p12". Without '#' the whole value is the
  // file and the fragment is empty.
  const size_t hash = m_value.find('#');
  const std::string_view file = std::string_view(m_value).substr(0, hash);
  if (!flags.hasTextFiles && file.find("ncc.html") == std::string::npos &&
      file.find("NCC.HTML") == std::string::npos)
    flags.hasTextFiles = true;
  m_textDocument.assign(m_bookFolder).append(file);
  m_fragment.assign(hash == std::string::npos ? std::string_view()
                                              : std::string_view(m_value).substr(hash + 1));
  // Once the row has been appended, the cells go straight into the table at m_lastRow.
  SetLastRowCells(par_col::kDocument, {m_textDocument, m_fragment, m_textId});
}

void SmilReader::Audio(const MarkupToken& tag, const std::string& headingId, const std::string& phraseClass,
                       BookFlags& flags) {
  m_audioFile.clear();
  m_clipBegin.clear();
  m_clipEnd.clear();
  ForEachAttribute(tag, [&](std::string_view name, std::string_view value) {
    if (EqualsLower(name, "src")) m_audioFile.assign(value);
    if (EqualsLower(name, "clip-begin")) ClipSeconds(m_clipBegin, value);
    if (EqualsLower(name, "clip-end")) ClipSeconds(m_clipEnd, value);
    return true;
  });
  flags.hasAudio = true;
  // Only the par's first clip shares its row.
  if (!m_parHasAudio) {
    m_parHasAudio = true;
    SetLastRowCells(par_col::kAudio, {m_audioFile, m_clipBegin, m_clipEnd});
  } else {
    // A further clip of the same par: a row of its own that repeats the par.
    BeginRow({headingId, m_parId, m_textDocument, m_fragment, m_textId, m_audioFile, m_clipBegin, m_clipEnd,
              phraseClass});
  }
}

int SmilReader::FindPar(std::string_view fragment, int from) const {
  if (fragment.empty()) return -1;
  for (int row = from; row < m_fileEndRow; ++row) {
    const std::string parId = m_parList->GetItemText(row, par_col::kParId);
    if (parId != fragment && m_parList->GetItemText(row, par_col::kTextId) != fragment) continue;
    // A par's text may come after its first clips: back to its first row.
    while (row > from && !parId.empty() && m_parList->GetItemText(row - 1, par_col::kParId) == parId) --row;
    return row;
  }
  return -1;
}

bool SmilReader::Continue(std::string_view smilFile, std::string_view fragment, const std::string& headingId,
                          std::string& phraseClass) {
  // Only the file read last, compared without case, and only while no other file's rows have been
  // added since.
  if (m_file.empty() || !EqualsIgnoringCase(smilFile, m_file) || m_parList->GetItemCount() != m_fileEndRow)
    return false;
  if (m_searchFrom < 0) {
    // The first heading holds the file's pars up to its own, and its own.
    const int first = FindPar(m_fileFragment, m_fileFirstRow);
    // The first heading keeps its own par. When that par is not found, the search starts one row
    // past the file's first row.
    m_searchFrom = (first < 0 ? m_fileFirstRow : first) + 1;
  }
  const int start = FindPar(fragment, m_searchFrom);
  if (start < 0) return false;
  m_starts.emplace_back(start, headingId);
  // Later headings must name pars further on in the file.
  m_searchFrom = start + 1;
  // A mark the NCC set for the next phrases read goes to this heading's first
  // par, as a reading of the file would have given it.
  if (!phraseClass.empty()) {
    const std::string parId = m_parList->GetItemText(start, par_col::kParId);
    for (int row = start; row < m_fileEndRow; ++row) {
      // A par with an empty id marks only its start row.
      if (row > start && (parId.empty() || m_parList->GetItemText(row, par_col::kParId) != parId)) break;
      if (m_parList->GetItemText(row, par_col::kSkip).empty())
        m_parList->SetItemText(row, par_col::kSkip, phraseClass);
    }
    phraseClass.clear();
  }
  // Elapsed time is taken again from the file's head.
  m_elapsedTime = m_fileElapsed;
  return true;
}

void SmilReader::Finish() {
  for (size_t i = 0; i < m_starts.size(); ++i) {
    // Example: starts (14,"7") and (20,"8") with file end 25 give rows 14–19 "7" and rows 20–24
    // "8".
    const int end = i + 1 < m_starts.size() ? m_starts[i + 1].first : m_fileEndRow;
    for (int row = m_starts[i].first; row < end; ++row)
      m_parList->SetItemText(row, par_col::kTreeId, m_starts[i].second);
  }
  m_starts.clear();
  m_file.clear();
  m_searchFrom = -1;
}

void SmilReader::BeginRow(std::initializer_list<std::string_view> cells) {
  FlushRow();
  // The index the row will get once it is appended.
  m_lastRow = m_parList->GetItemCount();
  size_t column = 0;
  for (std::string_view cell : cells) m_row[column++].assign(cell);
  // Columns beyond the given cells are cleared, so nothing is left from the row before.
  for (; column < m_row.size(); ++column) m_row[column].clear();
  m_rowPending = true;
}

void SmilReader::SetLastRowCells(int firstColumn, std::initializer_list<std::string_view> cells) {
  if (!m_rowPending) {
    // The last row was written with an earlier file (or there is none).
    m_parList->SetItemTexts(m_lastRow, firstColumn, cells);
    return;
  }
  size_t column = static_cast<size_t>(firstColumn);
  // The row is still held, so only its copy in m_row changes.
  for (std::string_view cell : cells) m_row[column++].assign(cell);
}

void SmilReader::FlushRow() {
  if (!m_rowPending) return;
  m_rowPending = false;
  m_parList->AppendRow(
      {m_row[0], m_row[1], m_row[2], m_row[3], m_row[4], m_row[5], m_row[6], m_row[7], m_row[8]});
}
