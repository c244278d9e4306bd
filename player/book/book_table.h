#pragma once
// BookTable: one of the open book's hidden tables (HeadingList, ParList,
// PageList, DivList, BookmarkList, SearchHitList). It behaves like a
// single-selection report list that is never shown: rows of text cells under
// fixed columns, a selection mark, at most one selected and one focused row,
// and a row-changed notification.
//
// The notification is delivered synchronously, from inside SetItemState, to the
// owner's handler. The handler may change the table again (select another row,
// clear it); such a change runs the handler at once, before the outer call goes
// on, which is what the playback loop relies on. A state that does not change
// sends no notification. Clearing sends none either.
//
// Selecting a row also makes it the selection mark, before its notification is
// delivered, so a handler that reads the mark always finds the selected row.
//
// Cells are text; a cell holds its text up to the first NUL byte, as a list
// control's cell would. Reading a cell outside the table gives "".
//
// Owned by the main window for its whole life; one thread only (the GUI thread,
// or the one thread of a headless reading).
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Item state bits, with the values a list control gives them.
inline constexpr unsigned kRowFocused = 1;
inline constexpr unsigned kRowSelected = 2;
inline constexpr unsigned kRowStateMask = kRowFocused | kRowSelected;

// What the row-changed notification tells: the row and its whole state before
// and after the change.
struct RowChange {
  int row = -1;
  unsigned oldState = 0;
  unsigned newState = 0;

  bool operator==(const RowChange&) const = default;
};

class BookTable {
 public:
  using RowChangedHandler = std::function<void(const RowChange&)>;

  BookTable() = default;
  BookTable(const BookTable&) = delete;
  BookTable& operator=(const BookTable&) = delete;

  // --- columns (created once, before any row) ---
  // Appends a column; returns its index.
  int InsertColumn(const std::string& caption, int width);
  int GetColumnCount() const { return static_cast<int>(m_captions.size()); }
  // "" and 0 outside the columns.
  std::string GetColumnCaption(int column) const;
  int GetColumnWidth(int column) const;

  // --- rows ---
  int GetItemCount() const { return static_cast<int>(m_rows.size()); }
  // Appends a row with its first cell (the others empty); returns its index.
  // -1 when the table has no columns.
  int AppendRow(std::string_view firstCell);
  // Appends a row with its cells from the first column on (the others
  // empty, those beyond the columns dropped); returns its index, -1 without
  // columns.
  int AppendRow(std::initializer_list<std::string_view> cells);
  // false when the row or column does not exist.
  bool SetItemText(int row, int column, std::string_view text);
  // Sets the cells of consecutive columns from firstColumn on, in one step.
  bool SetItemTexts(int row, int firstColumn, std::initializer_list<std::string_view> texts);
  std::string GetItemText(int row, int column) const;
  // Empties the table: no rows, no mark, nothing selected or focused.
  void DeleteAllItems();

  // --- selection ---
  // The mark is a plain number: any value is kept (-1 for none), also one
  // beyond the rows. Returns the previous mark.
  int SetSelectionMark(int row);
  int GetSelectionMark() const { return m_mark; }
  // The row's state bits within mask (0 outside the rows).
  unsigned GetItemState(int row, unsigned mask = kRowStateMask) const;
  // Sets the bits of state that are in mask. Selecting a row unselects the one
  // selected before, focusing a row unfocuses the one focused before (each
  // notified). Row -1 means every row, and may only clear bits. false when the
  // row does not exist (or was removed by a handler meanwhile).
  bool SetItemState(int row, unsigned state, unsigned mask);
  int GetSelectedRow() const { return m_selected; }
  int GetFocusedRow() const { return m_focused; }

  void SetRowChangedHandler(RowChangedHandler handler) { m_handler = std::move(handler); }

  // Bytes the rows hold on the heap (for the benchmark).
  size_t MemoryBytes() const;

 private:
  void Notify(int row, unsigned oldState, unsigned newState);
  bool HasRow(int row) const { return row >= 0 && row < GetItemCount(); }

  std::vector<std::string> m_captions;
  std::vector<int> m_widths;
  // One string per row: its cells joined by NUL bytes (cells never hold one).
  std::vector<std::string> m_rows;
  int m_mark = -1;
  int m_selected = -1;
  int m_focused = -1;
  RowChangedHandler m_handler;
};

// Creates the columns of the six tables, with their fixed captions and widths.
// Called once by the main window's initialisation (and by headless readers).
void CreateHeadingListColumns(BookTable& headingList);
void CreateParListColumns(BookTable& parList);
void CreatePageListColumns(BookTable& pageList);
void CreateDivListColumns(BookTable& divList);
void CreateBookmarkListColumns(BookTable& bookmarkList);
void CreateSearchHitListColumns(BookTable& searchHitList);
void CreateBookTableColumns(BookTable& headingList, BookTable& parList, BookTable& pageList,
                            BookTable& divList, BookTable& bookmarkList, BookTable& searchHitList);

// Column indices, by the captions the tables give them.
namespace heading_col {
inline constexpr int kLevel = 0, kTitle = 1, kSmil = 2, kTime = 3, kElapsed = 4, kTreeId = 5;
}
namespace par_col {
inline constexpr int kTreeId = 0, kParId = 1, kDocument = 2, kFragment = 3, kTextId = 4, kAudio = 5,
                     kBegin = 6, kEnd = 7, kSkip = 8;
}
// PageList and DivList share their layout.
namespace page_col {
inline constexpr int kText = 0, kSmil = 1, kFragment = 2, kHeadingId = 3;
}
namespace bookmark_col {
inline constexpr int kTitle = 0, kTime = 1, kHeadingId = 2, kEventId = 3;
}
namespace hit_col {
inline constexpr int kHeadingId = 0, kTerm = 1, kEventId = 2, kFragment = 3;
}
