#pragma once
// SmilReader: reads the SMIL files that the headings of one book name into
// ParList, one row per par and one more per further audio clip of a par,
// element by element. Its state runs on from one SMIL file to the next within
// one reading (the section flags, the last time read, the last row), so one
// reader serves one reading.
//
// Several headings may name pars of one SMIL file. The file is read once, for
// the first of them; each later one that names a par further on in it starts
// there, and the one before it ends before that par, so that every par is
// listed (and heard) once. Rows are given their heading as those headings
// come; Finish gives the last ones theirs.
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "player/book/book_info.h"
#include "player/book/markup_reader.h"

class BookTable;
class BookFileReader;

class SmilReader {
 public:
  // parList is not owned; bookFolder ends in "/".
  SmilReader(BookTable* parList, std::string bookFolder)
      : m_parList(parList), m_bookFolder(std::move(bookFolder)) {}

  // Reads an open SMIL file, named smilFile by the heading whose index is
  // headingId and whose link names fragment in it. phraseClass is the
  // reading's phrase class, shared with the NCC.
  void Read(BookFileReader& file, std::string_view smilFile, std::string_view fragment,
            const std::string& headingId, std::string& phraseClass, BookFlags& flags);
  // true when smilFile is the file read last and fragment names one of its
  // pars after the one where the heading before starts: the pars from there
  // on become the heading headingId's, without a reading. The head's values
  // are then the file's again.
  bool Continue(std::string_view smilFile, std::string_view fragment, const std::string& headingId,
                std::string& phraseClass);
  // After the last heading: the rows of the file read last get their headings.
  void Finish();

  // The SMIL head's values as last read. The time in this SMIL carries over
  // to files without one; the elapsed time is cleared before each file.
  const std::string& TimeInThisSmil() const { return m_timeInThisSmil; }
  std::string& ElapsedTime() { return m_elapsedTime; }

 private:
  void StartTag(const MarkupToken& tag, const std::string& headingId, std::string& phraseClass,
                BookFlags& flags);
  void Meta(const MarkupToken& tag);
  void Par(const MarkupToken& tag, const std::string& headingId, std::string& phraseClass, BookFlags& flags);
  void Text(const MarkupToken& tag, BookFlags& flags);
  void Audio(const MarkupToken& tag, const std::string& headingId, const std::string& phraseClass,
             BookFlags& flags);
  // The row last begun is kept here until the next one begins or the file
  // ends, and then written whole.
  void BeginRow(std::initializer_list<std::string_view> cells);
  void SetLastRowCells(int firstColumn, std::initializer_list<std::string_view> cells);
  void FlushRow();
  // The first row from `from` on of the file read last whose par or text is
  // the element fragment names; -1 when none.
  int FindPar(std::string_view fragment, int from) const;

  BookTable* m_parList;
  std::string m_bookFolder;
  MarkupReader m_markup{true};  // a SMIL file's text is no part of its phrases

  bool m_inHead = false;
  bool m_inBody = false;
  std::string m_timeInThisSmil;
  std::string m_elapsedTime;
  int m_lastRow = -1;
  std::array<std::string, 9> m_row;
  bool m_rowPending = false;
  bool m_parHasAudio = false;
  std::string m_parId, m_textDocument, m_fragment, m_textId, m_audioFile, m_clipBegin, m_clipEnd;
  std::string m_value;

  // The file read last: its name, its rows [m_fileFirstRow, m_fileEndRow), the
  // fragment its first heading named, its own elapsed time, and the rows where
  // later headings start, with their heading ids.
  std::string m_file, m_fileFragment, m_fileElapsed;
  int m_fileFirstRow = 0, m_fileEndRow = 0;
  int m_searchFrom = -1;  // where the next heading's par is looked for; -1 before the second heading
  std::vector<std::pair<int, std::string>> m_starts;
};
