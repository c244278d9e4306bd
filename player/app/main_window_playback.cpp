// The playback loop: a selected ParList row becomes the sound of its phrase,
// its page in PageList and its text in the text view; timer 2 moves the
// reading position on when a clip has been heard, timer 1 marks the phrase.
#include <wx/dataview.h>
#include <wx/menu.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/mci_commands.h"
#include "platform/text_view.h"
#include "platform/trace.h"
#include "platform/ui_sound.h"
#include "player/app/control_ids.h"
#include "player/app/global_settings.h"
#include "player/app/main_window.h"
#include "player/app/popup_panel.h"
#include "player/app/toc_tree_view.h"
#include "player/app/ui_texts.h"
#include "player/book/book_file_lookup.h"

namespace {

// What PlayParRow remembers for the whole run: it outlives books and the
// emptying of the player's address.
std::string LastDocument;   // "Dokument" of the last row the text view was sent to
std::string LastAudioFile;  // "Audio" of the last row whose file was loaded
std::string LastClipEnd;    // "PhrEnd" of the last row started with audio

constexpr int kTimerHighlight = 1;  // one-shot, marks the phrase
constexpr int kTimerWatch = 2;      // periodic while a clip plays
constexpr int kTimerCompletes = 3;  // one-shot, pages that completed during a marking
constexpr int kHighlightDelayMs = 50;
constexpr int kWatchPeriodMs = 100;

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A clip time as the book writes it; one that is not a number counts as 0.
double Seconds(const std::string& text) { return std::atof(text.c_str()); }

}  // namespace

// ---------------------------------------------------------------------------
// Wiring: the notifications and timers that drive the loop.

void CFennick2Dlg::BindPlaybackEvents() {
  ParList.SetRowChangedHandler([this](const RowChange& change) { PlayParRow(change); });
  HeadingList.SetRowChangedHandler([this](const RowChange& change) { OnHeadingRowChanged(change); });
  m_highlightTimer.SetOwner(this, kTimerHighlight);
  m_watchTimer.SetOwner(this, kTimerWatch);
  m_completesTimer.SetOwner(this, kTimerCompletes);
  Bind(wxEVT_TIMER, [this](wxTimerEvent& event) { OnTimer(event.GetId()); });
  DockedTree->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, [this](wxDataViewEvent&) { OnDockedTreeSelChanged(); });
  // A page that completes marks what was asked for while it loaded; that
  // marking takes its turn with timer 1's (see OnTextViewComplete).
  if (TextView) {
    m_textViewComplete = TextView->OnDocumentComplete;
    TextView->OnDocumentComplete = [this](const std::string& address) { OnTextViewComplete(address); };
  }
}

void CFennick2Dlg::OnTextViewComplete(const std::string& address) {
  // Marking runs scripts in the page, during which events go on. Each marking
  // removes the mark the one before it made, so two must never overlap: a
  // page that completes during a marking is handled once that one is done.
  // It waits on a timer, not as a posted call: a call that posts itself
  // again while the marking waits would keep the toolkit's pending-event
  // loop from ever ending, and the marking with it.
  if (PageScriptsBusy) {
    m_completesWaiting.push_back(address);
    if (!m_completesTimer.IsRunning()) m_completesTimer.Start(kHighlightDelayMs, wxTIMER_ONE_SHOT);
    return;
  }
  PageScriptsBusy = true;
  if (m_textViewComplete) m_textViewComplete(address);
  PageScriptsBusy = false;
}

void CFennick2Dlg::OnCompletesWaitingTimer() {
  std::vector<std::string> waiting;
  waiting.swap(m_completesWaiting);
  for (const std::string& address : waiting) OnTextViewComplete(address);
}

void CFennick2Dlg::KillPlaybackTimers() {
  m_highlightTimer.Stop();
  m_watchTimer.Stop();
}

// ---------------------------------------------------------------------------
// The heart of playback.

