// Search: in the heading texts, in the phrases of the current heading's page
// and in the phrases of the whole book. The hits are the rows of
// SearchHitList, in the order found; the panel's search list shows them entry
// for entry, its current entry is CurrentSearchHit. The search in the
// phrases' texts is player/book/phrase_search's, the walk list_walk's.
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include <cstdlib>

#include "platform/prompts.h"
#include "player/app/busy_notice.h"
#include "player/app/control_ids.h"
#include "player/app/main_window.h"
#include "player/app/popup_panel.h"
#include "player/app/search_term_dialog.h"
#include "player/app/ui_texts.h"
#include "player/book/list_walk.h"
#include "player/book/phrase_search.h"
#include "player/book/search_term.h"

namespace {

WalkStates ReadStates(wxMenuBar* menu) {
  WalkStates states;
  states.next = menu->IsEnabled(kCmdNextSearchHit);
  states.previous = menu->IsEnabled(kCmdPreviousSearchHit);
  return states;
}

void WriteStates(wxMenuBar* menu, const WalkStates& states) {
  menu->Enable(kCmdNextSearchHit, states.next);
  menu->Enable(kCmdPreviousSearchHit, states.previous);
}

// The count message: "%i Treffer." / "The search result is %i .".
std::string CountMessage(int count) {
  std::string text = UiTexts[35];
  const size_t at = text.find("%i");
  if (at != std::string::npos) return text.replace(at, 2, std::to_string(count));
  return text + " " + std::to_string(count) + " .";
}

}  // namespace

std::vector<std::string> CFennick2Dlg::SearchHitEntries() const {
  // Each hit is shown by its heading's text as the heading list holds it
  // (an in-text hit's heading is the current one, whose text the tree shows).
  std::vector<std::string> entries;
  for (int row = 0; row < SearchHitList.GetItemCount(); ++row) {
    const int heading = std::atoi(SearchHitList.GetItemText(row, hit_col::kHeadingId).c_str());
    entries.push_back(HeadingList.GetItemText(heading, heading_col::kTitle));
  }
  return entries;
}

void CFennick2Dlg::RunSearch(SearchKind kind) {
  // 1. and 9. Paused while the reader types and reads the count.
  DialogInterruption interruption(Interruptible(), AutoPlay);
  // 2.
  CA_Suche dialog(this);
  if (dialog.Run() != wxID_OK) return;
  // 3.
  SearchHitList.DeleteAllItems();
  CurrentSearchHit = -1;
  SearchPanelChanged();
  wxMenuBar* menu = GetMenuBar();
  menu->Enable(kCmdNextSearchHit, false);
  menu->Enable(kCmdPreviousSearchHit, false);
  // 4. Counted as folded: a term of blanks would match every heading.
  if (!IsSearchableTerm(dialog.Term)) return;
  // 5. and 6.
  const std::string term = FoldForSearch(dialog.Term);
  int count = 0;
  if (kind == SearchKind::kHeadings) {
    for (int row = 0; row < HeadingList.GetItemCount(); ++row) {
      if (FoldForSearch(HeadingList.GetItemText(row, heading_col::kTitle)).find(term) == std::string::npos)
        continue;
      SearchHitList.AppendRow(HeadingList.GetItemText(row, heading_col::kTreeId));
      ++count;
    }
  } else {
    BusyNotice notice(UiTexts[12]);
    PhraseSearchScope scope;
    if (kind == SearchKind::kText) {
      const int mark = ParList.GetSelectionMark();
      scope.headingId = std::atoi(ParList.GetItemText(mark, par_col::kTreeId).c_str());
      scope.document = ParList.GetItemText(mark, par_col::kDocument);
    }
    const PhraseSearchResult result = SearchPhrases(ParList, BookFolder, term, scope);
    for (const PhraseHit& hit : result.hits) {
      SearchHitList.AppendRow({ParList.GetItemText(hit.row, par_col::kTreeId), term, std::to_string(hit.row),
                               ParList.GetItemText(hit.row, par_col::kFragment)});
    }
    count = result.occurrences;
  }
  SearchPanelChanged();
  // 7.
  prompts::ShowMessage(this, CountMessage(count), UiTexts[202], wxOK | wxICON_INFORMATION);
  // 8.
  if (SearchHitList.GetItemCount() == 0) return;
  menu->Enable(kCmdNextSearchHit, true);
  // A change of heading ends the hits of a search in the text, which lie in
  // the heading left; the hits of a heading search are headings to go to,
  // and stay until the next search.
  if (kind == SearchKind::kHeadings) {
    InTextSearchActive = false;
    return;
  }
  SearchTerm = term;
  HighlightSearchTerm(SearchTerm);
  InTextSearchActive = kind == SearchKind::kText;
}

