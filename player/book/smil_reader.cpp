#include "player/book/smil_reader.h"

#include "player/book/book_file_lookup.h"
#include "player/book/book_table.h"
#include "player/book/line_match.h"
#include "player/book/text_decoding.h"

namespace {
constexpr size_t npos = std::string::npos;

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
}  // namespace

void SmilReader::Read(BookFileReader& file, const std::string& headingId, std::string& phraseClass,
                      BookFlags& flags) {
  std::string line, lower;
  while (file.ReadLine(line)) {
    if (line.empty()) continue;
    LowerCopy(line, lower);
    ReadLine(line, lower, headingId, phraseClass, flags);
  }
}

void SmilReader::ReadLine(const std::string& line, const std::string& lower, const std::string& headingId,
                          std::string& phraseClass, BookFlags& flags) {
  if (lower.find("<head>") != npos) m_inHead = true;
  if (lower.find("</head>") != npos) m_inHead = false;
  if (lower.find("<body>") != npos) m_inBody = true;
  if (lower.find("</body>") != npos) m_inBody = false;

  if (m_inHead) {
    size_t at;
    if ((at = lower.find("timeinthissmil")) != npos) m_timeInThisSmil = ExtractSmilTime(line, at);
    if ((at = lower.find("time-in-this-smil")) != npos) m_timeInThisSmil = ExtractSmilTime(line, at);
    if ((at = lower.find("totalelapsedtime")) != npos) m_elapsedTime = ExtractSmilTime(line, at);
    if ((at = lower.find("total-elapsed-time")) != npos) m_elapsedTime = ExtractSmilTime(line, at);
  }
  if (!m_inBody) return;

  BookTable& parList = *m_parList;
  if (lower.find("</par>") != npos) phraseClass.clear();

  size_t p = lower.find("<par");
  if (p != npos) {
    m_parHasAudio = false;
    m_parId = ExtractId(line, p);
    for (const SkipClass& skip : kSkipClasses) {
      if (lower.find(skip.marker) != npos) {
        phraseClass = skip.phraseClass;
        flags.*skip.flag = true;
      }
    }
    m_lastRow = parList.AppendRow(headingId);
    parList.SetItemText(m_lastRow, par_col::kParId, m_parId);
    parList.SetItemText(m_lastRow, par_col::kSkip, phraseClass);
  }

  size_t t = lower.find("<text");
  if (t != npos) {
    std::string file = ExtractTextSrc(line, t);
    if (!flags.hasTextFiles && file.find("ncc.html") == npos && file.find("NCC.HTML") == npos)
      flags.hasTextFiles = true;
    m_textDocument = m_bookFolder + file;
    m_fragment = ExtractFragment(line, t);
    m_textId = ExtractId(line, t);
    parList.SetItemText(m_lastRow, par_col::kDocument, m_textDocument);
    parList.SetItemText(m_lastRow, par_col::kFragment, m_fragment);
    parList.SetItemText(m_lastRow, par_col::kTextId, m_textId);
  }

  size_t a = lower.find("<audio");
  if (a != npos) {
    m_audioFile = ExtractAudioSrc(line, a);
    flags.hasAudio = true;
    m_clipBegin = ExtractClipTime(line, a, ClipEdge::kBegin);
    m_clipEnd = ExtractClipTime(line, a, ClipEdge::kEnd);
    if (!m_parHasAudio) {
      m_parHasAudio = true;
    } else {
      // A further clip of the same par: a row of its own that repeats the par.
      m_lastRow = parList.AppendRow(headingId);
      parList.SetItemText(m_lastRow, par_col::kParId, m_parId);
      parList.SetItemText(m_lastRow, par_col::kSkip, phraseClass);
      parList.SetItemText(m_lastRow, par_col::kDocument, m_textDocument);
      parList.SetItemText(m_lastRow, par_col::kFragment, m_fragment);
      parList.SetItemText(m_lastRow, par_col::kTextId, m_textId);
    }
    parList.SetItemText(m_lastRow, par_col::kAudio, m_audioFile);
    parList.SetItemText(m_lastRow, par_col::kBegin, m_clipBegin);
    parList.SetItemText(m_lastRow, par_col::kEnd, m_clipEnd);
  }
}
