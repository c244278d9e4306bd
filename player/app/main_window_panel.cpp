// The main window's openers of the popup panel: the heading, group, volume
// and speed panels, and the two buttons that step through the heading tree.
// Each opener pauses by the panel form of the interruption
// rule; the panel's closing resumes.
#include <wx/bmpbuttn.h>
#include <wx/dataview.h>
#include <wx/listbox.h>

#include <algorithm>

#include "player/app/control_ids.h"
#include "player/app/main_window.h"
#include "player/app/popup_panel.h"
#include "player/app/toc_tree_view.h"

void CFennick2Dlg::OpenPanelAtButton(int code, int buttonId) {
  const wxBitmapButton* button = Button(buttonId);
  if (!Panel || !button) return;
  const wxPoint at = button->GetScreenPosition();
  Panel->ShowPanel(code, at.x, at.y);
}

void CFennick2Dlg::ShowHeadingPanel() {
  if (!Panel || !toc::FirstItem(TocTree).IsOk()) return;
  if (TreeShownSetting()) {
    DockedTree->SetFocus();
    return;
  }
  PausePlaybackForPanel();
  FocusBeforePanel = wxWindow::FindFocus();
  OpenPanelAtButton(kPanelHeadings, kIdButtonHeadings);
}

void CFennick2Dlg::ShowGroupPanel() {
  if (!Panel) return;
  PausePlaybackForPanel();
  FocusBeforePanel = wxWindow::FindFocus();
  // The list holds the book's groups, the current one selected.
  std::vector<std::string> groups;
  groups.reserve(DivList.GetItemCount());
  for (int row = 0; row < DivList.GetItemCount(); ++row)
    groups.push_back(DivList.GetItemText(row, page_col::kText));
  Panel->SetEntries(kPanelGroups, groups);
  // Without groups the player stays paused and nothing opens.
  if (groups.empty()) return;
  Panel->GroupList()->Enable(true);  // disabled while no book was open
  // Before a group has been chosen the first is selected: a list without a
  // selection would select its first entry when it takes the focus, and
  // that would start the group before the reader picked one.
  Panel->SelectEntry(kPanelGroups, std::max(0, DivList.GetSelectionMark()));
  OpenPanelAtButton(kPanelGroups, kIdButtonGroups);
}

void CFennick2Dlg::ShowVolumePanel() {
  if (!Panel) return;
  PausePlaybackForPanel();
  FocusBeforePanel = wxWindow::FindFocus();
  OpenPanelAtButton(kPanelVolume, kIdButtonVolume);
}

void CFennick2Dlg::ShowSpeedPanel() {
  if (!Panel) return;
  PausePlaybackForPanel();
  FocusBeforePanel = wxWindow::FindFocus();
  OpenPanelAtButton(kPanelSpeed, kIdButtonSpeed);
}

// With the tree docked the panel's tree is empty; the buttons then walk
// the docked tree, and the selection starts the heading with its sounds as
// the tree's own arrow keys do.
void CFennick2Dlg::SelectPreviousHeadingButton() {
  if (TocTree == DockedTree)
    SelectTocItem(toc::PreviousHeading(DockedTree, DockedTree->GetSelection()));
  else if (Panel)
    Panel->SelectPreviousHeading();
}

void CFennick2Dlg::SelectNextHeadingButton() {
  if (TocTree == DockedTree)
    SelectTocItem(toc::NextHeading(DockedTree, DockedTree->GetSelection()));
  else if (Panel)
    Panel->SelectNextHeading();
}
