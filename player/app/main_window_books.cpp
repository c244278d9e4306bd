// Opening and closing books: the close step every opening runs first, the
// open step that reads a book and resumes it, the flows of the DAISY menu,
// and the menus a book enables.
#include <wx/accel.h>
#include <wx/menu.h>

#include <cstdlib>
#include <string>

#include "platform/gtk_widgets.h"
#include "platform/prompts.h"
#include "platform/trace.h"
#include "player/app/a_daisy_dialog.h"
#include "player/app/control_ids.h"
#include "player/app/main_window.h"
#include "player/app/toc_tree_view.h"
#include "player/app/ui_texts.h"
#include "player/book/last_book_file.h"
#include "player/book/ncc_metadata.h"

namespace {

// The book is chosen by its navigation centre; the folder is its path less the name.
constexpr const char* kNccName = "ncc.html";
constexpr size_t kNccNameLength = 8;
constexpr const char* kNccWildcard = "NCC (ncc.html)|ncc.html";

std::string FolderOfNcc(const std::string& path) {
  return path.size() >= kNccNameLength ? path.substr(0, path.size() - kNccNameLength) : std::string();
}

// The folder that holds the book's folder: /books/vol1/ gives /books/; the
// root stays as it is, and no book folder gives no initial folder.
std::string ParentFolder(const std::string& bookFolder) {
  if (bookFolder.size() <= 1) return bookFolder;
  const std::string withoutSlash = bookFolder.substr(0, bookFolder.size() - 1);
  const size_t slash = withoutSlash.rfind('/');
  return slash == std::string::npos ? bookFolder : withoutSlash.substr(0, slash + 1);
}

}  // namespace

void CFennick2Dlg::CreateBookTableColumns() {
  ::CreateBookTableColumns(HeadingList, ParList, PageList, DivList, BookmarkList, SearchHitList);
  BindBookmarkEvents();
  // The tables exist from here on: the playback loop listens to them.
  BindPlaybackEvents();
}

bool CFennick2Dlg::WriteLastBookFile() {
  int error = 0;
  StoreLastBook(BookFolder, &error);
  return NoteSave(StoredItem::kLastBook, LastBookFilePath(), error);
}

// ---------------------------------------------------------------------------
// The close and open steps.

void CFennick2Dlg::CloseBook(bool writeLastBook) {
  if (!BookOpen) return;
  // 1, 2.
  KillPlaybackTimers();
  BookOpen = false;
  // 3. The last-book variant of OpenLastBook writes none and forgets the
  //    in-text search instead.
  if (writeLastBook)
    WriteLastBookFile();
  else
    InTextSearchActive = false;
  // 4.
  SavePosition();
  SaveBookmarks();
  ResetBookView();
  // What could not be stored, before the next book is asked for.
  TellSaveFailures();
}

bool CFennick2Dlg::OpenBook(bool playTitleClip, std::optional<int> resumeHeading) {
  // The opening blocks the window (the reading, the title clip) and runs a
  // dialog: a close asked for meanwhile and the keys typed are kept, and
  // acted on once the book is open (see the closing rule in the header).
  ++m_opening;
  std::vector<wxKeyEvent> typed;
  bool opened;
  {
    CloseRequestWatch watch(this, [this] {
      Trace("close: asked behind the opening");
      m_closePending = true;
    });
    opened = ReadAndResumeBook(playTitleClip, resumeHeading, typed);
  }
  if (--m_opening > 0) return opened;
  Trace("opened: " + std::string(opened ? "yes" : "no") + ", " + std::to_string(typed.size()) +
        " keys to do, close " + (m_closePending ? "asked" : "not asked"));
  for (const wxKeyEvent& key : typed) {
    if (m_closing) break;
    TranslateAccelerator(key);
  }
  if (m_closePending) {
    m_closePending = false;
    Later([this] { ExitPlayer(); });
  }
  return opened;
}

