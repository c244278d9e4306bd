// Bookmark commands: set a bookmark at the phrase being heard, walk to the
// next and previous one, pick one in the panel's list, delete the current
// one. The bookmarks are the rows of BookmarkList, in the order they were
// set; the panel's list shows their heading texts, entry for entry, and its
// current entry is CurrentBookmark. The walk and the menu states are
// player/book/list_walk's.
#include <wx/bmpbuttn.h>
#include <wx/menu.h>

#include <cstdio>
#include <cstdlib>

#include "player/app/control_ids.h"
#include "player/app/main_window.h"
#include "player/book/list_walk.h"

namespace {

WalkStates ReadStates(wxMenuBar* menu) {
  WalkStates states;
  states.next = menu->IsEnabled(kCmdNextBookmark);
  states.previous = menu->IsEnabled(kCmdPreviousBookmark);
  states.del = menu->IsEnabled(kCmdDeleteBookmark);
  return states;
}

void WriteStates(wxMenuBar* menu, const WalkStates& states) {
  menu->Enable(kCmdNextBookmark, states.next);
  menu->Enable(kCmdPreviousBookmark, states.previous);
  menu->Enable(kCmdDeleteBookmark, states.del);
}

}  // namespace

void CFennick2Dlg::BindBookmarkEvents() {
  BookmarkList.SetRowChangedHandler([this](const RowChange& change) { JumpToBookmark(change); });
  SearchHitList.SetRowChangedHandler([this](const RowChange& change) { JumpToSearchHit(change); });
}

std::vector<std::string> CFennick2Dlg::BookmarkEntries() const {
  std::vector<std::string> entries;
  for (int row = 0; row < BookmarkList.GetItemCount(); ++row)
    entries.push_back(BookmarkList.GetItemText(row, bookmark_col::kTitle));
  return entries;
}

void CFennick2Dlg::SetBookmark() {
  // 1.
  if (!BookOpen) return;
  // 2. The time inside the phrase being heard; after a Stop or the end of
  //    the media, which leave the player outside it, the phrase's begin.
  char time[64];
  std::snprintf(time, sizeof time, "%f", ReadingTime());
  // 3. and 4.
  const std::string row = std::to_string(ParList.GetSelectionMark());
  const int heading = HeadingList.GetSelectionMark();
  const std::string title = HeadingList.GetItemText(heading, heading_col::kTitle);
  const std::string headingId = HeadingList.GetItemText(heading, heading_col::kTreeId);
  // 5. At the end of both lists.
  const int added = BookmarkList.AppendRow({title, time, headingId, row});
  (void)added;
  BookmarkPanelChanged();
  // 6.
  WalkStates states = ReadStates(GetMenuBar());
  WalkAdded(states);
  WriteStates(GetMenuBar(), states);
  // Kept at once: a crash must not lose it.
  SaveBookmarks();
}

void CFennick2Dlg::JumpToBookmark(const RowChange& change) {
  // 1.
  if (!BookOpen || change.newState != kRowSelected) return;
  // 2.
  const std::string headingId = BookmarkList.GetItemText(change.row, bookmark_col::kHeadingId);
  const double position = std::atof(BookmarkList.GetItemText(change.row, bookmark_col::kTime).c_str());
  const int row = std::atoi(BookmarkList.GetItemText(change.row, bookmark_col::kEventId).c_str());
  // 3.
  SelectHeadingById(std::atoi(headingId.c_str()));
  // 4. A phrase the book does not have: the heading's first phrase, which
  // its selection has started, as a stored position does.
  if (row < 0 || row >= ParList.GetItemCount()) return;
  SelectParRow(row);
  // 5. From the bookmark's time, which an older version may have kept
  //    outside the phrase (0 s after a Stop, none at the media's end).
  if (MediaPlayer.get_playState() != COcx1_player::kMediaEnded)
    if (auto* controls = MediaPlayer.get_controls()) controls->put_currentPosition(TimeForRow(row, position));
}

void CFennick2Dlg::SelectBookmarkFromPanel() {
  // 1.
  const int count = BookmarkList.GetItemCount();
  if (!BookOpen || count == 0) return;
  // 2.
  WalkStates states = ReadStates(GetMenuBar());
  WalkPicked(count, states);
  WriteStates(GetMenuBar(), states);
  // 3. A row selected anew jumps; the row already selected does not.
  const int c = CurrentBookmark;
  if (c < 0 || c >= count) return;
  BookmarkList.SetSelectionMark(c);
  BookmarkList.SetItemState(c, kRowSelected, kRowSelected);
}

void CFennick2Dlg::PickBookmark(int entry) {
  CurrentBookmark = entry;
  SelectBookmarkFromPanel();
}

void CFennick2Dlg::NextBookmark() {
  WalkStates states = ReadStates(GetMenuBar());
  const WalkStep step = WalkNext(CurrentBookmark, BookmarkList.GetItemCount(), states);
  WriteStates(GetMenuBar(), states);
  if (!step.moved) return;  // at the last: it stays, nothing jumps
  CurrentBookmark = step.entry;
  BookmarkPanelChanged();
  SelectBookmarkFromPanel();
}

void CFennick2Dlg::PreviousBookmark() {
  WalkStates states = ReadStates(GetMenuBar());
  const WalkStep step = WalkPrevious(CurrentBookmark, BookmarkList.GetItemCount(), states);
  WriteStates(GetMenuBar(), states);
  if (!step.moved) return;  // at the first, or none current
  CurrentBookmark = step.entry;
  BookmarkPanelChanged();
  SelectBookmarkFromPanel();
}

void CFennick2Dlg::DeleteBookmark() {
  // 1. The current bookmark; with none current there is nothing to delete.
  const int c = CurrentBookmark;
  const int count = BookmarkList.GetItemCount();
  if (c < 0 || c >= count) return;
  std::vector<std::vector<std::string>> kept;
  for (int row = 0; row < count; ++row) {
    if (row == c) continue;
    kept.push_back({BookmarkList.GetItemText(row, bookmark_col::kTitle),
                    BookmarkList.GetItemText(row, bookmark_col::kTime),
                    BookmarkList.GetItemText(row, bookmark_col::kHeadingId),
                    BookmarkList.GetItemText(row, bookmark_col::kEventId)});
  }
  BookmarkList.DeleteAllItems();
  for (const auto& cells : kept) BookmarkList.AppendRow({cells[0], cells[1], cells[2], cells[3]});
  CurrentBookmark = -1;
  BookmarkPanelChanged();
  // 2. to 5.
  WalkStates states = ReadStates(GetMenuBar());
  WalkDeleted(static_cast<int>(kept.size()), states);
  WriteStates(GetMenuBar(), states);
  // Gone at once: a crash must not bring it back.
  SaveBookmarks();
}

void CFennick2Dlg::ShowBookmarkPanel() {
  // 1. and 2.
  PausePlaybackForPanel();
  FocusBeforePanel = wxWindow::FindFocus();
  // 3. Only with bookmarks; else playback stays paused.
  if (BookmarkList.GetItemCount() > 0) ShowListPanel(kIdButtonBookmarks, 4);
}
