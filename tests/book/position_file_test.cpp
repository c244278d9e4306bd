/*
 * Tests the store of reading positions: each book takes nine scrambled lines in AResume.rv inside
 * the data folder, six that name the book and then the heading, the seconds and the row.
 * PositionRecord::Make turns numbers into those text lines, and HeadingIndex, Seconds and Row read
 * them back. SavePositionRecord replaces a book's record or adds one, and LoadPositionRecord finds
 * a record by its six key lines. Each test that touches files first makes a ScopedDataFolder, and
 * the save and load calls work in that folder. The last test checks PlaybackRecord, which picks
 * the row and seconds to store from a par table, a marked row and a playback time.
 */
#include "player/book/position_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include "player/book/book_table.h"
#include "player/book/scrambled_file.h"
#include "support/book_data_files.h"

namespace {

using Lines = std::vector<std::string>;

BookInfo Book(const std::string& title, const std::string& setInfo = "1 of 1") {
  return {"2003-04-12", "kel-0815", title, "42", "05:12:33", setInfo};
}

// Lays a record out as the file holds it: the six key lines in this order, then heading, position
// and row.
Lines Record(const BookInfo& book, const PositionRecord& at) {
  return {book.date,      book.identifier, book.title,  book.setInfo, book.tocItems,
          book.totalTime, at.headingId,    at.position, at.parRow};
}

Lines Concat(std::initializer_list<Lines> records) {
  Lines lines;
  for (const Lines& record : records) lines.insert(lines.end(), record.begin(), record.end());
  return lines;
}

Lines Stored(const ScopedDataFolder& data) { return ReadScrambledLines(data.Path() + "AResume.rv"); }

// Checks the lookup result inside the helper, labelled with the title, and returns the record even
// when none was found, so callers may compare it or ignore it.
PositionRecord Lookup(const BookInfo& book, PositionLookup expected = PositionLookup::kFound) {
  PositionRecord record;
  EXPECT_EQ(LoadPositionRecord(book, record), expected) << book.title;
  return record;
}

TEST(PositionFile, RecordFormat) {
  // Make writes the seconds with exactly three decimals, so 12.5 becomes "12.500".
  const PositionRecord record = PositionRecord::Make("3", 12.5, 7);
  EXPECT_EQ(record, (PositionRecord{"3", "12.500", "7"}));
  EXPECT_EQ(PositionRecord::Make("", 0, -1), (PositionRecord{"", "0.000", "-1"}));
  // Only three decimals are kept, so 3723.0004 becomes "3723.000".
  EXPECT_EQ(PositionRecord::Make("1", 3723.0004, 2).position, "3723.000");
  // The number is written in fixed notation with no exponent: 1e300 gives 301 integer digits, a
  // point and three decimals, 305 characters.
  EXPECT_EQ(PositionRecord::Make("1", 1e300, 2).position.size(), 305u);
  // A German locale must not turn the point into a comma.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8")) {
    EXPECT_EQ(PositionRecord::Make("3", 12.5, 7).position, "12.500");
    EXPECT_DOUBLE_EQ((PositionRecord{"", "12.500", ""}).Seconds(), 12.5);
    std::setlocale(LC_ALL, "C");
  }
}

TEST(PositionFile, RestoreValuesAreTheNumbersAtTheStartOfTheLines) {
  const struct {
    PositionRecord record;
    int heading;
    double seconds;
    int row;
  } cases[] = {
      {{"3", "12.500", "7"}, 3, 12.5, 7},
      {{"", "", ""}, 0, 0, 0},
      {{" 12abc", "  4.25s", "+5"}, 12, 4.25, 5},
      {{"x1", ".5", "-1"}, 0, 0.5, -1},
      {{"99999999999", "nan", "-99999999999"}, INT_MAX, 0, INT_MIN},
      {{"-", "-2", "7.9"}, 0, -2, 7},
  };
  // Each accessor reads only the leading number of its line.
  for (const auto& c : cases) {
    // Blanks and a plus sign before the digits are skipped, so " 12abc" gives 12. Text with no
    // number, such as "x1" or "-", gives 0. A value past the int range clamps to INT_MAX or
    // INT_MIN.
    EXPECT_EQ(c.record.HeadingIndex(), c.heading) << c.record.headingId;
    // ".5" reads as 0.5, the sign of "-2" is kept, and "nan" reads as 0.
    EXPECT_DOUBLE_EQ(c.record.Seconds(), c.seconds) << c.record.position;
    // The row is an integer, so "7.9" stops at the point and gives 7.
    EXPECT_EQ(c.record.Row(), c.row) << c.record.parRow;
  }
}