bool CFennick2Dlg::ReadAndResumeBook(bool playTitleClip, std::optional<int> resumeHeading,
                                     std::vector<wxKeyEvent>& typed) {
  // 1. Read the book into the tables, behind the progress dialog.
  TocTreeView tree(TocTree);
  BookFlags flags;
  {
    CA_Daisy reader(this, &tree, &HeadingList, &ParList, &PageList, &DivList, BookFolder);
    const int result = reader.ShowModal();
    typed = reader.TypedKeys();
    if (reader.CloseAsked()) m_closePending = true;
    // The dialog is gone: the keys typed from here on are the window's.
    RaiseWithFocusNow(this);
    if (result != wxID_OK) return false;
    tree.Build();
    // 2.
    BookInfo = reader.Info();
    flags = reader.Flags();
  }
  // A close typed while the dialog was up is done before the title clip.
  if (ActiveAccelerators)
    for (const wxKeyEvent& key : typed)
      if (ActiveAccelerators->GetCommand(key) == kCmdExit) m_closePending = true;
  // 3.
  LoadBookmarks();
  // 4. Still without a book open, so the page list's selection moves nothing.
  EnableBookMenus(flags.hasAudio, flags.hasGroups, flags.hasNccPages, flags.hasFootnote, flags.hasSidebar,
                  flags.hasProdnote, flags.hasPageNumbers, flags.hasTextFiles);
  // 5.
  BookOpen = true;
  // 6. The spoken title, heard in full (unless the reader asked to close).
  if (playTitleClip && !m_closePending) {
    Trace("title clip");
    PlayTitleClip();
  }
  Trace("going to the reading position");
  // 7.
  if (resumeHeading)
    SelectHeadingById(*resumeHeading);
  else
    RestorePosition();
  // 8.
  GetMenuBar()->Enable(kCmdLastBook, true);
  return true;
}

// ---------------------------------------------------------------------------
// The flows of the DAISY menu.

std::string CFennick2Dlg::ChooseBookNcc(const std::string& initialFolder) {
  return prompts::ChooseOpenFile(this, UiTexts[41], initialFolder, kNccName, kNccWildcard);
}

void CFennick2Dlg::OpenBookFromFile() {
  CloseBook(true);
  const std::string path = ChooseBookNcc("");
  if (path.empty()) return;
  BookFolder = FolderOfNcc(path);
  OpenBook(true, std::nullopt);
}

void CFennick2Dlg::OpenLastBook() {
  CloseBook(false);
  std::string folder;
  if (!LoadLastBook(folder)) return;
  BookFolder = folder;
  OpenBook(true, std::nullopt);
  GetMenuBar()->Enable(kCmdLastBook, false);
}

void CFennick2Dlg::ChangeBookVolume() {
  // 1. What the new volume continues from.
  const ::BookInfo kept = BookInfo;
  const std::string heading = ParList.GetItemText(ParList.GetSelectionMark(), par_col::kTreeId);
  // 2.
  CloseBook(true);
  // 3, 4. Another volume, looked for beside this one; cancelled, the closed one reopens.
  const std::string path = ChooseBookNcc(ParentFolder(BookFolder));
  if (path.empty()) {
    OpenLastBook();
    return;
  }
  // 5, 6.
  BookFolder = FolderOfNcc(path);
  // A parser that is never shown: the form without arguments, all empty.
  ::BookInfo chosen;
  if (!ReadNccMetadata(BookFolder, chosen))
    prompts::ShowMessage(nullptr, UiTexts[2], UiTexts[3], wxOK | wxICON_ERROR);
  // 7, 8. Another volume of the same book differs in its set information only.
  const bool otherVolume = chosen.date == kept.date && chosen.identifier == kept.identifier &&
                           chosen.title == kept.title && chosen.tocItems == kept.tocItems &&
                           chosen.totalTime == kept.totalTime && chosen.setInfo != kept.setInfo;
  if (!otherVolume) {
    const bool german = LanguageIndex == 0;
    switch (prompts::ShowAbortRetryIgnore(this, UiTexts[38], UiTexts[39], german ? "Abbrechen" : "Abort",
                                          german ? "&Wiederholen" : "&Retry",
                                          german ? "&Ignorieren" : "&Ignore")) {
      case prompts::kAbort:
        OpenLastBook();
        return;
      case prompts::kRetry:
        ChangeBookVolume();
        return;
      case prompts::kIgnore:
        break;
      default:
        return;
    }
  }
  // 9. At the heading the reader was at, not at the new volume's saved place.
  OpenBook(false, std::atoi(heading.c_str()));
}

