#pragma once
// SmilReader: reads the SMIL files that the headings of one book name into
// ParList, one row per par and one more per further audio clip of a par. Its
// state runs on from one SMIL file to the next within one reading (the section
// flags, the last time read, the last row), so one reader serves one reading.
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "player/book/book_info.h"

class BookTable;
class BookFileReader;

class SmilReader {
 public:
  // parList is not owned; bookFolder ends in "/".
  SmilReader(BookTable* parList, std::string bookFolder)
      : m_parList(parList), m_bookFolder(std::move(bookFolder)) {}

  // Reads an open SMIL file for the heading whose index is headingId.
  // phraseClass is the reading's phrase class, shared with the NCC lines.
  void Read(BookFileReader& file, const std::string& headingId, std::string& phraseClass, BookFlags& flags);

  // The SMIL head's values as last read. The time in this SMIL carries over
  // to files without one; the elapsed time is cleared before each file.
  const std::string& TimeInThisSmil() const { return m_timeInThisSmil; }
  std::string& ElapsedTime() { return m_elapsedTime; }

 private:
  void ReadLine(const std::string& line, const std::string& headingId, std::string& phraseClass,
                BookFlags& flags);
  // The row last begun is kept here until the next one begins or the file
  // ends, and then written whole.
  void BeginRow(std::initializer_list<std::string_view> cells);
  void SetLastRowCells(int firstColumn, std::initializer_list<std::string_view> cells);
  void FlushRow();

  BookTable* m_parList;
  std::string m_bookFolder;

  bool m_inHead = false;
  bool m_inBody = false;
  std::string m_timeInThisSmil;
  std::string m_elapsedTime;
  int m_lastRow = -1;
  std::array<std::string, 9> m_row;
  bool m_rowPending = false;
  bool m_parHasAudio = false;
  std::string m_parId, m_textDocument, m_fragment, m_textId, m_audioFile, m_clipBegin, m_clipEnd;
};