void CFennick2Dlg::PlayParRow(const RowChange& change) {
  // 1. Only a row that has become selected (and no more) while a book is open.
  if (!BookOpen || change.newState != kRowSelected) return;

  // 2. The row at the selection mark, whatever row the notification names.
  const int row = ParList.GetSelectionMark();
  const std::string treeId = ParList.GetItemText(row, par_col::kTreeId);
  const std::string parId = ParList.GetItemText(row, par_col::kParId);
  const wxDataViewItem heading = TocTree->GetSelection();
  const std::string document = ParList.GetItemText(row, par_col::kDocument);
  CurrentFragment = ParList.GetItemText(row, par_col::kFragment);
  const std::string textId = ParList.GetItemText(row, par_col::kTextId);
  const std::string audio = ParList.GetItemText(row, par_col::kAudio);
  const std::string clipBeginText = ParList.GetItemText(row, par_col::kBegin);
  const double clipBegin = Seconds(clipBeginText);
  const std::string clipEndText = ParList.GetItemText(row, par_col::kEnd);
  const std::string skip = ParList.GetItemText(row, par_col::kSkip);
  if (TraceOn())
    Trace("row " + std::to_string(row) + " of heading " + treeId + " (tree at " +
          std::to_string(toc::HeadingIndex(TocTree, heading)) + "): " + audio + " from " + clipBeginText +
          (CExplorer1_textview::ScriptRunning() ? ", inside a script's wait" : ""));

  // 3. Keep the page list in step.
  ShowPageOfPhrase(textId, parId);

  // 4. Classes the reader skips: neither shown nor played.
  if ((Contains(skip, "sidebar") && SkipSidebars) || (Contains(skip, "prodnote") && SkipProdnotes) ||
      (Contains(skip, "footnote") && SkipFootnotes) || (Contains(skip, "pagenumber") && SkipPageNumbers)) {
    NextPhrase();
    return;
  }

  // 5. A phrase after which another volume follows: offer the change, and stop
  //    at the end of this heading.
  wxMenuBar* menu = GetMenuBar();
  if (Contains(skip, "change")) {
    if (wxMenuItem* item = menu->FindItem(kCmdAutoPlay); item && item->IsChecked() && item->IsEnabled())
      AutoPlay = false;
    menu->Enable(kCmdChangeVolume, true);
  } else {
    menu->Enable(kCmdChangeVolume, false);
  }

  // 6. Only a row of the selected heading plays; with nothing selected in
  //    the tree, of the heading that played last.
  const int current = heading.IsOk() ? toc::HeadingIndex(TocTree, heading) : m_playingHeading;
  if (current != std::atoi(treeId.c_str())) return;

  // 7. The phrase's text document.
  if (document != LastDocument) {
    StartPageShown = false;
    ShowBookPage(document);
    LastDocument = document;
  }

  // 8. The mark follows a moment later, once the page can take it.
  m_highlightTimer.Start(kHighlightDelayMs, wxTIMER_ONE_SHOT);

  // 9. A phrase without audio is shown only; the next one follows at once when
  //    it has audio, else only with automatic playback.
  if (audio.empty()) {
    if (!ParList.GetItemText(row + 1, par_col::kAudio).empty() || AutoPlay) NextPhrase();
    return;
  }

  // 10.
  m_watchTimer.Stop();
  ClipEnd = Seconds(clipEndText);

  COcx1_player::IWMPControls* controls = MediaPlayer.get_controls();
  // 11. Load the phrase's file when it is another one, or when the player no
  //     longer holds one: a change of heading or of book empties its address,
  //     and the heading may continue the file last loaded.
  if (audio != LastAudioFile || MediaPlayer.get_URL().empty()) {
    LoadBookAudio(audio);
    LastAudioFile = audio;
    if (clipBegin != 0) {
      ApplyRateAndVolume();
      if (controls) {
        controls->put_currentPosition(clipBegin);
        controls->play();
      }
    }
  }

  // 12. A clip that does not continue the one before, or a jump, seeks. A
  //     clip that continues it plays on through the boundary without a gap.
  if (clipBeginText != LastClipEnd || ForceSeek) {
    ForceSeek = false;
    if (controls) controls->put_currentPosition(clipBegin);
    ApplyRateAndVolume();
  }

  // 13.
  LastClipEnd = clipEndText;

  // 14.
  if (clipBegin == 0 && controls) controls->play();

  // 15.
  m_watchTimer.Start(kWatchPeriodMs);
}

void CFennick2Dlg::ApplyRateAndVolume() {
  COcx1_player::IWMPSettings* settings = MediaPlayer.get_settings();
  if (!settings) return;
  // No stored rate yet (a first run): normal speed.
  settings->put_rate(PlaybackRate > 0.0 ? PlaybackRate : 1.0);
  settings->put_volume(PlaybackVolume);
}