TEST(PositionFile, RecordsStayInTheOrderTheBooksWereFirstClosed) {
  ScopedDataFolder data;
  // Before any save there is no file, and lookup reports kNoFile rather than kNoRecord.
  Lookup(Book("A"), PositionLookup::kNoFile);  // no book ever closed

  const PositionRecord a1 = PositionRecord::Make("2", 61.25, 17);
  ASSERT_TRUE(SavePositionRecord(Book("A"), a1));
  EXPECT_EQ(Stored(data), Record(Book("A"), a1));

  const PositionRecord b1 = PositionRecord::Make("0", 0, 0);
  ASSERT_TRUE(SavePositionRecord(Book("B"), b1));
  EXPECT_EQ(Stored(data), Concat({Record(Book("A"), a1), Record(Book("B"), b1)}));

  const PositionRecord a2 = PositionRecord::Make("5", 300.5, 99);
  // Saving A again rewrites its record where it stands, ahead of B, rather than moving it to the
  // end.
  ASSERT_TRUE(SavePositionRecord(Book("A"), a2));
  EXPECT_EQ(Stored(data), Concat({Record(Book("A"), a2), Record(Book("B"), b1)}));
  EXPECT_EQ(Lookup(Book("A")), a2);
  EXPECT_EQ(Lookup(Book("B")), b1);
  // Once the file exists, a book with no record gives kNoRecord.
  Lookup(Book("C"), PositionLookup::kNoRecord);
}

TEST(PositionFile, KeyLinesMustAllMatchWithCase) {
  ScopedDataFolder data;
  const PositionRecord one = PositionRecord::Make("1", 1, 1), two = PositionRecord::Make("2", 2, 2);
  ASSERT_TRUE(SavePositionRecord(Book("Set", "1 of 2"), one));
  ASSERT_TRUE(SavePositionRecord(Book("Set", "2 of 2"), two));  // two volumes of one set
  EXPECT_EQ(Lookup(Book("Set", "1 of 2")), one);
  EXPECT_EQ(Lookup(Book("Set", "2 of 2")), two);
  // Key lines must match byte for byte, so "SET" does not find "Set".
  Lookup(Book("SET", "1 of 2"), PositionLookup::kNoRecord);
  // Adds a trailing blank to one key line at a time, from the date to the total time; every single
  // change must miss the record.
  for (int line = 0; line < 6; ++line) {
    BookInfo other = Book("Set", "1 of 2");
    std::string* fields[] = {&other.date,    &other.identifier, &other.title,
                             &other.setInfo, &other.tocItems,   &other.totalTime};
    *fields[line] += " ";
    Lookup(other, PositionLookup::kNoRecord);
  }
  // Two records of nine lines each: lookups that miss leave the file as it was.
  EXPECT_EQ(Stored(data).size(), 18u);
}

TEST(PositionFile, ShortFileRecordStillMatches) {
  ScopedDataFolder data;
  const PositionRecord b = PositionRecord::Make("4", 4, 4);
  Lines lines = Concat({Record(Book("B"), b), Record(Book("A"), b)});
  // Cutting 18 lines to 15 leaves A with its six key lines and none of its three values.
  lines.resize(lines.size() - 3);  // A's record ends after its key
  ASSERT_TRUE(WriteScrambledLines(data.Path() + "AResume.rv", lines));
  // A cut record still matches; its empty values read as 0 in every accessor.
  const PositionRecord a = Lookup(Book("A"));
  EXPECT_EQ(a, (PositionRecord{"", "", ""}));
  EXPECT_EQ(a.HeadingIndex(), 0);
  EXPECT_EQ(a.Seconds(), 0);
  EXPECT_EQ(a.Row(), 0);

  // Saving a third book keeps the cut record, filled up to nine lines.
  const PositionRecord c = PositionRecord::Make("1", 2, 3);
  ASSERT_TRUE(SavePositionRecord(Book("C"), c));
  // Record(Book("A"), {}) is A's six key lines followed by three empty lines.
  EXPECT_EQ(Stored(data), Concat({Record(Book("B"), b), Record(Book("A"), {}), Record(Book("C"), c)}));
}

