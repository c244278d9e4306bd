/*
 * Exercises BookTable, the column-and-row text grid, and MemoryTocTree. RecordingTable builds a
 * three-column table and records every RowChange it reports, so tests can compare exact
 * notification sequences. The tests cover the fixed column sets, cell text cut at NUL, reads and
 * writes outside the grid, clearing, and the selection and focus states. They include handlers
 * that re-enter the table while a notification is running, by selecting rows, clearing it or
 * replacing themselves. The last test checks that the tree appends children last and walks in
 * pre-order with depths.
 */
#include "player/book/book_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/book/toc_tree.h"

// Lets gtest print RowChange values when an EXPECT_EQ on vectors of changes fails, in the form
// {row,old,new}.
std::ostream& operator<<(std::ostream& out, const RowChange& c) {
  return out << "{" << c.row << "," << c.oldState << "," << c.newState << "}";
}

namespace {

// A table with three columns and `rows` rows whose notifications are recorded.
struct RecordingTable {
  BookTable table;
  std::vector<RowChange> seen;

  // Columns go in before rows, since a table without columns refuses AppendRow. The handler is set
  // last, so seen holds only changes made after construction.
  explicit RecordingTable(int rows) {
    table.InsertColumn("A", 10);
    table.InsertColumn("B", 10);
    table.InsertColumn("C", 10);
    for (int i = 0; i < rows; ++i) table.AppendRow(std::to_string(i));
    // The lambda keeps this, so a RecordingTable must stay where it was built and not be copied or
    // moved.
    table.SetRowChangedHandler([this](const RowChange& c) { seen.push_back(c); });
  }
};

TEST(BookTable, ColumnsOfTheSixTables) {
  struct Case {
    void (*create)(BookTable&);
    std::vector<std::pair<std::string, int>> columns;
  };
  // Each case pairs a column factory with the captions and widths it must create, in column order.
  const Case cases[] = {
      {CreateHeadingListColumns,
       {{"Ebene", 55}, {"Titel", 100}, {"SMIL", 100}, {"Zeit", 100}, {"Zeit verg.", 100}, {"TreeID", 100}}},
      {CreateParListColumns,
       {{"TreeID", 100},
        {"par-id", 100},
        {"Dokument", 100},
        {"Dok-Fragment", 100},
        {"Text-ID", 100},
        {"Audio", 100},
        {"PhrBeg", 100},
        {"PhrEnd", 100},
        {"Skip", 100}}},
      {CreatePageListColumns, {{"Seite", 50}, {"Smil", 100}, {"Fragment", 100}, {"TitelID", 50}}},
      {CreateDivListColumns, {{"Gruppe", 50}, {"Smil", 100}, {"Fragment", 100}, {"TitelID", 50}}},
      {CreateBookmarkListColumns, {{"Titel", 100}, {"Zeit", 70}, {"TitelID", 70}, {"EventID", 200}}},
      {CreateSearchHitListColumns, {{"TitelID", 50}, {"Begriff", 150}, {"EventID", 50}, {"Fragment", 100}}},
  };
  for (const Case& c : cases) {
    BookTable table;
    c.create(table);
    // ASSERT stops the case before c.columns is indexed out of range when the counts differ.
    ASSERT_EQ(table.GetColumnCount(), static_cast<int>(c.columns.size()));
    for (int i = 0; i < table.GetColumnCount(); ++i) {
      EXPECT_EQ(table.GetColumnCaption(i), c.columns[i].first);
      EXPECT_EQ(table.GetColumnWidth(i), c.columns[i].second) << c.columns[i].first;
    }
  }
}

TEST(BookTable, CellsHoldTextUpToNulAndReadEmptyOutside) {
  RecordingTable t(0);
  BookTable& table = t.table;
  EXPECT_EQ(table.AppendRow("first"), 0);
  // Seven bytes with a NUL at index 2: the cell keeps only "se", as read back below.
  EXPECT_EQ(table.AppendRow(std::string("se\0cond", 7)), 1);
  EXPECT_TRUE(table.SetItemText(0, 2, "last"));
  EXPECT_TRUE(table.SetItemText(0, 1, std::string("mid\0dle", 7)));
  // A longer text written over the earlier one cut at NUL must replace it whole.
  EXPECT_TRUE(table.SetItemText(0, 1, "middle, longer than before"));
  EXPECT_TRUE(table.SetItemText(1, 1, ""));

  EXPECT_EQ(table.GetItemText(0, 0), "first");
  EXPECT_EQ(table.GetItemText(0, 1), "middle, longer than before");
  EXPECT_EQ(table.GetItemText(0, 2), "last");
  EXPECT_EQ(table.GetItemText(1, 0), "se");
  EXPECT_EQ(table.GetItemText(1, 1), "");
  EXPECT_EQ(table.GetItemText(1, 2), "");

  // Outside the table: nothing written, "" read.
  EXPECT_FALSE(table.SetItemText(2, 0, "x"));
  // Column 3 is one past the last of the three columns 0..2.
  EXPECT_FALSE(table.SetItemText(0, 3, "x"));
  EXPECT_FALSE(table.SetItemText(-1, 0, "x"));
  EXPECT_EQ(table.GetItemText(2, 0), "");
  EXPECT_EQ(table.GetItemText(0, 3), "");
  EXPECT_EQ(table.GetItemText(-1, -1), "");

  // With no columns a row has no cell to hold its text, so AppendRow returns -1 and the count
  // stays 0.
  BookTable noColumns;
  EXPECT_EQ(noColumns.AppendRow("x"), -1);
  EXPECT_EQ(noColumns.GetItemCount(), 0);
}

TEST(BookTable, WholeRowsAndRunsOfCellsAtOnce) {
  RecordingTable t(0);
  BookTable& table = t.table;
  // A shorter list leaves column 2 empty. A longer one is cut to the column count, and each text
  // is cut at its first NUL.
  EXPECT_EQ(table.AppendRow({"a", "b"}), 0);  // the rest empty
  EXPECT_EQ(table.AppendRow({"a", std::string("b\0x", 3), "c", "dropped"}),
            1);  // cut at NUL, beyond the columns dropped
  // SetItemTexts writes a run from the given column: here columns 1 and 2 of row 0, the second cut
  // to "l".
  EXPECT_TRUE(table.SetItemTexts(0, 1, {"long middle cell", std::string("l\0ast", 5)}));
  EXPECT_TRUE(table.SetItemTexts(1, 0, {"A"}));
  // Two texts from column 2 would spill past the last column, so the whole call fails; row 1
  // column 2 keeps "c", not "x".
  EXPECT_FALSE(table.SetItemTexts(1, 2, {"x", "beyond"}));
  EXPECT_FALSE(table.SetItemTexts(2, 0, {"x"}));
  const char* expected[2][3] = {{"a", "long middle cell", "l"}, {"A", "b", "c"}};
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 3; ++column)
      EXPECT_EQ(table.GetItemText(row, column), expected[row][column]) << row << "," << column;
}