void CFennick2Dlg::ShowPageOfPhrase(const std::string& textId, const std::string& parId) {
  const int pages = PageList.GetItemCount();
  wxMenuBar* menu = GetMenuBar();
  for (int page = 0; page < pages; ++page) {
    const std::string fragment = PageList.GetItemText(page, page_col::kFragment);
    if (fragment != textId && fragment != parId) continue;
    const bool first = page == 0, last = page == pages - 1;
    menu->Enable(kCmdNextPage, first || !last);
    menu->Enable(kCmdPreviousPage, !first);
    PageList.SetSelectionMark(page);
    // Selected and focused together: the page list's own handler, which jumps
    // on the selected state alone, leaves this one be.
    PageList.SetItemState(page, kRowSelected | kRowFocused, kRowStateMask);
    break;
  }
}

// ---------------------------------------------------------------------------
// Moving by phrase: never beyond the heading.

void CFennick2Dlg::NextPhrase() { SelectNeighbourPhrase(+1); }
void CFennick2Dlg::PreviousPhrase() { SelectNeighbourPhrase(-1); }

void CFennick2Dlg::SelectNeighbourPhrase(int step) {
  const int mark = ParList.GetSelectionMark();
  const int next = mark + step;
  if (mark < 0 || mark >= ParList.GetItemCount() || next < 0 || next >= ParList.GetItemCount()) return;
  if (ParList.GetItemText(mark, par_col::kTreeId) != ParList.GetItemText(next, par_col::kTreeId)) return;
  SelectParRow(next);
}

void CFennick2Dlg::SelectParRow(int row) {
  ParList.SetSelectionMark(row);
  ParList.SetItemState(row, kRowSelected, kRowSelected);
}

void CFennick2Dlg::OnNextPhrase() { StepPhraseForReader(+1); }
void CFennick2Dlg::OnPreviousPhrase() { StepPhraseForReader(-1); }

void CFennick2Dlg::StepPhraseForReader(int step) {
  ForceSeek = true;
  const int before = ParList.GetSelectionMark();
  SelectNeighbourPhrase(step);
  // At the heading's edge nothing moves, and the player stays as it was.
  const int mark = ParList.GetSelectionMark();
  if (mark == before || ParList.GetItemText(mark, par_col::kAudio).empty()) return;
  // The phrase the reader asked for is heard, also from a pause or a stop:
  // the seek alone would leave it silent where the clip continues the file.
  if (MediaPlayer.get_playState() == COcx1_player::kPlaying) return;
  m_readerStopped = false;
  if (COcx1_player::IWMPControls* controls = MediaPlayer.get_controls()) controls->play();
}

// ---------------------------------------------------------------------------
// Moving by heading.

void CFennick2Dlg::GoToHeading() {
  if (!BookOpen) return;
  // 1.
  const wxDataViewItem item = TocTree->GetSelection();
  if (!item.IsOk()) return;
  const int index = toc::HeadingIndex(TocTree, item);
  m_playingHeading = index;
  if (TraceOn())
    Trace("heading " + std::to_string(index) + " starts" +
          (CExplorer1_textview::ScriptRunning() ? ", inside a script's wait" : ""));
  const int level = toc::Level(TocTree, item);
  // 2, 3. The heading's sounds, each heard in full before the heading's
  //       first phrase. The window goes on answering meanwhile: the player
  //       holds the phrase's sound until they have ended.
  std::vector<std::string> prompts;
  if (toc::HasChildren(TocTree, item) && GlobalSettings.SoundOnSubLevels)
    prompts.push_back("ExpandableBranche.wav");
  if (GlobalSettings.SoundOnHeadingChange) prompts.push_back("Level" + std::to_string(level) + ".wav");
  MediaPlayer.HoldSound(PlayUISoundsInTurn(prompts, [this] { MediaPlayer.HoldSound(false); }));
  // 4. Playback stops; the heading's first phrase loads its file again.
  MediaPlayer.put_URL("");
  // 5.
  wxMenuBar* menu = GetMenuBar();
  const bool textSearchWasEnabled = menu->IsEnabled(kCmdSearchText);
  // 6. The heading's first phrase.
  const int rows = ParList.GetItemCount();
  for (int row = 0; row < rows; ++row) {
    if (std::atoi(ParList.GetItemText(row, par_col::kTreeId).c_str()) != index) {
      // The hits of a search in the text belong to the heading left; once
      // cleared there is nothing more to clear.
      if (InTextSearchActive && row == 0) ClearSearchHits();
      continue;
    }
    const std::string before = ParList.GetItemText(ParList.GetSelectionMark(), par_col::kDocument);
    if (!Contains(before, "ncc.html") && !Contains(before, "NCC.HTML")) {
      menu->Enable(kCmdSearchText, true);
    } else if (textSearchWasEnabled) {
      menu->Enable(kCmdSearchText, false);
      ClearSearchHits();
    }
    menu->Enable(kCmdNextPhrase, true);
    SelectParRow(row);
    break;
  }
  // 7. Keep HeadingList on the heading.
  if (index >= 0 && index < HeadingList.GetItemCount())
    HeadingList.SetItemState(index, kRowSelected, kRowSelected);
  // The new heading is where a crash would resume; not while a book opens,
  // whose own place is still being restored.
  if (m_opening == 0) KeepPosition();
}

