/*
 * Tests the bookmark store. SaveBookmarkRecords and LoadBookmarkRecords keep every book's
 * bookmarks in one scrambled file, MResume.rv, which the tests also read and write directly with
 * ReadScrambledLines and WriteScrambledLines. A record is ten lines: six that key the book and
 * four from the bookmark. Saving writes the book's records first in the given order and keeps all
 * other records in their old order; loading gathers the book's records wherever they lie.
 * Cut-short and garbled files, line breaks in texts, failed saves and killed saves are covered
 * too.
 */
#include "player/book/bookmark_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "player/book/scrambled_file.h"
#include "support/book_data_files.h"

namespace {

using Lines = std::vector<std::string>;
using Bookmarks = std::vector<BookmarkRecord>;

BookInfo Book(const std::string& title, const std::string& setInfo = "1 of 1") {
  return {"2003-04-12", "kel-0815", title, "42", "05:12:33", setInfo};
}

// A record as the file holds it.
Lines Record(const BookInfo& book, const BookmarkRecord& mark) {
  // Key lines run date, identifier, title, setInfo, tocItems, totalTime. This differs from the
  // field order Book fills, where setInfo comes last.
  return {book.date,      book.identifier,  book.title, book.setInfo,   book.tocItems,
          book.totalTime, mark.headingText, mark.time,  mark.headingId, mark.eventId};
}

Lines Concat(std::initializer_list<Lines> records) {
  Lines lines;
  for (const Lines& record : records) lines.insert(lines.end(), record.begin(), record.end());
  return lines;
}

const BookmarkRecord kFirst = {"Kapitel 1", "12.500000", "0", "3"};
// The empty time checks that an empty field survives a save and load.
const BookmarkRecord kSecond = {"Kapitel 4: Die Straße", "", "3", "41"};
const BookmarkRecord kThird = {"Anhang", "3723.250000", "12", "388"};

TEST(BookmarkFile, FirstSaveCreatesTheFileWithTheBooksRecordsOnly) {
  ScopedDataFolder data;
  ASSERT_TRUE(SaveBookmarkRecords(Book("A"), {kFirst, kSecond}));
  EXPECT_EQ(ReadScrambledLines(data.Path() + "MResume.rv"),
            Concat({Record(Book("A"), kFirst), Record(Book("A"), kSecond)}));

  ScopedDataFolder empty;
  // Saving no bookmarks into a fresh folder still creates the file, with no content.
  ASSERT_TRUE(SaveBookmarkRecords(Book("A"), {}));
  EXPECT_TRUE(std::filesystem::exists(empty.Path() + "MResume.rv"));
  EXPECT_EQ(empty.Folder().Read("MResume.rv"), "");
}

TEST(BookmarkFile, BookmarksComeBackInTheOrderSetAcrossRuns) {
  ScopedDataFolder data;
  EXPECT_TRUE(LoadBookmarkRecords(Book("A")).empty());
  ASSERT_TRUE(SaveBookmarkRecords(Book("A"), {kThird, kFirst}));
  Bookmarks loaded = LoadBookmarkRecords(Book("A"));
  EXPECT_EQ(loaded, (Bookmarks{kThird, kFirst}));
  // Saving the loaded list plus one must replace the book's old records, not add to them, as the
  // three-item load shows.
  loaded.push_back(kSecond);  // one more bookmark in the next run
  ASSERT_TRUE(SaveBookmarkRecords(Book("A"), loaded));
  EXPECT_EQ(LoadBookmarkRecords(Book("A")), (Bookmarks{kThird, kFirst, kSecond}));
  EXPECT_EQ(LoadBookmarkRecords(Book("A"))[2].time, "");  // an empty time stays empty
}

// Only a record equal in all six key lines, with case, belongs to the book.
TEST(BookmarkFile, OtherBooksRecordsAreKeptEvenWhenTheyShareKeyLines) {
  ScopedDataFolder data;
  const BookInfo book = Book("Der Weg");
  std::vector<BookInfo> others;
  // Six other books each differ from the key in one line by a trailing "x"; a seventh differs only
  // in case.
  for (int line = 0; line < 6; ++line) {
    BookInfo other = book;
    std::string* fields[] = {&other.date,    &other.identifier, &other.title,
                             &other.setInfo, &other.tocItems,   &other.totalTime};
    *fields[line] += "x";
    others.push_back(other);
  }
  BookInfo upper = book;
  upper.title = "Der WEG";
  others.push_back(upper);
  Lines stored;
  for (const BookInfo& other : others) {
    const Lines record = Record(other, kFirst);
    stored.insert(stored.end(), record.begin(), record.end());
  }
  ASSERT_TRUE(WriteScrambledLines(data.Path() + "MResume.rv", stored));

  EXPECT_TRUE(LoadBookmarkRecords(book).empty());
  ASSERT_TRUE(SaveBookmarkRecords(book, {kSecond}));
  // The saved book's record comes first, followed by the records of the other books as they were
  // stored.
  EXPECT_EQ(ReadScrambledLines(data.Path() + "MResume.rv"), Concat({Record(book, kSecond), stored}));
  for (const BookInfo& other : others) EXPECT_EQ(LoadBookmarkRecords(other), Bookmarks{kFirst});
}

TEST(BookmarkFile, ScatteredRecordsAreGatheredFirstAndTheOthersKeepTheirOrder) {
  ScopedDataFolder data;
  const BookInfo a = Book("A"), b = Book("B"), c = Book("C", "2 of 3");
  const BookmarkRecord b1 = {"b1", "1.000000", "1", "1"}, b2 = {"b2", "", "2", "2"},
                       c1 = {"c1", "", "0", "0"};
  ASSERT_TRUE(WriteScrambledLines(
      data.Path() + "MResume.rv",
      Concat({Record(a, kFirst), Record(b, b1), Record(a, kSecond), Record(c, c1), Record(b, b2)})));
  EXPECT_EQ(LoadBookmarkRecords(a), (Bookmarks{kFirst, kSecond}));

  // A's records, scattered at positions 1 and 3, move to the front; B, C, B keep their old order
  // behind them.
  ASSERT_TRUE(SaveBookmarkRecords(a, {kFirst, kSecond, kThird}));
  EXPECT_EQ(ReadScrambledLines(data.Path() + "MResume.rv"),
            Concat({Record(a, kFirst), Record(a, kSecond), Record(a, kThird), Record(b, b1), Record(c, c1),
                    Record(b, b2)}));

  // All of A's bookmarks deleted: its records go, the others stay.
  ASSERT_TRUE(SaveBookmarkRecords(a, {}));
  EXPECT_EQ(ReadScrambledLines(data.Path() + "MResume.rv"),
            Concat({Record(b, b1), Record(c, c1), Record(b, b2)}));
  EXPECT_TRUE(LoadBookmarkRecords(a).empty());
  EXPECT_EQ(LoadBookmarkRecords(b), (Bookmarks{b1, b2}));
}

TEST(BookmarkFile, ShortAndGarbledFiles) {
  ScopedDataFolder data;
  const BookInfo a = Book("A"), b = Book("B");
  // The last record cut short after its key and heading text still counts.
  Lines lines = Concat({Record(b, kFirst), Record(a, kFirst)});
  // Dropping three lines leaves A's record with its key and heading text only; time and ids load
  // as "".
  lines.resize(lines.size() - 3);
  ASSERT_TRUE(WriteScrambledLines(data.Path() + "MResume.rv", lines));
  EXPECT_EQ(LoadBookmarkRecords(a), (Bookmarks{{"Kapitel 1", "", "", ""}}));
  EXPECT_EQ(LoadBookmarkRecords(b), Bookmarks{kFirst});

  // Bytes that were never a bookmark file: nothing matches, and a save keeps them.
  std::string garbage;
  // 5000 bytes from a fixed formula, so the file is the same on every run.
  for (int i = 0; i < 5000; ++i) garbage += static_cast<char>((i * 7919) % 256);
  data.Folder().Write("MResume.rv", garbage);
  const Lines before = ReadScrambledLines(data.Path() + "MResume.rv");
  EXPECT_TRUE(LoadBookmarkRecords(a).empty());
  ASSERT_TRUE(SaveBookmarkRecords(a, {kSecond}));
  Lines after = ReadScrambledLines(data.Path() + "MResume.rv");
  EXPECT_EQ(LoadBookmarkRecords(a), Bookmarks{kSecond});
  // A's new record fills the first ten lines. The old lines follow, the last record padded to ten,
  // so the tail is cut to the old count before comparing.
  ASSERT_GE(after.size(), 10u);
  after.erase(after.begin(), after.begin() + 10);
  after.resize(before.size());  // the last record was filled up to ten lines
  EXPECT_EQ(after, before);
}

// A heading text with a line break (decoded from a reference in the book)
// must not shift every later record.
TEST(BookmarkFile, LineBreakInATextKeepsTheRecordOneRecord) {
  ScopedDataFolder data;
  ASSERT_TRUE(SaveBookmarkRecords(Book("B"), {kFirst}));
  // The newline is stored as a blank, so the record stays ten lines and B's record behind it still
  // loads.
  ASSERT_TRUE(SaveBookmarkRecords(Book("A"), {{"zwei\nZeilen", "1.000000", "1", "2"}, kSecond}));
  EXPECT_EQ(LoadBookmarkRecords(Book("A")), (Bookmarks{{"zwei Zeilen", "1.000000", "1", "2"}, kSecond}));
  EXPECT_EQ(LoadBookmarkRecords(Book("B")), Bookmarks{kFirst});
}

TEST(BookmarkFile, FailedSaveKeepsEveryBooksBookmarks) {
  ScopedDataFolder data;
  ASSERT_TRUE(SaveBookmarkRecords(Book("A"), {kFirst}));
  ASSERT_TRUE(SaveBookmarkRecords(Book("B"), {kSecond, kThird}));
  const std::string stored = data.Folder().Read("MResume.rv");

  // In a read-only folder loading still works, but the save fails and leaves the file byte for
  // byte.
  EXPECT_TRUE(RunWithReadOnlyFolder(data.Path(), [] { return LoadBookmarkRecords(Book("B")).size() == 2; }));
  EXPECT_FALSE(RunWithReadOnlyFolder(data.Path(), [] { return SaveBookmarkRecords(Book("A"), {}); }));
  EXPECT_EQ(data.Folder().Read("MResume.rv"), stored);

  // An old file that is there but cannot be read is not overwritten.
  ScopedDataFolder unreadable;
  // A directory under the file's name cannot be read as the old file; the save fails and leaves it
  // in place.
  std::filesystem::create_directory(unreadable.Path() + "MResume.rv");
  EXPECT_FALSE(SaveBookmarkRecords(Book("A"), {kFirst}));
  EXPECT_TRUE(std::filesystem::is_directory(unreadable.Path() + "MResume.rv"));
  EXPECT_TRUE(LoadBookmarkRecords(Book("A")).empty());
}

TEST(BookmarkFile, KilledSaveLeavesTheOldOrTheNewBookmarks) {
  ScopedDataFolder data;
  const Bookmarks others(300, kThird);
  ASSERT_TRUE(SaveBookmarkRecords(Book("B"), others));
  const Bookmarks one(200, kFirst), two(400, kSecond);
  ASSERT_TRUE(SaveBookmarkRecords(Book("A"), one));
  // Over 25 rounds saves of 200 and 400 records alternate. After each round A must load as one
  // whole list and B's 300 records unchanged, so no half-written file is ever read.
  KillWriterRepeatedly(
      25, [&](int i) { SaveBookmarkRecords(Book("A"), i % 2 ? one : two); },
      [&](int round) {
        const Bookmarks a = LoadBookmarkRecords(Book("A"));
        EXPECT_TRUE(a == one || a == two) << "round " << round << ": " << a.size();
        EXPECT_EQ(LoadBookmarkRecords(Book("B")), others) << "round " << round;
      });
}

}  // namespace
