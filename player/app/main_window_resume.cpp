// The reading state of the open book between runs: where the reader stopped
// (the position file) and the bookmarks (the bookmark file), each kept per
// book by its six metadata strings.
#include <wx/bmpbuttn.h>
#include <wx/dataview.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/text_view.h"
#include "player/app/control_ids.h"
#include "player/app/global_settings.h"
#include "player/app/heading_tree_ctrl.h"
#include "player/app/main_window.h"
#include "player/book/bookmark_file.h"
#include "player/book/position_file.h"

namespace {

// While a book plays its position is written this often, besides at every
// change of heading: a crash or a power cut loses no more listening.
constexpr std::chrono::seconds kPlaceKeptEvery{30};

bool NamesTheNcc(const std::string& document) {
  return document.find("ncc.html") != std::string::npos || document.find("NCC.HTML") != std::string::npos;
}

}  // namespace

// ---------------------------------------------------------------------------
// The position file.

bool CFennick2Dlg::SavePosition() {
  // 1. The player stops where the reader will come back to: inside the
  //    phrase at the mark, also after a Stop, which went back to 0 s.
  if (COcx1_player::IWMPControls* controls = MediaPlayer.get_controls()) controls->pause();
  return KeepPosition();
}

bool CFennick2Dlg::KeepPosition() {
  // 2-7. A save that fails keeps what the file held for every book.
  int error = 0;
  SavePositionRecord(BookInfo, PlaybackRecord(ParList, ParList.GetSelectionMark(), ReadingTime()), &error);
  m_nextPlaceKept = std::chrono::steady_clock::now() + kPlaceKeptEvery;
  return NoteSave(StoredItem::kPlace, PositionFilePath(), error);
}

void CFennick2Dlg::KeepPositionWhilePlaying() {
  if (BookOpen && std::chrono::steady_clock::now() >= m_nextPlaceKept) KeepPosition();
}

void CFennick2Dlg::RestorePosition() {
  // 1.
  KillPlaybackTimers();
  // 2, 3.
  PositionRecord record;
  const PositionLookup found = LoadPositionRecord(BookInfo, record);
  if (ParList.GetItemCount() == 0) {
    // A book without a phrase (no heading read, or no SMIL file found)
    // opens empty: there is no place to resume, and no page to show.
    StartPageShown = false;
    ShowBookPage("");
  } else if (found == PositionLookup::kFound) {
    // 4.
    const double position = record.Seconds();
    SelectHeadingById(record.HeadingIndex());
    int row = record.Row();
    // A row the book does not have (it was closed before a phrase was
    // marked) resumes at the phrase the heading started with.
    if (row < 0 || row >= ParList.GetItemCount()) row = std::max(ParList.GetSelectionMark(), 0);
    ParList.SetSelectionMark(row);
    const std::string document = ParList.GetItemText(row, par_col::kDocument);
    if (!NamesTheNcc(document)) GetMenuBar()->Enable(kCmdSearchText, true);
    StartPageShown = false;
    ShowBookPage(document);
    ParList.SetItemState(row, kRowSelected, kRowSelected);
    if (COcx1_player::IWMPControls* controls = MediaPlayer.get_controls()) {
      if (!PageScriptsBusy) {
        PageScriptsBusy = true;
        HighlightCurrentPhrase(ParList.GetItemText(row, par_col::kFragment));
        PageScriptsBusy = false;
      }
      // A time from outside the phrase (kept by an older version after a
      // Stop) would play the file from elsewhere under its mark.
      controls->put_currentPosition(TimeForRow(row, position));
      if (AutoPlay) controls->play();
    }
  } else if (found == PositionLookup::kNoRecord) {
    // 5. A book never closed before: its first phrase, shown but not sought.
    SelectHeadingById(0);
    ParList.SetSelectionMark(0);
    StartPageShown = false;
    ShowBookPage(ParList.GetItemText(0, par_col::kDocument));
    ParList.SetItemState(0, kRowSelected, kRowSelected);
  }
  // Just restored, the place needs no writing yet: it is written after
  // half a minute of playing, or at the next change of heading.
  m_nextPlaceKept = std::chrono::steady_clock::now() + kPlaceKeptEvery;
  // 6.
  FocusStartControl();
}

void CFennick2Dlg::FocusStartControl() {
  wxWindow* target = nullptr;
  // 1 the current-text field, 2 the first button, 3 the docked tree, else the text view.
  switch (GlobalSettings.StartFocus) {
    case 1:
      target = CurrentTextField;
      break;
    case 2:
      target = Button(kIdButtonOpenBook);
      break;
    case 3:
      target = DockedTree;
      break;
    default:
      target = TextViewWindow();
      break;
  }
  if (target) target->SetFocus();
}

// ---------------------------------------------------------------------------
// The bookmark file.

void CFennick2Dlg::LoadBookmarks() {
  CurrentBookmark = -1;
  for (const BookmarkRecord& record : LoadBookmarkRecords(BookInfo)) {
    const int row = BookmarkList.AppendRow(record.headingText);
    BookmarkList.SetItemText(row, bookmark_col::kTime, record.time);
    BookmarkList.SetItemText(row, bookmark_col::kHeadingId, record.headingId);
    BookmarkList.SetItemText(row, bookmark_col::kEventId, record.eventId);
  }
  if (BookmarkList.GetItemCount() > 0) GetMenuBar()->Enable(kCmdNextBookmark, true);
}

bool CFennick2Dlg::SaveBookmarks() {
  std::vector<BookmarkRecord> bookmarks;
  for (int row = 0; row < BookmarkList.GetItemCount(); ++row) {
    bookmarks.push_back(BookmarkRecord{BookmarkList.GetItemText(row, bookmark_col::kTitle),
                                       BookmarkList.GetItemText(row, bookmark_col::kTime),
                                       BookmarkList.GetItemText(row, bookmark_col::kHeadingId),
                                       BookmarkList.GetItemText(row, bookmark_col::kEventId)});
  }
  // A save that fails keeps what the file held for every book.
  int error = 0;
  SaveBookmarkRecords(BookInfo, bookmarks, &error);
  return NoteSave(StoredItem::kBookmarks, BookmarkFilePath(), error);
}