void CFennick2Dlg::ClearSearchHits() {
  // All of the search's state goes together: the hits, the current one, the
  // panel's list and the two walking commands, which would otherwise lead
  // to nothing.
  if (SearchHitList.GetItemCount() > 0) SearchHitList.DeleteAllItems();
  CurrentSearchHit = -1;
  SearchPanelChanged();
  wxMenuBar* menu = GetMenuBar();
  menu->Enable(kCmdNextSearchHit, false);
  menu->Enable(kCmdPreviousSearchHit, false);
}

void CFennick2Dlg::SelectTocItem(const wxDataViewItem& item) {
  if (!item.IsOk() || TocTree->GetSelection() == item) return;
  TocTree->Select(item);
  TocTree->EnsureVisible(item);
  // The keyboard's current row too, so that the next arrow key goes on from
  // here and not from where the reader last was in the tree.
  toc::MoveCursor(TocTree, item);
  // A selection made by the program sends no notification: run the one the
  // tree in use would send.
  if (TocTree == DockedTree)
    OnDockedTreeSelChanged();
  else if (!TreeShownSetting())
    GoToHeading();
}

void CFennick2Dlg::SelectHeadingById(int index) {
  if (toc::FirstItem(TocTree).IsOk() == false) return;
  wxDataViewItem item = toc::FindByHeadingIndex(TocTree, index);
  if (!item.IsOk()) item = toc::FindByHeadingIndex(TocTree, 0);
  // Every jump into another heading (a page, a group, a search hit, a
  // bookmark, a link) comes here before it selects its own phrase. The
  // heading's start uses up the force-seek flag, which that phrase needs:
  // it may continue the heading's first clip in the file, and must still be
  // sought to, not heard from the heading's start.
  const bool forceSeek = ForceSeek;
  SelectTocItem(item);
  ForceSeek = ForceSeek || forceSeek;
}

void CFennick2Dlg::OnHeadingRowChanged(const RowChange& change) {
  if (BookOpen && change.newState == kRowSelected) HeadingList.SetSelectionMark(change.row);
}

void CFennick2Dlg::OnDockedTreeSelChanged() {
  if (TreeShownSetting()) GoToHeading();
}

// ---------------------------------------------------------------------------
// The timers.

void CFennick2Dlg::OnTimer(int timerId) {
  if (timerId == kTimerHighlight) OnHighlightTimer();
  if (timerId == kTimerWatch) OnWatchTimer();
  if (timerId == kTimerCompletes) OnCompletesWaitingTimer();
}

void CFennick2Dlg::OnHighlightTimer() {
  // 1.
  m_highlightTimer.Stop();
  // A tick that comes while a marking runs (see OnTextViewComplete) waits
  // until it is done.
  if (PageScriptsBusy) {
    m_highlightTimer.Start(kHighlightDelayMs, wxTIMER_ONE_SHOT);
    return;
  }
  PageScriptsBusy = true;
  // 2, 3.
  HighlightSearchTerm(std::string(SearchTerm));
  HighlightCurrentPhrase(std::string(CurrentFragment));
  PageScriptsBusy = false;
}