TEST(BookTable, ClearingEmptiesRowsMarkAndStatesWithoutNotifying) {
  RecordingTable t(3);
  t.table.SetItemState(1, kRowSelected | kRowFocused, kRowStateMask);
  t.table.SetSelectionMark(2);
  t.seen.clear();
  // Row 1 was selected and focused, yet clearing resets mark, selection and focus to -1 and sends
  // no RowChange.
  t.table.DeleteAllItems();
  EXPECT_EQ(t.table.GetItemCount(), 0);
  EXPECT_EQ(t.table.GetSelectionMark(), -1);
  EXPECT_EQ(t.table.GetSelectedRow(), -1);
  EXPECT_EQ(t.table.GetFocusedRow(), -1);
  EXPECT_TRUE(t.seen.empty());
  // Rows start again at 0; the columns stay.
  EXPECT_EQ(t.table.AppendRow("again"), 0);
  EXPECT_EQ(t.table.GetColumnCount(), 3);
}

// Expected changes carry whole states; in these numbers selected reads as 2, focused as 1 and both
// as 3. Only one row stays selected, so selecting row 2 first reports row 1 going from 2 to 0. Row
// -1 applies the mask to every row.
TEST(BookTable, StateChangesAreNotifiedWithWholeStates) {
  struct Step {
    int row;
    unsigned state, mask;
    std::vector<RowChange> expected;
  };
  // One run over a table of four rows; each step sees the state the one
  // before left.
  const Step steps[] = {
      {1, kRowSelected, kRowSelected, {{1, 0, 2}}},
      {1, kRowSelected, kRowSelected, {}},                      // no change, no notification
      {2, kRowSelected, kRowSelected, {{1, 2, 0}, {2, 0, 2}}},  // the old row lets go first
      {3, kRowSelected | kRowFocused, kRowStateMask, {{2, 2, 0}, {3, 0, 3}}},
      {0, kRowFocused, kRowFocused, {{3, 3, 2}, {0, 0, 1}}},  // focus moves, selection stays
      {0, kRowSelected, kRowSelected, {{3, 2, 0}, {0, 1, 3}}},
      {0, 0, kRowFocused, {{0, 3, 2}}},
      {-1, 0, kRowSelected, {{0, 2, 0}}},  // every row: clear only
      {-1, 0, kRowSelected, {}},
      {4, kRowSelected, kRowSelected, {}},  // no such row
  };
  RecordingTable t(4);
  for (const Step& step : steps) {
    t.seen.clear();
    t.table.SetItemState(step.row, step.state, step.mask);
    EXPECT_EQ(t.seen, step.expected) << "step on row " << step.row << " state " << step.state;
  }
  // Row -1 is refused when the state sets a bit, and row 4 does not exist in a four-row table.
  EXPECT_FALSE(t.table.SetItemState(-1, kRowSelected, kRowSelected));
  EXPECT_FALSE(t.table.SetItemState(4, kRowSelected, kRowSelected));
}