// A record whose first line is empty is dropped; the first one gives its
// place to the book when the book has no record.
TEST(PositionFile, EmptyRecordGivesItsPlaceToTheBook) {
  ScopedDataFolder data;
  const PositionRecord b = PositionRecord::Make("4", 4, 4), a = PositionRecord::Make("1", 1, 1);
  // The file written below holds B, then nine empty lines, then C, then nine lines whose first is
  // empty, 36 lines in all. After A is saved, 27 lines remain, in the order B, A, C.
  const Lines empty(9, "");
  Lines junk(9, "junk");
  junk[0] = "";
  ASSERT_TRUE(WriteScrambledLines(data.Path() + "AResume.rv",
                                  Concat({Record(Book("B"), b), empty, Record(Book("C"), b), junk})));
  ASSERT_TRUE(SavePositionRecord(Book("A"), a));
  EXPECT_EQ(Stored(data), Concat({Record(Book("B"), b), Record(Book("A"), a), Record(Book("C"), b)}));
}

TEST(PositionFile, GarbledFileKeepsItsLinesAndTakesTheBook) {
  ScopedDataFolder data;
  std::string garbage;
  // Each byte is 1 plus a remainder below 255, so it lies between 1 and 255 and is never zero. The
  // bytes are written raw, not scrambled, so the lines read back are whatever unscrambling makes
  // of them.
  for (int i = 0; i < 3000; ++i) garbage += static_cast<char>(1 + (i * 104729) % 255);
  data.Folder().Write("AResume.rv", garbage);
  // before holds those lines as the reader splits them, and the expected file is built from it.
  const Lines before = Stored(data);
  // The file exists but has no matching record, so the result is kNoRecord, not kNoFile.
  Lookup(Book("A"), PositionLookup::kNoRecord);
  const PositionRecord a = PositionRecord::Make("1", 1, 1);
  ASSERT_TRUE(SavePositionRecord(Book("A"), a));
  EXPECT_EQ(Lookup(Book("A")), a);
  // Every nine lines that begin with a line stay, in their order; the first
  // nine that begin with an empty line give their place to the book.
  Lines expected;
  bool placed = false;
  for (size_t first = 0; first < before.size(); first += 9) {
    Lines record(before.begin() + first, before.begin() + std::min(before.size(), first + 9));
    // A short last group is padded with empty lines to nine, as a save does with a cut record.
    record.resize(9);
    if (record[0].empty()) {
      if (!placed) expected = Concat({expected, Record(Book("A"), a)});
      placed = true;
    } else {
      expected = Concat({expected, record});
    }
  }
  // If no group begins with an empty line, the book's record goes at the end.
  if (!placed) expected = Concat({expected, Record(Book("A"), a)});
  EXPECT_EQ(Stored(data), expected);
}

TEST(PositionFile, FailedSaveKeepsEveryPosition) {
  ScopedDataFolder data;
  ASSERT_TRUE(SavePositionRecord(Book("A"), PositionRecord::Make("1", 1, 1)));
  ASSERT_TRUE(SavePositionRecord(Book("B"), PositionRecord::Make("2", 2, 2)));
  const std::string stored = data.Folder().Read("AResume.rv");
  // Loading needs only read access, so B's record is still found in a read-only folder.
  EXPECT_TRUE(RunWithReadOnlyFolder(data.Path(), [] {
    PositionRecord record;
    return LoadPositionRecord(Book("B"), record) == PositionLookup::kFound && record.Row() == 2;
  }));
  // The save must report failure when it cannot write in the folder.
  EXPECT_FALSE(RunWithReadOnlyFolder(
      data.Path(), [] { return SavePositionRecord(Book("A"), PositionRecord::Make("9", 9, 9)); }));
  // The stored bytes stay exactly as they were before the failed save.
  EXPECT_EQ(data.Folder().Read("AResume.rv"), stored);
  int files = 0;  // no temporary file left behind
  // Counts every entry in the folder, so a leftover file of any name would raise the count above
  // one.
  for (const auto& entry : std::filesystem::directory_iterator(data.Path())) files += entry.exists();
  EXPECT_EQ(files, 1);

  // The checks below hold only if the calls now work in this newer folder. A directory stands
  // where the file should be, so it can be neither read nor replaced: the save fails, the
  // directory stays, and lookup sees no file.
  ScopedDataFolder unreadable;
  std::filesystem::create_directory(unreadable.Path() + "AResume.rv");
  EXPECT_FALSE(SavePositionRecord(Book("A"), PositionRecord::Make("1", 1, 1)));
  EXPECT_TRUE(std::filesystem::is_directory(unreadable.Path() + "AResume.rv"));
  Lookup(Book("A"), PositionLookup::kNoFile);
}