void CFennick2Dlg::OnWatchTimer() {
  if (MediaPlayer.get_openState() != COcx1_player::kMediaOpen) return;
  switch (MediaPlayer.get_playState()) {
    case COcx1_player::kPlaying: {
      COcx1_player::IWMPControls* controls = MediaPlayer.get_controls();
      if (COcx1_player::IWMPSettings* settings = MediaPlayer.get_settings())
        PlaybackVolume = settings->get_volume();
      KeepPositionWhilePlaying();
      if (controls && ClipEnd <= controls->get_currentPosition()) {
        const int mark = ParList.GetSelectionMark();
        if (ParList.GetItemText(mark + 1, par_col::kTreeId) == ParList.GetItemText(mark, par_col::kTreeId)) {
          if (TraceOn()) Trace("timer 2: clip of row " + std::to_string(mark) + " heard");
          NextPhrase();
        } else if (ParList.GetItemText(mark + 1, par_col::kAudio) ==
                   ParList.GetItemText(mark, par_col::kAudio)) {
          // The heading's last clip is over, and its file goes on with the
          // next heading: that is the end of this heading, which the file's
          // own end would come only after the next heading had been heard.
          Trace("timer 2: the heading's last clip heard, its file goes on");
          controls->stop();
        }
      }
      break;
    }
    case COcx1_player::kStopped:
      // The reader's stop is no heading's end: nothing goes on by itself
      // until the reader asks (ContinueAfterStop, a phrase key, a jump).
      if (m_readerStopped) break;
      if (TraceOn())
        Trace(std::string("timer 2: stopped, the heading's end") +
              (CExplorer1_textview::ScriptRunning() ? ", inside a script's wait" : ""));
      if (AutoPlay)
        GoToNextHeadingAtEnd();
      else
        ReturnToHeadingStart();
      break;
    default:
      break;
  }
}

void CFennick2Dlg::GoToNextHeadingAtEnd() {
  // On from the heading that played, whatever the tree's selection shows
  // meanwhile: a selection the toolkit emptied must not end the reading.
  const int mark = ParList.GetSelectionMark();
  wxDataViewItem item;
  if (mark >= 0 && mark < ParList.GetItemCount())
    item = toc::FindByHeadingIndex(TocTree, std::atoi(ParList.GetItemText(mark, par_col::kTreeId).c_str()));
  if (!item.IsOk()) item = TocTree->GetSelection();
  if (!item.IsOk()) return;
  if (toc::HasChildren(TocTree, item))
    SelectTocItem(toc::FirstChild(TocTree, item));
  else if (toc::HeadingIndex(TocTree, item) == toc::Count(TocTree) - 1)
    SelectTocItem(toc::FirstItem(TocTree));  // the book starts over
  else
    SelectTocItem(toc::NextVisible(TocTree, item));
}

void CFennick2Dlg::ReturnToHeadingStart() {
  m_watchTimer.Stop();
  int row = ParList.GetSelectionMark();
  const std::string treeId = ParList.GetItemText(row, par_col::kTreeId);
  SelectHeadingById(std::atoi(treeId.c_str()));
  // Back to the heading's first row: the first before which the heading id changes.
  while (row >= 0 && ParList.GetItemText(row, par_col::kTreeId) == treeId) --row;
  ++row;
  // Selected afresh, so that its clip is sought to also in a heading of one
  // phrase, whose row is the selected one already. The selection's play
  // only finds the place: a pause after it would come too late on a busy
  // machine, where the heading was then heard a second time behind it.
  struct CueScope {
    COcx1_player& player;
    explicit CueScope(COcx1_player& p) : player(p) { player.CueOnly(true); }
    ~CueScope() { player.CueOnly(false); }
  };
  {
    const CueScope cue(MediaPlayer);
    ParList.SetItemState(row, 0, kRowStateMask);
    SelectParRow(row);
  }
  // What the heading's selection in the tree started, when the tree showed
  // another heading, waits as well.
  if (COcx1_player::IWMPControls* controls = MediaPlayer.get_controls()) controls->pause();
  // A clip that begins later in the file was only sought to in the stopped
  // medium (nothing plays it): paused there all the same, so that Space
  // and the phrase keys go on from the heading's first phrase.
  MediaPlayer.PauseStopped();
}

// ---------------------------------------------------------------------------
// The empty view: no book, the start page.

