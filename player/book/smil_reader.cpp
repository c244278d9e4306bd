#include "player/book/smil_reader.h"

#include "player/book/book_file_lookup.h"
#include "player/book/book_table.h"
#include "player/book/line_match.h"
#include "player/book/text_decoding.h"

namespace {

// The four kinds of par a reader may skip, with the flag each sets.
struct SkipClass {
  const char* marker;
  const char* phraseClass;
  bool BookFlags::*flag;
};
constexpr SkipClass kSkipClasses[] = {
    {"sidebar-on", "sidebar", &BookFlags::hasSidebar},
    {"prodnote-on", "prodnote", &BookFlags::hasProdnote},
    {"footnote-on", "footnote", &BookFlags::hasFootnote},
    {"pagenumber-on", "pagenumber", &BookFlags::hasPageNumbers},
};

// The tags a SMIL line is looked at for, found in one pass.
enum Tag { kHead, kHeadEnd, kBody, kBodyEnd, kParEnd, kPar, kText, kAudio, kTagCount };
constexpr std::string_view kTags[kTagCount] = {"<head>", "</head>", "<body>", "</body>",
                                               "</par>", "<par",    "<text",  "<audio"};

}  // namespace

void SmilReader::Read(BookFileReader& file, const std::string& headingId, std::string& phraseClass,
                      BookFlags& flags) {
  std::string line;
  while (file.ReadLine(line)) {
    if (!line.empty()) ReadLine(line, headingId, phraseClass, flags);
  }
  FlushRow();
}

void SmilReader::BeginRow(std::initializer_list<std::string_view> cells) {
  FlushRow();
  m_lastRow = m_parList->GetItemCount();
  size_t column = 0;
  for (std::string_view cell : cells) m_row[column++].assign(cell);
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
  for (std::string_view cell : cells) m_row[column++].assign(cell);
}

void SmilReader::FlushRow() {
  if (!m_rowPending) return;
  m_rowPending = false;
  m_parList->AppendRow(
      {m_row[0], m_row[1], m_row[2], m_row[3], m_row[4], m_row[5], m_row[6], m_row[7], m_row[8]});
}

void SmilReader::ReadLine(const std::string& line, const std::string& headingId, std::string& phraseClass,
                          BookFlags& flags) {
  size_t at[kTagCount];
  FindTags(line, kTags, at);
  if (at[kHead] != kNotFound) m_inHead = true;
  if (at[kHeadEnd] != kNotFound) m_inHead = false;
  if (at[kBody] != kNotFound) m_inBody = true;
  if (at[kBodyEnd] != kNotFound) m_inBody = false;

  if (m_inHead) {
    size_t key;
    if ((key = FindKeyword(line, "timeinthissmil")) != kNotFound)
      m_timeInThisSmil = ExtractSmilTime(line, key);
    if ((key = FindKeyword(line, "time-in-this-smil")) != kNotFound)
      m_timeInThisSmil = ExtractSmilTime(line, key);
    if ((key = FindKeyword(line, "totalelapsedtime")) != kNotFound)
      m_elapsedTime = ExtractSmilTime(line, key);
    if ((key = FindKeyword(line, "total-elapsed-time")) != kNotFound)
      m_elapsedTime = ExtractSmilTime(line, key);
  }
  if (!m_inBody) return;

  if (at[kParEnd] != kNotFound) phraseClass.clear();

  if (at[kPar] != kNotFound) {
    m_parHasAudio = false;
    m_parId = ExtractId(line, at[kPar]);
    // Every class marker ends in "-on": a line without it holds none.
    if (FindKeyword(line, "-on") != kNotFound) {
      for (const SkipClass& skip : kSkipClasses) {
        if (FindKeyword(line, skip.marker) != kNotFound) {
          phraseClass = skip.phraseClass;
          flags.*skip.flag = true;
        }
      }
    }
    BeginRow({headingId, m_parId, "", "", "", "", "", "", phraseClass});
  }

  if (at[kText] != kNotFound) {
    const size_t t = at[kText];
    std::string file = ExtractTextSrc(line, t);
    if (!flags.hasTextFiles && file.find("ncc.html") == std::string::npos &&
        file.find("NCC.HTML") == std::string::npos)
      flags.hasTextFiles = true;
    m_textDocument.assign(m_bookFolder).append(file);
    m_fragment = ExtractFragment(line, t);
    m_textId = ExtractId(line, t);
    SetLastRowCells(par_col::kDocument, {m_textDocument, m_fragment, m_textId});
  }

  if (at[kAudio] != kNotFound) {
    const size_t a = at[kAudio];
    m_audioFile = ExtractAudioSrc(line, a);
    flags.hasAudio = true;
    m_clipBegin = ExtractClipTime(line, a, ClipEdge::kBegin);
    m_clipEnd = ExtractClipTime(line, a, ClipEdge::kEnd);
    if (!m_parHasAudio) {
      m_parHasAudio = true;
      SetLastRowCells(par_col::kAudio, {m_audioFile, m_clipBegin, m_clipEnd});
    } else {
      // A further clip of the same par: a row of its own that repeats the par.
      BeginRow({headingId, m_parId, m_textDocument, m_fragment, m_textId, m_audioFile, m_clipBegin, m_clipEnd,
                phraseClass});
    }
  }
}
