#pragma once
// The position file DataFolder + "AResume.rv": where the reader stopped in
// every book ever closed, one record of nine scrambled lines per book (the
// book's six key lines, then the three below), in the order in which the
// books were first closed. Plain data, and the phrase a stopped player's
// position belongs to: the main window reads the player and restores the
// tables.
#include <string>

#include "player/book/book_info.h"

// The three lines after a record's key, kept as text as the file holds them.
struct PositionRecord {
  std::string headingId;  // the "TreeID" cell of the marked ParList row; empty without a mark
  std::string position;   // the audio position in seconds, "%.3f"
  std::string parRow;     // the ParList selection mark, "%i" (-1 without one)

  // The record SavePosition writes: the position with three decimals and a
  // point whatever the locale.
  static PositionRecord Make(const std::string& treeId, double seconds, int parRow);

  // What a restore uses: the number at the start of each line (leading
  // blanks and a sign allowed), 0 when there is none.
  int HeadingIndex() const;
  double Seconds() const;
  int Row() const;

  bool operator==(const PositionRecord&) const = default;
};

class BookTable;

// The record for a player stopped at seconds while ParList's row mark was
// marked. The watch timer moves the mark on only at its next tick after a
// clip is over, so the player may already be in the heading's next phrase,
// or past the clip, when it stops: the record then names the phrase that
// is playing, and a position between two phrases is the end of the one
// before, so that a resume starts in the phrase the record names. Only a
// heading's last phrase plays on past its clip (its file may go on to its
// end).
PositionRecord PlaybackRecord(const BookTable& parList, int mark, double seconds);

// DataFolder + "AResume.rv".
std::string PositionFilePath();

enum class PositionLookup {
  kNoFile,    // no position file (or it cannot be read): no book was ever closed
  kNoRecord,  // the file has no record of this book
  kFound,     // record holds the book's first record
};

// Looks up the book's record. A record cut short by the end of the file
// still counts, with empty text in its missing lines.
PositionLookup LoadPositionRecord(const BookInfo& book, PositionRecord& record);

// Puts the book's record in place of its old one, or where the first record
// with an empty first line stood, or at the end; every other record stays as
// it was, in its place. The file is replaced atomically; returns false when
// it could not be, or when the old file exists but cannot be read, and the
// stored positions are then as they were (*error, if given, says why: an errno).
bool SavePositionRecord(const BookInfo& book, const PositionRecord& record, int* error = nullptr);