void CFennick2Dlg::ResetBookView() {
  // 1.
  KillPlaybackTimers();
  CurrentFragment.clear();
  SearchTerm.clear();
  m_readerStopped = false;
  m_playingHeading = -1;
  // 2.
  if (toc::FirstItem(TocTree).IsOk()) TocTree->DeleteAllItems();
  // 3. and 6. The panel's lists, with nothing current in them.
  CurrentBookmark = -1;
  CurrentSearchHit = -1;
  if (Panel) {
    for (int code : {kPanelBookmarks, kPanelGroups, kPanelSearchTerms}) {
      Panel->SetEntries(code, {});
      if (wxWindow* list = Panel->Control(code)) list->Enable(false);
    }
  }
  // 4.
  for (BookTable* table : {&ParList, &DivList, &BookmarkList, &PageList, &SearchHitList, &HeadingList})
    if (table->GetItemCount() > 0) table->DeleteAllItems();
  // 5. The heading's sound prompts still to come belonged to the old book.
  MediaPlayer.put_URL("");
  ForgetUISoundsInTurn();
  MediaPlayer.HoldSound(false);
  // 7.
  StartPageShown = true;
  TextView->Navigate(StartFolder + UiTexts[42]);
  // 8. Nothing of a book can be used until the next one opens.
  wxMenuBar* menu = GetMenuBar();
  for (int position = kMenuNavigation; position <= kMenuSearch; ++position) menu->EnableTop(position, false);
  for (int id : {kCmdChangeVolume,     kCmdBookInformation, kCmdTitleInformation,
                 kCmdNavigationSwitch, kCmdNextPhrase,      kCmdPreviousPhrase,
                 kCmdNextGroup,        kCmdPreviousGroup,   kCmdNextPage,
                 kCmdPreviousPage,     kCmdGoToPage,        kCmdSkipFootnotes,
                 kCmdSkipSidebars,     kCmdSkipProdnotes,   kCmdSkipPageNumbers,
                 kCmdPauseContinue,    kCmdAutoPlay,        kCmdVolumeUp,
                 kCmdVolumeNormal,     kCmdVolumeDown,      kCmdSpeedUp,
                 kCmdSpeedNormal,      kCmdSpeedDown,       kCmdWindForward,
                 kCmdWindBackward,     kCmdTextSwitch,      kCmdHighlightBackground,
                 kCmdHighlightItalic,  kCmdHighlightBold,   kCmdHighlightColour,
                 kCmdSetBookmark,      kCmdDeleteBookmark,  kCmdNextBookmark,
                 kCmdPreviousBookmark, kCmdSearchHeadings,  kCmdSearchText,
                 kCmdSearchBook,       kCmdNextSearchHit,   kCmdPreviousSearchHit})
    menu->Enable(id, false);
  // The submenus, by their place in their menus.
  const struct {
    int menu, position;
  } submenus[] = {{kMenuNavigation, 0}, {kMenuNavigation, 1}, {kMenuNavigation, 2}, {kMenuNavigation, 3},
                  {kMenuAudio, 0},      {kMenuAudio, 1},      {kMenuAudio, 2},      {kMenuText, 0}};
  for (const auto& s : submenus)
    if (wxMenuItem* item = menu->GetMenu(s.menu)->FindItemByPosition(s.position)) item->Enable(false);
}

// ---------------------------------------------------------------------------
// The book's files: its text and audio come from inside its folder.

void CFennick2Dlg::ShowBookPage(const std::string& document) {
  TextView->Navigate(FileInBook(BookFolder, document));
}

void CFennick2Dlg::LoadBookAudio(const std::string& audio) {
  const std::string file = FileInBook(BookFolder, BookFolder + audio);
  if (file.empty()) {
    MediaPlayer.RefuseURL(BookFolder + audio);
  } else {
    MediaPlayer.put_URL(file);
  }
}

// ---------------------------------------------------------------------------
// The book's spoken title, heard in full before the reading resumes.

void CFennick2Dlg::PlayTitleClip() {
  const std::string audio = ParList.GetItemText(0, par_col::kAudio);
  if (audio.empty()) return;
  const int endMs = static_cast<int>(Seconds(ParList.GetItemText(0, par_col::kEnd)) * 1000.0);
  mci::SendCommandString("close myAlias");
  // A clip outside the book is not heard, as a missing one is not.
  const std::string file = FileInBook(BookFolder, BookFolder + audio);
  if (file.empty()) return;
  mci::SendCommandString("open \"" + file + "\" type MPEGVideo Alias myAlias");
  mci::SendCommandString("play myAlias from 0 to " + std::to_string(endMs) + " wait");
}