void CFennick2Dlg::SearchInHeadings() { RunSearch(SearchKind::kHeadings); }
void CFennick2Dlg::SearchInText() { RunSearch(SearchKind::kText); }
void CFennick2Dlg::SearchInBook() { RunSearch(SearchKind::kBook); }

void CFennick2Dlg::SelectSearchHitFromPanel() {
  if (!BookOpen) return;
  const int i = CurrentSearchHit;
  if (i < 0 || i >= SearchHitList.GetItemCount()) return;
  SearchHitList.SetSelectionMark(i);
  SearchHitList.SetItemState(i, kRowSelected, kRowSelected);
}

void CFennick2Dlg::PickSearchHit(int entry) {
  CurrentSearchHit = entry;
  SelectSearchHitFromPanel();
}

void CFennick2Dlg::NextSearchHit() {
  WalkStates states = ReadStates(GetMenuBar());
  const WalkStep step = WalkNext(CurrentSearchHit, SearchHitList.GetItemCount(), states);
  WriteStates(GetMenuBar(), states);
  if (!step.moved) return;  // at the last hit: it stays
  CurrentSearchHit = step.entry;
  SearchPanelChanged();
  SelectSearchHitFromPanel();
}

void CFennick2Dlg::PreviousSearchHit() {
  WalkStates states = ReadStates(GetMenuBar());
  const WalkStep step = WalkPrevious(CurrentSearchHit, SearchHitList.GetItemCount(), states);
  WriteStates(GetMenuBar(), states);
  if (!step.moved) return;
  CurrentSearchHit = step.entry;
  SearchPanelChanged();
  SelectSearchHitFromPanel();
}

void CFennick2Dlg::JumpToSearchHit(const RowChange& change) {
  if (!BookOpen || change.newState != kRowSelected) return;
  // 1.
  const std::string event = SearchHitList.GetItemText(SearchHitList.GetSelectionMark(), hit_col::kEventId);
  const int heading = std::atoi(SearchHitList.GetItemText(change.row, hit_col::kHeadingId).c_str());
  // 2. A heading hit: the heading starts at its first phrase.
  if (event.empty()) {
    SelectHeadingById(heading);
    return;
  }
  // 3. A phrase, from its clip's begin; after a book search its heading first.
  const int row = std::atoi(event.c_str());
  ForceSeek = true;
  if (!InTextSearchActive) SelectHeadingById(heading);
  if (row >= 0 && row < ParList.GetItemCount()) SelectParRow(row);
}

void CFennick2Dlg::ShowSearchTermsPanel() {
  PausePlaybackForPanel();
  FocusBeforePanel = wxWindow::FindFocus();
  if (SearchHitList.GetItemCount() > 0) ShowListPanel(kIdButtonSearches, 5);
}

void CFennick2Dlg::ShowListPanel(int buttonId, int code) {
  if (!Panel) return;
  if (code == kPanelBookmarks) BookmarkPanelChanged();
  if (code == kPanelSearchTerms) SearchPanelChanged();
  wxWindow* button = FindWindow(buttonId);
  const wxPoint at = button ? button->GetScreenPosition() : GetScreenPosition();
  Panel->ShowPanel(code, at.x, at.y);
}

// The panel's lists follow the tables entry for entry; a move in them is
// the reader's pick.
void CFennick2Dlg::BookmarkPanelChanged() {
  if (!Panel) return;
  Panel->OnBookmarkChosen = [this](int entry) { PickBookmark(entry); };
  Panel->SetEntries(kPanelBookmarks, BookmarkEntries());
  Panel->SelectEntry(kPanelBookmarks, CurrentBookmark);
  if (wxWindow* list = Panel->BookmarkList()) list->Enable(BookmarkList.GetItemCount() > 0);
}

void CFennick2Dlg::SearchPanelChanged() {
  if (!Panel) return;
  Panel->OnSearchHitChosen = [this](int entry) { PickSearchHit(entry); };
  Panel->SetEntries(kPanelSearchTerms, SearchHitEntries());
  Panel->SelectEntry(kPanelSearchTerms, CurrentSearchHit);
  if (wxWindow* list = Panel->SearchList()) list->Enable(SearchHitList.GetItemCount() > 0);
}