TEST(PositionFile, KilledSaveLeavesTheOldOrTheNewPosition) {
  ScopedDataFolder data;
  // Many books, so that a save takes a while.
  Lines many;
  // 3000 records of nine lines, 27000 lines in all, with Buch i storing seconds i and row i.
  for (int i = 0; i < 3000; ++i) {
    const Lines record = Record(Book("Buch " + std::to_string(i)), PositionRecord::Make("1", i, i));
    many.insert(many.end(), record.begin(), record.end());
  }
  ASSERT_TRUE(WriteScrambledLines(data.Path() + "AResume.rv", many));
  const PositionRecord one = PositionRecord::Make("1", 1.5, 10), two = PositionRecord::Make("2", 2.5, 20);
  // Buch 1500 already has a record, so each later save rewrites it in place and the line count
  // never changes.
  ASSERT_TRUE(SavePositionRecord(Book("Buch 1500"), one));
  // The writer alternates the record, storing one for odd i and two for even i. After each of the
  // 25 rounds, Buch 1500 must hold one or two whole, never a mix, the last book must be untouched
  // and all 27000 lines present.
  KillWriterRepeatedly(
      25, [&](int i) { SavePositionRecord(Book("Buch 1500"), i % 2 ? one : two); },
      [&](int round) {
        const PositionRecord now = Lookup(Book("Buch 1500"));
        EXPECT_TRUE(now == one || now == two) << "round " << round;
        EXPECT_EQ(Lookup(Book("Buch 2999")), PositionRecord::Make("1", 2999, 2999)) << "round " << round;
        EXPECT_EQ(Stored(data).size(), many.size()) << "round " << round;
      });
}

}  // namespace

// The place stored for a player stopped while a row was marked: the phrase
// the position lies in, when the watch timer had not yet moved the mark on.
TEST(PositionFile, PlaybackRecordNamesThePhraseThatWasPlaying) {
  BookTable parList;
  CreateParListColumns(parList);
  struct Row {
    const char *treeId, *audio, *begin, *end;
  } rows[] = {
      {"0", "a.mp3", "0.000", "1.000"},  // 0 the title
      {"1", "b.mp3", "0.000", "1.000"},  // 1
      {"1", "b.mp3", "1.000", "2.000"},  // 2 goes on from 1
      {"1", "b.mp3", "2.500", "3.000"},  // 3 after a gap
      {"1", "c.mp3", "0.000", "1.000"},  // 4 in another file
      {"2", "c.mp3", "1.000", "2.000"},  // 5 the next heading
  };
  // AppendRow returns the new row's index, so the rows are 0 to 5, as their comments number them.
  for (const Row& r : rows) {
    const int row = parList.AppendRow(r.treeId);
    parList.SetItemText(row, par_col::kAudio, r.audio);
    parList.SetItemText(row, par_col::kBegin, r.begin);
    parList.SetItemText(row, par_col::kEnd, r.end);
  }
  // mark and seconds go in; row and stored are the row and seconds the record must name.
  struct Case {
    const char* what;
    int mark;
    double seconds;
    int row;
    double stored;
  } cases[] = {
      {"within the marked clip", 1, 0.5, 1, 0.5},
      {"the next phrase of the file playing", 1, 1.3, 2, 1.3},
      {"two phrases on", 1, 2.7, 3, 2.7},
      {"between two phrases: the end of the one before", 1, 2.2, 2, 2.0},
      {"past a clip whose next phrase is in another file", 3, 3.4, 3, 3.0},
      {"past the heading's last clip, whose file goes on", 4, 1.5, 4, 1.5},
      {"stopped at the file's start", 2, 0.0, 2, 0.0},
      {"at the book's last phrase", 5, 2.5, 5, 2.5},
      {"without a mark", -1, 0.0, -1, 0.0},
  };
  // With mark 1, 1.3 lies in row 2 (1.000 to 2.000 of b.mp3), so the record names row 2 with 1.3.
  // At 2.2, in the gap before row 3 starts at 2.500, it names row 2 cut to its end, 2.0. At 2.7 it
  // moves on to row 3.
  for (const Case& c : cases) {
    // Mark 3 at 3.4 is past row 3's end, and row 4 plays c.mp3, so row 3 is kept and cut to 3.0.
    // Mark 4 at 1.5 stays on row 4 because row 5 has the next heading, and keeps 1.5 uncut. Mark 5
    // at 2.5 is the last row and also keeps 2.5.
    SCOPED_TRACE(c.what);
    // The expected heading text is read from the tree-id cell of the expected row. With no mark
    // (row -1), the record holds row -1 and 0 seconds.
    EXPECT_EQ(PlaybackRecord(parList, c.mark, c.seconds),
              PositionRecord::Make(parList.GetItemText(c.row, par_col::kTreeId), c.stored, c.row));
  }
}
