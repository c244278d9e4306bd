/*
 * Keeps the hidden tables' data in memory: column captions and widths in two parallel vectors,
 * each row as one string of NUL-joined cells, and three row numbers for the mark, the selected row
 * and the focused row. The text methods find a cell by counting NULs through the row string, so a
 * write must keep exactly one NUL between cells; CellText cuts incoming text at its own NUL to
 * hold that. SetItemState first changes selection and focus, then reports the changes through the
 * owner's handler. The Create...Columns functions give the six tables their fixed columns.
 */
#include "player/book/book_table.h"

#include <algorithm>
#include <cstring>

namespace {

// A cell keeps its text up to the first NUL, as a list control's cell does.
std::string_view CellText(std::string_view text) {
  // Example: "ab\0cd" gives "ab". Text with no NUL is returned whole as a view into the caller's
  // data, so that data must outlive the result.
  size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

// Start and length of cell `column` in a row string of NUL-joined cells.
bool FindCell(const std::string& row, int column, size_t& start, size_t& length) {
  // Skips `column` NULs from the front. For "a\0bc\0" and column 1 the loop stops at pos 2 and the
  // next NUL is at 4, giving start 2 and length 2. A row with too few NULs gives false; the last
  // cell runs to the end of the string.
  size_t pos = 0;
  for (int i = 0; i < column; ++i) {
    size_t nul = row.find('\0', pos);
    if (nul == std::string::npos) return false;
    pos = nul + 1;
  }
  size_t end = row.find('\0', pos);
  start = pos;
  length = (end == std::string::npos ? row.size() : end) - pos;
  return true;
}

}  // namespace

int BookTable::InsertColumn(const std::string& caption, int width) {
  m_captions.push_back(caption);
  m_widths.push_back(width);
  // Rows written before keep their cells and gain an empty one.
  for (std::string& row : m_rows) row.push_back('\0');
  return GetColumnCount() - 1;
}

std::string BookTable::GetColumnCaption(int column) const {
  return column >= 0 && column < GetColumnCount() ? m_captions[column] : std::string();
}

int BookTable::GetColumnWidth(int column) const {
  return column >= 0 && column < GetColumnCount() ? m_widths[column] : 0;
}

int BookTable::AppendRow(std::string_view firstCell) {
  // A row needs at least one cell to hold firstCell, so a table without columns takes no row.
  if (m_captions.empty()) return -1;
  std::string_view cell = CellText(firstCell);
  std::string row;
  // The row holds the cut first cell and one NUL per further column: with 3 columns and "x" it is
  // "x\0\0", 3 bytes.
  row.reserve(cell.size() + m_captions.size() - 1);
  row.append(cell);
  row.append(m_captions.size() - 1, '\0');
  m_rows.push_back(std::move(row));
  return GetItemCount() - 1;
}

int BookTable::AppendRow(std::initializer_list<std::string_view> cells) {
  const size_t columns = m_captions.size();
  if (columns == 0) return -1;
  std::string row;
  // Room for all cells plus columns - 1 separators; cells beyond the columns are counted too, so
  // this may reserve more than is used.
  size_t length = columns - 1;
  for (std::string_view cell : cells) length += cell.size();
  row.reserve(length);
  size_t column = 0;
  for (std::string_view cell : cells) {
    // Cells past the last column are dropped.
    if (column == columns) break;
    if (column++ > 0) row.push_back('\0');
    row.append(cell);
  }
  // After `column` cells the row holds column - 1 NULs, so columns - column more NULs add the
  // empty cells: 4 columns and cells "a", "b" give "a\0b\0\0".
  if (column < columns) row.append(columns - column, '\0');
  // Cells with a NUL of their own are rare: count once, cut only then.
  if (static_cast<size_t>(std::count(row.begin(), row.end(), '\0')) != columns - 1) {
    // The second pass builds the row again from cells cut at their first NUL, so the row ends with
    // exactly columns - 1 NULs.
    row.clear();
    column = 0;
    for (std::string_view cell : cells) {
      if (column == columns) break;
      if (column++ > 0) row.push_back('\0');
      row.append(CellText(cell));
    }
    if (column < columns) row.append(columns - column, '\0');
  }
  m_rows.push_back(std::move(row));
  return GetItemCount() - 1;
}

bool BookTable::SetItemTexts(int row, int firstColumn, std::initializer_list<std::string_view> texts) {
  // With no texts lastColumn is firstColumn - 1, which passes the check; the call then returns
  // true without touching the row.
  const int lastColumn = firstColumn + static_cast<int>(texts.size()) - 1;
  if (!HasRow(row) || firstColumn < 0 || lastColumn >= GetColumnCount()) return false;
  if (texts.size() == 0) return true;
  std::string& cells = m_rows[row];
  size_t start = 0, length = 0, lastStart = 0, lastLength = 0;
  // Both cells are found in the old row before it is rebuilt. `end` is where the last replaced
  // cell stops, so the NUL after it, if there is one, stays in the copied tail.
  if (!FindCell(cells, firstColumn, start, length)) return false;
  if (!FindCell(cells, lastColumn, lastStart, lastLength)) return false;
  // The row is written anew in one piece: its cells before, the new ones,
  // those after.
  const size_t end = lastStart + lastLength;
  // The exact final size: head, tail, texts.size() - 1 separators and the texts; only a text with
  // a NUL of its own makes the result shorter.
  size_t size = start + (cells.size() - end) + texts.size() - 1;
  for (std::string_view text : texts) size += text.size();
  std::string joined;
  joined.reserve(size);
  joined.append(cells, 0, start);
  bool first = true;
  for (std::string_view text : texts) {
    if (!first) joined.push_back('\0');
    first = false;
    joined.append(CellText(text));
  }
  joined.append(cells, end, std::string::npos);
  cells = std::move(joined);
  return true;
}

bool BookTable::SetItemText(int row, int column, std::string_view text) {
  if (!HasRow(row) || column < 0 || column >= GetColumnCount()) return false;
  size_t start = 0, length = 0;
  std::string& cells = m_rows[row];
  if (!FindCell(cells, column, start, length)) return false;
  // Replaces only the cell's bytes; the NULs on either side stay, so the number of cells is kept.
  cells.replace(start, length, CellText(text));
  return true;
}

std::string BookTable::GetItemText(int row, int column) const {
  if (!HasRow(row) || column < 0 || column >= GetColumnCount()) return std::string();
  size_t start = 0, length = 0;
  const std::string& cells = m_rows[row];
  if (!FindCell(cells, column, start, length)) return std::string();
  return cells.substr(start, length);
}

void BookTable::DeleteAllItems() {
  m_rows.clear();
  // shrink_to_fit gives back the vector's buffer, which MemoryBytes then no longer counts; the
  // columns are kept.
  m_rows.shrink_to_fit();
  m_mark = -1;
  m_selected = -1;
  m_focused = -1;
}

// No range check: the mark is stored as given and only read back by GetSelectionMark.
int BookTable::SetSelectionMark(int row) {
  int previous = m_mark;
  m_mark = row;
  return previous;
}

unsigned BookTable::GetItemState(int row, unsigned mask) const {
  if (!HasRow(row)) return 0;
  // Selection and focus are stored as single row numbers, so a row's state is computed: row 3,
  // with m_selected 3 and m_focused 5, gives kRowSelected only.
  unsigned state = (row == m_selected ? kRowSelected : 0) | (row == m_focused ? kRowFocused : 0);
  return state & mask;
}

bool BookTable::SetItemState(int row, unsigned state, unsigned mask) {
  // Bits other than selection and focus are ignored. One call records at most three changes: the
  // row losing selection, the row losing focus and the row itself.
  mask &= kRowStateMask;
  // Every change is applied first and notified afterwards, so each handler
  // sees the table as it now is.
  RowChange changes[3];
  int count = 0;
  // Clears one bit from the row that held it and records that row's state before and after, for
  // the notifications below.
  auto letGo = [&](int other, unsigned bit) {
    unsigned before = GetItemState(other);
    if (bit == kRowSelected) m_selected = -1;
    if (bit == kRowFocused) m_focused = -1;
    changes[count++] = RowChange{other, before, GetItemState(other)};
  };

  if (row == -1) {
    if (state & mask) return false;  // a single-selection list selects no more than one row
    if ((mask & kRowSelected) && m_selected >= 0) letGo(m_selected, kRowSelected);
    // Row -1 with a zero state takes selection, focus or both from whichever rows hold them,
    // recording one change per row that was let go.
    if ((mask & kRowFocused) && m_focused >= 0) letGo(m_focused, kRowFocused);
  } else {
    if (!HasRow(row)) return false;
    unsigned before = GetItemState(row);
    unsigned after = (before & ~mask) | (state & mask);
    // An unchanged state returns true at once and notifies nothing.
    if (after == before) return true;
    // The row that held selection or focus before gives it up first, so its change is recorded
    // ahead of this row's.
    if ((after & kRowSelected) && m_selected >= 0 && m_selected != row) letGo(m_selected, kRowSelected);
    if ((after & kRowFocused) && m_focused >= 0 && m_focused != row) letGo(m_focused, kRowFocused);
    // A bit set in `after` moves to this row; a bit cleared in `after` is dropped only if this row
    // held it. Focusing row 2 while row 4 is selected leaves m_selected at 4.
    m_selected = (after & kRowSelected) ? row : (m_selected == row ? -1 : m_selected);
    m_focused = (after & kRowFocused) ? row : (m_focused == row ? -1 : m_focused);
    // The mark follows only a newly selected row, and is set before any notification goes out.
    if ((after & kRowSelected) && !(before & kRowSelected)) m_mark = row;
    changes[count++] = RowChange{row, before, after};
  }

  // Changes are reported in the order recorded: released rows first, then the row itself.
  for (int i = 0; i < count; ++i) {
    const RowChange& change = changes[i];
    // A handler may have moved on meanwhile: a change it has overtaken is not
    // reported any more.
    if (!HasRow(change.row) || GetItemState(change.row) != change.newState) continue;
    Notify(change.row, change.oldState, change.newState);
  }
  // false when a handler removed the row meanwhile, for example by DeleteAllItems, even though its
  // state was changed.
  return row == -1 || HasRow(row);
}

void BookTable::Notify(int row, unsigned oldState, unsigned newState) {
  if (!m_handler) return;
  // A copy, so that a handler may replace the handler while it runs.
  RowChangedHandler handler = m_handler;
  handler(RowChange{row, oldState, newState});
}

size_t BookTable::MemoryBytes() const {
  // Counts the vector's slots of string objects, plus the heap buffer and its terminator for each
  // row too long to sit inline.
  size_t bytes = m_rows.capacity() * sizeof(std::string);
  for (const std::string& row : m_rows) {
    // Short rows live inside the string object itself.
    if (row.capacity() > 15) bytes += row.capacity() + 1;
  }
  return bytes;
}

namespace {

struct ColumnSpec {
  const char* caption;
  int width;
};

// N is deduced from the array, so a table gets its columns in array order at indices 0 to N - 1,
// the indices the header's column namespaces name.
template <size_t N>
void CreateColumns(BookTable& table, const ColumnSpec (&columns)[N]) {
  for (const ColumnSpec& column : columns) table.InsertColumn(column.caption, column.width);
}

}  // namespace

void CreateHeadingListColumns(BookTable& headingList) {
  // The column order fixes the indices that heading_col reads by.
  static const ColumnSpec columns[] = {{"Ebene", 55}, {"Titel", 100},      {"SMIL", 100},
                                       {"Zeit", 100}, {"Zeit verg.", 100}, {"TreeID", 100}};
  CreateColumns(headingList, columns);
}

void CreateParListColumns(BookTable& parList) {
  static const ColumnSpec columns[] = {{"TreeID", 100},       {"par-id", 100},  {"Dokument", 100},
                                       {"Dok-Fragment", 100}, {"Text-ID", 100}, {"Audio", 100},
                                       {"PhrBeg", 100},       {"PhrEnd", 100},  {"Skip", 100}};
  CreateColumns(parList, columns);
}

void CreatePageListColumns(BookTable& pageList) {
  static const ColumnSpec columns[] = {{"Seite", 50}, {"Smil", 100}, {"Fragment", 100}, {"TitelID", 50}};
  CreateColumns(pageList, columns);
}

void CreateDivListColumns(BookTable& divList) {
  static const ColumnSpec columns[] = {{"Gruppe", 50}, {"Smil", 100}, {"Fragment", 100}, {"TitelID", 50}};
  CreateColumns(divList, columns);
}

void CreateBookmarkListColumns(BookTable& bookmarkList) {
  static const ColumnSpec columns[] = {{"Titel", 100}, {"Zeit", 70}, {"TitelID", 70}, {"EventID", 200}};
  CreateColumns(bookmarkList, columns);
}

void CreateSearchHitListColumns(BookTable& searchHitList) {
  static const ColumnSpec columns[] = {{"TitelID", 50}, {"Begriff", 150}, {"EventID", 50}, {"Fragment", 100}};
  CreateColumns(searchHitList, columns);
}

// Expects tables without columns: InsertColumn appends, so a second call would add a second set.
void CreateBookTableColumns(BookTable& headingList, BookTable& parList, BookTable& pageList,
                            BookTable& divList, BookTable& bookmarkList, BookTable& searchHitList) {
  CreateHeadingListColumns(headingList);
  CreateParListColumns(parList);
  CreatePageListColumns(pageList);
  CreateDivListColumns(divList);
  CreateBookmarkListColumns(bookmarkList);
  CreateSearchHitListColumns(searchHitList);
}