// ---------------------------------------------------------------------------
// What the opened book offers.

void CFennick2Dlg::EnableBookMenus(bool hasAudio, bool hasGroups, bool hasNccPages, bool hasFootnote,
                                   bool hasSidebar, bool hasProdnote, bool hasPageNumbers,
                                   bool hasTextFiles) {
  wxMenuBar* menu = GetMenuBar();
  auto enableAt = [menu](int top, int position, bool enable) {
    if (!enable) return;
    if (wxMenuItem* item = menu->GetMenu(top)->FindItemByPosition(position)) item->Enable(true);
  };
  auto enable = [menu](int id, bool on) {
    if (on) menu->Enable(id, true);
  };
  // The menu bar.
  menu->EnableTop(kMenuNavigation, true);
  if (hasAudio) menu->EnableTop(kMenuAudio, true);
  menu->EnableTop(kMenuText, true);
  menu->EnableTop(kMenuBookmarks, true);
  menu->EnableTop(kMenuSearch, true);
  // DAISY.
  enable(kCmdBookInformation, true);
  enable(kCmdTitleInformation, true);
  // Navigation, with the group list and the page selection.
  enableAt(kMenuNavigation, 0, true);
  enableAt(kMenuNavigation, 1, hasGroups);
  enableAt(kMenuNavigation, 2, hasNccPages);
  if (hasNccPages) {
    PageList.SetSelectionMark(0);
    PageList.SetItemState(0, kRowSelected, kRowSelected);
  }
  enableAt(kMenuNavigation, 3, hasFootnote || hasSidebar || hasProdnote || hasPageNumbers);
  enable(kCmdNavigationSwitch, true);
  // Phrase, group, page, skip.
  enable(kCmdNextPhrase, true);
  enable(kCmdPreviousPhrase, true);
  enable(kCmdNextGroup, hasGroups);
  enable(kCmdPreviousGroup, hasGroups);
  enable(kCmdNextPage, hasNccPages);
  enable(kCmdGoToPage, hasNccPages);
  enable(kCmdSkipFootnotes, hasFootnote);
  enable(kCmdSkipSidebars, hasSidebar);
  enable(kCmdSkipProdnotes, hasProdnote);
  enable(kCmdSkipPageNumbers, hasPageNumbers);
  // Audio.
  for (int position : {0, 1, 2}) enableAt(kMenuAudio, position, hasAudio);
  for (int id : {kCmdPauseContinue, kCmdAutoPlay, kCmdVolumeUp, kCmdVolumeNormal, kCmdVolumeDown, kCmdSpeedUp,
                 kCmdSpeedNormal, kCmdSpeedDown, kCmdWindForward, kCmdWindBackward})
    enable(id, hasAudio);
  // Text.
  enableAt(kMenuText, 0, true);
  enable(kCmdTextSwitch, true);
  for (int id : {kCmdHighlightBackground, kCmdHighlightItalic, kCmdHighlightBold, kCmdHighlightColour})
    enable(id, true);
  // Bookmarks.
  enable(kCmdSetBookmark, true);
  if (BookmarkList.GetItemCount() > 0) enable(kCmdNextBookmark, true);
  // Search.
  enable(kCmdSearchHeadings, toc::Count(TocTree) > 1);
  enable(kCmdSearchBook, hasTextFiles);
}