TEST(BookTable, SelectingMovesTheMarkBeforeTheHandlerRuns) {
  RecordingTable t(5);
  std::vector<int> marksSeen;
  t.table.SetRowChangedHandler([&](const RowChange& c) {
    if (c.newState == kRowSelected) marksSeen.push_back(t.table.GetSelectionMark());
  });
  // SetSelectionMark returns the previous mark, which is -1 on a fresh table.
  EXPECT_EQ(t.table.SetSelectionMark(4), -1);
  EXPECT_EQ(t.table.GetSelectionMark(), 4);
  t.table.SetItemState(2, kRowSelected, kRowSelected);
  // The handler read mark 2 while row 2's selection was reported, so the mark moves before
  // notification.
  EXPECT_EQ(marksSeen, std::vector<int>{2});
  // Unselecting leaves the mark; a mark beyond the rows is kept as given.
  t.table.SetItemState(2, 0, kRowSelected);
  EXPECT_EQ(t.table.GetSelectionMark(), 2);
  // The mark is not checked against the rows: 99 is stored with five rows, and text read there is
  // "".
  EXPECT_EQ(t.table.SetSelectionMark(99), 2);
  EXPECT_EQ(t.table.GetSelectionMark(), 99);
  EXPECT_EQ(t.table.GetItemText(t.table.GetSelectionMark(), 0), "");
}

TEST(BookTable, SelectingInsideTheHandlerRunsItAtOnce) {
  RecordingTable t(4);
  std::vector<std::string> log;
  t.table.SetRowChangedHandler([&](const RowChange& c) {
    if (c.newState != kRowSelected) return;
    log.push_back("enter " + std::to_string(c.row));
    // Like a phrase without audio: move on to the next row.
    if (c.row + 1 < t.table.GetItemCount()) t.table.SetItemState(c.row + 1, kRowSelected, kRowSelected);
    log.push_back("leave " + std::to_string(c.row));
  });
  t.table.SetItemState(0, kRowSelected, kRowSelected);
  EXPECT_EQ(log, (std::vector<std::string>{"enter 0", "enter 1", "enter 2", "enter 3", "leave 3", "leave 2",
                                           "leave 1", "leave 0"}));
  EXPECT_EQ(t.table.GetSelectedRow(), 3);
  EXPECT_EQ(t.table.GetSelectionMark(), 3);
}

TEST(BookTable, HandlerMayClearTheTableOrReplaceItself) {
  RecordingTable t(3);
  int calls = 0;
  t.table.SetRowChangedHandler([&](const RowChange&) {
    ++calls;
    // Clearing and dropping the handler during a notification must leave the call in progress
    // sound. Row 1 is then gone, so the next SetItemState changes nothing and calls stays 1.
    t.table.DeleteAllItems();
    t.table.SetRowChangedHandler(nullptr);
  });
  t.table.SetItemState(0, kRowSelected, kRowSelected);
  t.table.SetItemState(1, kRowSelected, kRowSelected);  // the first change cleared the table
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(t.table.GetItemCount(), 0);
  EXPECT_EQ(t.table.GetSelectedRow(), -1);

  // A handler that selects another row while the old one lets go: the
  // overtaken change is not reported.
  RecordingTable u(3);
  // Selected before the recording handler is set, so this change is not in seen.
  u.table.SetItemState(0, kRowSelected, kRowSelected);
  std::vector<RowChange> seen;
  u.table.SetRowChangedHandler([&](const RowChange& c) {
    seen.push_back(c);
    if (c.row == 0 && c.newState == 0) u.table.SetItemState(2, kRowSelected, kRowSelected);
  });
  u.table.SetItemState(1, kRowSelected, kRowSelected);
  // Selecting row 1 first reports row 0 letting go. The handler then selects row 2, which
  // unselects row 1 ({1,2,0}). Row 1's own pending selection report is dropped.
  EXPECT_EQ(seen, (std::vector<RowChange>{{0, 2, 0}, {1, 2, 0}, {2, 0, 2}}));
  EXPECT_EQ(u.table.GetSelectedRow(), 2);
}

TEST(MemoryTocTree, AppendsAsLastChildAndWalksInPreOrder) {
  MemoryTocTree tree;
  EXPECT_TRUE(tree.IsEmpty());
  auto a = tree.AppendItem(TocTreeWriter::kRoot, "A", 0);
  auto b = tree.AppendItem(a, "B", 1);
  tree.AppendItem(b, "C", 2);
  tree.AppendItem(TocTreeWriter::kRoot, "D", 3);
  tree.AppendItem(a, "E", 4);
  EXPECT_NE(a, TocTreeWriter::kRoot);
  std::vector<std::string> walk;
  for (const auto& e : tree.PreOrder())
    walk.push_back(std::to_string(e.depth) + " " + std::to_string(e.data) + " " + e.text);
  // E, appended to A after B, comes after B's subtree C, and D follows all of A. Depth starts at 1
  // for children of kRoot; data is the value given to AppendItem.
  EXPECT_EQ(walk, (std::vector<std::string>{"1 0 A", "2 1 B", "3 2 C", "2 4 E", "1 3 D"}));
  tree.DeleteAllItems();
  EXPECT_TRUE(tree.IsEmpty());
  EXPECT_TRUE(tree.PreOrder().empty());
}

}  // namespace
