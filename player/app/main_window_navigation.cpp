// Moving by the book's printed pages and by its groups: a PageList or
// DivList row is selected, and the table's row-changed notification selects
// the row's heading and then the phrase it names, which the playback loop
// starts.
#include <wx/menu.h>

#include <cstdlib>
#include <string>

#include "platform/prompts.h"
#include "player/app/control_ids.h"
#include "player/app/main_window.h"
#include "player/app/page_number_dialog.h"
#include "player/app/ui_texts.h"

namespace {

// Selects a row with the selected state alone, so that its notification
// comes even when it was selected and focused, or selected, before.
void SelectRowAlone(BookTable& table, int row) {
  table.SetSelectionMark(row);
  table.SetItemState(row, 0, kRowStateMask);
  table.SetItemState(row, kRowSelected, kRowStateMask);
}

}  // namespace

void CFennick2Dlg::BindNavigationEvents() {
  PageList.SetRowChangedHandler([this](const RowChange& change) { JumpToPage(change); });
  DivList.SetRowChangedHandler([this](const RowChange& change) { JumpToGroup(change); });
}

// ---------------------------------------------------------------------------
// The jumps.

void CFennick2Dlg::JumpToPage(const RowChange& change) {
  if (!BookOpen || change.newState != kRowSelected) return;
  JumpToRowPhrase(PageList, true);
}

void CFennick2Dlg::JumpToGroup(const RowChange& change) {
  if (!BookOpen || change.newState != kRowSelected) return;
  JumpToRowPhrase(DivList, false);
}

void CFennick2Dlg::JumpToRowPhrase(BookTable& table, bool parIdMatches) {
  const int row = table.GetSelectionMark();
  const std::string fragment = table.GetItemText(row, page_col::kFragment);
  // 1. The row's heading; another heading starts at its first phrase (the
  //    force-seek flag is kept for the row's own phrase, see SelectHeadingById).
  SelectHeadingById(std::atoi(table.GetItemText(row, page_col::kHeadingId).c_str()));
  // 2. The first phrase the row names. 3. None: the heading's start stays.
  const int rows = ParList.GetItemCount();
  for (int par = 0; par < rows; ++par) {
    if (ParList.GetItemText(par, par_col::kTextId) != fragment &&
        !(parIdMatches && ParList.GetItemText(par, par_col::kParId) == fragment))
      continue;
    SelectRowAlone(ParList, par);
    return;
  }
}

// ---------------------------------------------------------------------------
// Pages.

void CFennick2Dlg::NextPage() {
  // 1.
  const int mark = PageList.GetSelectionMark();
  COcx1_player::IWMPControls* controls = MediaPlayer.get_controls();
  if (controls) controls->pause();
  // 2.
  ForceSeek = true;
  // 3. At the last page the selection stays.
  if (mark < PageList.GetItemCount() - 1) SelectRowAlone(PageList, mark + 1);
  // 4. After the reader's Stop the phrase plays again, not the file from 0 s.
  PlayOn();
  // 5.
  UpdatePageMenu();
}

void CFennick2Dlg::PreviousPage() {
  const int mark = PageList.GetSelectionMark();
  COcx1_player::IWMPControls* controls = MediaPlayer.get_controls();
  if (controls) controls->pause();
  ForceSeek = true;
  // At the first page the selection stays.
  if (mark > 0) SelectRowAlone(PageList, mark - 1);
  PlayOn();
  UpdatePageMenu();
}

void CFennick2Dlg::UpdatePageMenu() {
  wxMenuBar* menu = GetMenuBar();
  if (!menu) return;
  const int mark = PageList.GetSelectionMark();
  const int last = PageList.GetItemCount() - 1;
  if (mark != 0) menu->Enable(kCmdPreviousPage, true);
  if (mark == 0) menu->Enable(kCmdPreviousPage, false);
  if (mark == last) menu->Enable(kCmdNextPage, false);
  if (mark != last) menu->Enable(kCmdNextPage, true);
  menu->Refresh();
}

void CFennick2Dlg::GoToPage() {
  // 1. Paused whatever the state; a cancelled dialog leaves it paused.
  if (COcx1_player::IWMPControls* controls = MediaPlayer.get_controls()) controls->pause();
  // 2.
  CA_Seitenzahl dialog(this);
  if (dialog.Run() != wxID_OK) return;
  // 3.
  GoToPageText(dialog.PageText);
}

bool CFennick2Dlg::GoToPageText(const std::string& pageText) {
  // 3.1
  ForceSeek = true;
  // 3.2 Exactly as the NCC writes it: letter case and blanks count.
  const int pages = PageList.GetItemCount();
  for (int row = 0; row < pages; ++row) {
    if (PageList.GetItemText(row, page_col::kText) != pageText) continue;
    SelectRowAlone(PageList, row);
    // The page plays, as after the other page commands: a page within the
    // file already loaded is only sought to, and the player would stay
    // paused there.
    PlayOn();
    return true;
  }
  // 3.3
  prompts::ShowMessage(this, UiTexts[36], UiTexts[37], wxOK | wxICON_EXCLAMATION);
  PlayOn();
  return false;
}

// ---------------------------------------------------------------------------
// Groups: as the pages, on DivList.

void CFennick2Dlg::NextGroup() { StepGroup(+1); }
void CFennick2Dlg::PreviousGroup() { StepGroup(-1); }

void CFennick2Dlg::StepGroup(int step) {
  const int mark = DivList.GetSelectionMark();
  COcx1_player::IWMPControls* controls = MediaPlayer.get_controls();
  if (controls) controls->pause();
  ForceSeek = true;
  // Before the first group has been chosen, the next one is the first.
  const int next = step > 0 ? mark + 1 : mark - 1;
  if (next >= 0 && next < DivList.GetItemCount()) SelectRowAlone(DivList, next);
  PlayOn();
}

void CFennick2Dlg::SelectGroupFromPanel(int entry) {
  if (!BookOpen || entry < 0 || entry >= DivList.GetItemCount()) return;
  // 1.
  if (!NavigationFocus) OnFocusTextView();
  // 2. The chosen group becomes the current one and starts at its phrase,
  //    sought to even when its clip continues the one before.
  ForceSeek = true;
  SelectRowAlone(DivList, entry);
}
