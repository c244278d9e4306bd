#pragma once
// CFennick2Dlg: the player's main window, alive for the whole run.
//
// It is a frame (a dialog cannot carry a menu bar) that behaves as a dialog:
// one client panel holds every control with a dialog's keyboard navigation,
// Enter and Esc never close it, and the process ends when it closes. The
// window is template 102 and menu 131, loaded from ProgramFolder + "xrc/".
//
// It owns the book tables, the two hosted controls (the text view and the
// hidden media player), the docked heading tree, the current-text field, the
// 19 buttons of the button bar with their tooltips, and the popup panel.
// Nearly every command of the player is a handler of it; the handlers live in
// several files, each group below is headed by the file that defines it.
//
// Life: constructed (controls bound, members at their start values), then
// OnInitDialog() once, then events until ExitPlayer() ends it. GUI thread only.
//
// How other files add to it: declare your members inside your own group
// below, define them in your file, and bind your commands in the message map
// (kCommandMap in main_window.cpp) when they are not already there.
//
// Closing (the rule for this window and every later one): a window can be
// closed at any moment, also from inside a nested event loop (a script of the
// text view waits for its result with the loop turning; a modal dialog runs
// one). ExitPlayer saves first, then CutOffCallbacks() cuts off every source
// that can still call into the window, before any control goes: the text
// view's WebKit events and scripts, the media player's bus watch and queued
// events, the timers, the D-Bus endpoint and the popup panel. From then on
// Closing() is true, TryBefore drops the window's own events, and the window
// is destroyed only once no nested loop runs (FinishClose). So:
//   - whatever you connect (a timer, a watch, a callback handed to a platform
//     object), cut it off in CutOffCallbacks, in your own line there;
//   - use Later(), never a bare CallAfter: it skips the call once the window
//     closes;
//   - a close asked for while a book opens is kept (m_closePending) and done
//     when the opening is over, never dropped.
#include <wx/dataview.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media_player.h"
#include "platform/text_view.h"
#include "player/app/book_information.h"
#include "player/app/interruption.h"
#include "player/app/key_profile.h"
#include "player/app/reading_options.h"
#include "player/app/save_notices.h"
#include "player/book/book_info.h"
#include "player/book/book_table.h"

struct SettingsValues;
class wxAcceleratorTable;
namespace ini {
class Profile;
}
class wxBitmapButton;
class wxCommandEvent;
class wxKeyEvent;
class wxMenuEvent;
class wxContextMenuEvent;
class wxMenu;
class HeadingTreeCtrl;
class wxMenuBar;
class wxPanel;
class wxStaticText;
class wxTextCtrl;
class CChild;
class DBusEndpoint;
struct UpdateCheckRun;

// The window's menu bar, for the routines that walk the menu (key labels,
// the key assignment dialog). Set by OnInitDialog.
extern wxMenuBar* MainMenuHandle;

class CFennick2Dlg : public wxFrame {
 public:
  // Loads template 102 and menu 131 and binds the controls (the part a
  // dialog's DoDataExchange does). Check IsOk() before going on.
  CFennick2Dlg();
  ~CFennick2Dlg() override;

  // False when the window's resources could not be loaded.
  bool IsOk() const { return m_loaded; }

  // ======================================================================
  // main_window.cpp: the frame
  // ======================================================================

  // The initialisation, in its fixed order; returns false (it sets the focus itself).
  bool OnInitDialog();
  // The exit routine: saves the reading state and the settings, then ends the
  // window. Menu command 32772, the close box, Alt+F4, and the update check.
  void ExitPlayer();
  // Enter and Esc: never close the main window.
  void OnOK() {}
  void OnCancel() {}
  // The window has begun to close (see the rule above): nothing may start.
  bool Closing() const { return m_closing; }
  // Runs f on the GUI thread once the current event is done, unless the
  // window has begun to close by then. Use it for every deferred call.
  void Later(std::function<void()> f);

  // The window interface for other programs (served on the session D-Bus).
  // 0x534B0000 or-ed with the low 16 bits of the focused control's id, or
  // 0x534B0000 alone when no window of the player has the focus.
  uint32_t OnQueryFocus();
  // Gives the focus to the text view.
  void OnFocusTextView();
  // A command message from another program: takes an id the window handles
  // (a menu command, one of the ten information commands, a button) and runs
  // it once the current event is done, as its menu item, key or button would
  // (a greyed menu item runs nothing then). False with the reason for an id
  // the window does not handle or whose menu item is greyed now.
  bool OnCommandMessage(uint32_t id, std::string& error);

  void OnNavigationSwitch();  // 32965
  void OnTextSwitch();        // 32966
  void OnBrailleFocus();      // 33036
  void ShowAboutBox();        // 32866 and the window menu's about item

  // The bitmap of a resource number: ProgramFolder + "bitmaps/<number>.png".
  static wxBitmap LoadButtonBitmap(int number);
  // The button of the button bar with that id; nullptr for another id.
  wxBitmapButton* Button(int id) const;
  // The caption of a button of the button bar: the name a screen reader
  // reads for it (the buttons show only their bitmaps). Use this, never
  // SetLabel, which would put text beside the bitmap.
  void SetButtonCaption(int id, const std::string& text);
  // The button's tooltip (shown on hover, read as its description).
  void SetButtonToolTip(int id, const std::string& text);
  // The client panel that holds every control (parent of the text view).
  wxPanel* ClientPanel() const { return m_client; }
  // The hidden window of the player control (1001): it only takes part in the
  // layout and in the focus tests; the player itself is MediaPlayer.
  wxWindow* PlayerWindow() const { return m_playerWindow; }

  // Members of the frame, in their declaration order (book tables, hosted
  // controls and reading options are declared in their owners' groups).
  // TextView (1004), MediaPlayer (1001): see the text-view and playback groups.
  // HeadingList (1007), ParList (1008): book tables, see the books group.
  HeadingTreeCtrl* TocTree = nullptr;        // DockedTree or the panel's tree, fixed at init
  HeadingTreeCtrl* DockedTree = nullptr;     // 1073
  // PageList (1012).
  std::string BookFolder;       // folder of the open book
  std::string CurrentFragment;  // fragment id of the phrase last started
  double ClipEnd = 0.0;         // end of the clip last started, seconds
  // BookInfo: the open book's six metadata strings (books group).
  bool ForceSeek = false;  // the force-seek flag
  bool BookOpen = false;
  // ActiveAccelerators: keys group.
  // PlaybackRate, PlaybackVolume, HighlightColor: the reading options (settings group).
  bool ResumePending = false;  // the interruption rule's panel and menu forms (interruption.h)
  wxWindow* TreeReturnFocus = nullptr;
  wxMenuBar* WindowMenu = nullptr;  // fetch again with GetMenuBar() before use
  // AutoPlay, SkipFootnotes, SkipProdnotes, SkipSidebars, SkipPageNumbers,
  // HighlightStyle: the reading options (settings group).
  // BookmarkList (1025).
  CChild* Panel = nullptr;  // the popup panel, created by OnInitDialog
  bool FirstPaintDone = false;
  // SearchHitList (1029).
  std::string SearchTerm;
  bool InTextSearchActive = false;
  std::string StartFolder;  // the current folder at init, without trailing "/"
  // DivList (1042).
  bool NavigationFocus = false;
  bool StartPageShown = false;
  int UpdaterStarted = 0;
  // The 19 buttons: Button(id), in the order of kButtonIds.
  // ToolTips: each button carries its own tooltip (wxWindow::SetToolTip);
  // its text is also the button's accessible name.
  bool ToolTipsCreated = false;
  wxWindow* FocusBeforePanel = nullptr;
  wxTextCtrl* CurrentTextField = nullptr;      // 1046
  wxStaticText* DockedTreeCaption = nullptr;   // 1074
  wxStaticText* TextViewCaption = nullptr;     // 1069
  wxStaticText* CurrentTextCaption = nullptr;  // 1070

  // The buttons in their declaration order: 1045, then 1047 ... 1061.
  static constexpr std::array<int, 19> kButtonIds = {1045, 1047, 1048, 1049, 32774, 1050, 1052,
                                                     1053, 1054, 1051, 1055, 1058,  1062, 32775,
                                                     1056, 1057, 1059, 1060, 1061};

  // ======================================================================
  // main_window.cpp: layout (keyboard routing and layout)
  // ======================================================================
  // Places the button bar, the docked tree, the text view, the current-text
  // field and their captions from the client size and the settings.
  void LayoutControls();

  // ======================================================================
  // main_window_books.cpp (book tables, opening and closing books)
  // ======================================================================
  // The open book: six hidden tables (rows of text cells with a selection
  // mark and a row-changed notification) and its metadata. The reading
  // position is ParList's selection mark; selecting a ParList row plays it.
  BookTable HeadingList;    // 1007
  BookTable ParList;        // 1008
  BookTable PageList;       // 1012
  BookTable BookmarkList;   // 1025
  BookTable SearchHitList;  // 1029
  BookTable DivList;        // 1042
  ::BookInfo BookInfo;      // the open book's metadata, kept after it is closed

  void CreateBookTableColumns();  // init step 14; also binds the playback loop's events
  bool WriteLastBookFile();       // ExitPlayer: "Letztes.rv" with BookFolder
  void OpenBookFromFile();        // 32774 and button 32774
  void OpenLastBook();            // 32780
  void ChangeBookVolume();        // 33009
  // The close step of every opening: saves the open book's reading state and
  // empties the view. OpenLastBook's variant writes no last-book file.
  void CloseBook(bool writeLastBook = true);
  // The open step, for BookFolder already set: reads the book behind the
  // progress dialog, enables its menus, plays its title clip when asked and
  // resumes at its stored position, or at resumeHeading when given. False
  // when the book could not be read.
  bool OpenBook(bool playTitleClip, std::optional<int> resumeHeading);
  // OpenBook's steps proper; the keys the progress dialog received go to typed.
  bool ReadAndResumeBook(bool playTitleClip, std::optional<int> resumeHeading,
                         std::vector<wxKeyEvent>& typed);
  void EnableBookMenus(bool hasAudio, bool hasGroups, bool hasNccPages, bool hasFootnote, bool hasSidebar,
                       bool hasProdnote, bool hasPageNumbers, bool hasTextFiles);
  // The open-file dialog for a book's ncc.html; "" when cancelled.
  std::string ChooseBookNcc(const std::string& initialFolder);

  // ======================================================================
  // main_window_resume.cpp (the reading state between runs)
  // ======================================================================
  // The saves return whether the file was stored; a failure is told to the
  // reader (NoteSave).
  bool SavePosition();
  void RestorePosition();
  // The position written while the book stays open (SavePosition without
  // its pause): at every change of heading, and every half minute of
  // playing through KeepPositionWhilePlaying (timer 2).
  bool KeepPosition();
  void KeepPositionWhilePlaying();
  bool SaveBookmarks();
  void LoadBookmarks();
  // The control StartFocus names gets the focus.
  void FocusStartControl();

  // ======================================================================
  // main_window_playback.cpp (playback loop)
  // ======================================================================
  COcx1_player MediaPlayer;  // 1001, the hidden player

  void KillPlaybackTimers();  // timers 1 and 2
  void ResetBookView();       // init step 20
  void OnNextPhrase();        // 32778, button 1059
  void OnPreviousPhrase();    // 32779, button 1057
  // ParList's row-changed notification: starts the phrase at the selection mark.
  void PlayParRow(const RowChange& change);
  // The next or previous ParList row of the same heading becomes the reading position.
  void NextPhrase();
  void PreviousPhrase();
  // Starts the heading selected in TocTree at its first phrase.
  void GoToHeading();
  // Selects the TocTree item of that heading index (heading 0 when none has it).
  void SelectHeadingById(int index);
  // Selects a TocTree item the way a reader's choice does: a change of the
  // selection runs GoToHeading.
  void SelectTocItem(const wxDataViewItem& item);
  // Makes a ParList row the reading position and selects it (which plays it).
  void SelectParRow(int row);
  void OnTimer(int timerId);
  void OnHeadingRowChanged(const RowChange& change);
  void OnDockedTreeSelChanged();
  // Plays the book's first clip, its spoken title, to its end.
  void PlayTitleClip();
  // Shows a phrase's text document: only a file inside the book; anything
  // else (outside the book, missing, a folder) shows nothing.
  void ShowBookPage(const std::string& document);
  // Loads a phrase's audio file (BookFolder + audio): one outside the book
  // fails as a missing file does.
  void LoadBookAudio(const std::string& audio);
  // Set while scripts run in the shown page (the markings, or anyone who
  // reads the page): events go on meanwhile, and a marking must not start
  // inside another script, so timer 1 waits until it is clear again.
  bool PageScriptsBusy = false;

  // ======================================================================
  // main_window_text_view.cpp (the text view and the current-text field)
  // ======================================================================
  // Creates TextView on ClientPanel() with id 1004 and gives the current-text
  // field its context menu (constructor step).
  void CreateTextView();
  // The text view's window; nullptr until it exists.
  wxWindow* TextViewWindow() const;
  std::unique_ptr<CExplorer1_textview> TextView;  // 1004

  // Timer 1 and RestorePosition: marks the phrase with that fragment id in the
  // shown page (the previous mark goes), puts its text into the current-text
  // field and scrolls it to mid-view. A page still loading is marked when it
  // has come.
  void HighlightCurrentPhrase(const std::string& fragment);
  // Timer 1 and the searches: puts the term into the current-text field and
  // marks it wherever it stands in the page's text (the previous term's marks
  // go when the term changes).
  void HighlightSearchTerm(const std::string& term);
  // The text view's events: a link into a SMIL file becomes a jump to its
  // heading and phrase; StartPageShown follows every completed page.
  void OnBeforeNavigate(const std::string& address, bool& cancel);
  void OnDocumentComplete(const std::string& address);
  // The current-text field's context menu: Copy (769) and Select all (29696),
  // each greyed when it would do nothing. OnCurrentTextCommand answers false
  // for any other command.
  std::unique_ptr<wxMenu> BuildCurrentTextMenu() const;
  void OnCurrentTextContextMenu(wxContextMenuEvent& event);
  bool OnCurrentTextCommand(int id);
  // The style attribute of the marks from HighlightStyle and HighlightColor;
  // "" when no style is set.
  std::string HighlightStyleAttribute() const;
  void SetCurrentText(const std::string& text);
  // The two highlighters proper, run one at a time from the queue below.
  void MarkCurrentPhrase(const std::string& fragment);
  void MarkSearchTerm(const std::string& term);
  void RunQueuedHighlights();
  std::optional<std::string> m_queuedPhrase;  // highlights asked for while one runs
  std::optional<std::string> m_queuedTerm;
  bool m_markingPage = false;
  bool m_phrasePending = false;  // a phrase to mark once the page has loaded
  bool m_termPending = false;    // a term to mark once the page has loaded
  // Brings the phrase mark back to mid-view (after the page's zoom changed).
  void KeepPhraseMarkInView();
  // The text view's height in the page's own pixels (CSS pixels).
  int PageViewHeight() const;

  // ======================================================================
  // main_window_zoom.cpp (the page's zoom)
  // ======================================================================
  // The zoom of the page in percent, kept in DataFolder + "Zoom.rv".
  int PageZoom = 100;
  // Constructor step: the stored zoom, given to the text view.
  void LoadPageZoom();
  // Zooms the page to percent (clamped), keeps the phrase mark in view and
  // stores the zoom.
  void ZoomPage(int percent);
  // Ctrl+plus (or Ctrl+=), Ctrl+minus and Ctrl+0, on the main keyboard or
  // the keypad: true when the key was one of them and zoomed.
  bool ZoomForKey(const wxKeyEvent& event);

  // ======================================================================
  // main_window_saves.cpp (saves that fail)
  // ======================================================================
  // Every save of the reading state and the settings reports here, with
  // error 0 when it was stored, else its errno; returns whether it was
  // stored. A new cause of failure is told once the current event is done
  // (TellSaveFailures), or at once by the close step and the exit routine.
  bool NoteSave(StoredItem item, const std::string& file, int error);
  // The failures not told yet, in one box (playback paused meanwhile).
  void TellSaveFailures();
  SaveNotices m_saveNotices;

  // ======================================================================
  // main_window_keys.cpp (key profile and accelerators)
  // ======================================================================
  // Init steps 8 and 9: copy "Documents/Default.kbd" to KeyFilePath, or write
  // the built-in keys, when KeyFilePath does not exist.
  void SeedKeyProfile();
  // The menu walk over menu and its sub-menus (over the bar's menus for a
  // bar): adds the command items to *count; with entries, also turns each
  // command's key in the profile into entries[index++] and, with setTexts,
  // puts its label after a tab in the item's text. Returns the next index.
  // The profile is read once per walk of the bar, and handed to the menus.
  int ApplyKeyProfile(wxMenuBar* menuBar, std::vector<AccelEntry>* entries, int index, int* count,
                      bool setTexts);
  int ApplyKeyProfile(wxMenu* menu, std::vector<AccelEntry>* entries, int index, int* count, bool setTexts,
                      const ini::Profile& keyFile);
  // The last step of RefreshUiTexts: ActiveAccelerators and the menu's key
  // labels anew from the profile.
  void RebuildAccelerators();
  // A key press through ActiveAccelerators: true when an entry took it (its
  // command was sent, unless the command's menu item is greyed).
  bool TranslateAccelerator(const wxKeyEvent& event);
  // The shortcuts; none until the first rebuild and when the profile has no key.
  std::unique_ptr<wxAcceleratorTable> ActiveAccelerators;
  // The entries of the last rebuild, in the order of the menu walk.
  std::vector<AccelEntry> ActiveEntries;

  // ======================================================================
  // main_window_texts.cpp (texts and languages)
  // ======================================================================
  // Loads the table of LanguageIndex (0 German, 1 English); any other value
  // keeps the texts as they are.
  static void ApplyLanguage();
  void SwitchToGerman();   // 32953
  void SwitchToEnglish();  // 32954
  // Every caption, tooltip and menu text from UiTexts, then the accelerators.
  void RefreshUiTexts();

  // ======================================================================
  // main_window_settings.cpp (settings file and dialog)
  // ======================================================================
  void LoadSettings();  // init step 17
  bool SaveSettings();  // ExitPlayer; false when the file was not stored
  // Writes the settings when they differ from what was last read or
  // written; after every command, and when the popup panel closes.
  void KeepChangedSettings();
  SettingsValues CurrentSettings() const;
  void ShowSettingsDialog();  // 33032
  // The global settings the frame reads, until it reads GlobalSettings itself.
  bool AlwaysShowTreeSetting() const;       // the tree is docked (fixed for the run)
  bool TreeShownSetting() const;            // the docked tree is shown
  bool HideButtonsSetting() const;          // the button bar is hidden
  bool HideCurrentTextLineSetting() const;  // the current-text field is hidden
  // The reading options (ReadingOptions), kept in the settings file:
  // LoadSettings sets them, the transport commands change them.
  int PlaybackVolume = 0;        // 0 to 100, normal 50
  double PlaybackRate = 0.0;     // normal 1.0; 0.0 until a file or a command sets it (normal speed)
  bool SkipFootnotes = false;    // 32785
  bool SkipSidebars = false;     // 32786
  bool SkipProdnotes = false;    // 32787
  bool SkipPageNumbers = false;  // 33011
  bool AutoPlay = true;          // 32840
  // The four styles of the marks (exactly one set by the commands), and
  // their colour: "#" and six lower-case hex digits.
  HighlightStyleFlags HighlightStyle;
  std::string HighlightColor;

  // ======================================================================
  // main_window_transport.cpp (transport and reading options)
  // ======================================================================
  void SyncPlayerControls();     // init step 23
  void TogglePause();            // 32808, button 1050
  void StopPlayback();           // button 1052
  void ToggleMute();             // button 1054
  void FastForward();            // 32805, button 1055
  void Rewind();                 // 32807, button 1051
  void IncreaseRate();           // 32797
  void NormalRate();             // 32801
  void DecreaseRate();           // 32799
  void IncreaseVolume();         // 32793
  void NormalVolume();           // 32800
  void DecreaseVolume();         // 32795
  void ToggleAutoPlay();         // 32840
  void ToggleSkipFootnotes();    // 32785
  void ToggleSkipSidebars();     // 32786
  void ToggleSkipProdnotes();    // 32787
  void ToggleSkipPageNumbers();  // 33011
  void HighlightBackground();    // 32844
  void HighlightItalic();        // 32847
  void HighlightBold();          // 32846
  void HighlightFontColor();     // 32848
  // The popup panel's sliders: the player's volume (0 to 100), and its rate
  // (PlaybackRate follows).
  void SetPlayerVolume(int volume);
  void SetPlayerRate(double rate);
  // The place of the reading position, one rule for all that keeps or
  // resumes it. ReadingTime: where the player stands in the phrase at the
  // selection mark, or that phrase's clip begin when it stands nowhere in
  // it (after the reader's Stop, at the end of its file). TimeForRow: a
  // stored time for that row, kept inside its clip, else the clip's begin.
  // PlayOn: plays on; after the reader's Stop the phrase at the reading
  // position starts again from its clip with the playback loop following.
  double ReadingTime();
  double TimeForRow(int row, double stored);
  void PlayOn();
  // The player's events: the play button shows the pause symbol while it
  // plays; errors are taken off its queue without a word.
  void OnPlayStateChange(int newState);
  void OnPlayerError();
  // The interruption rule (player/app/interruption.h) on this window's player:
  //   DialogInterruption interruption(Interruptible(), AutoPlay);  // around a modal dialog
  //   PausePlaybackForPanel(); ... ResumePlayback();                // a popup panel
  //   MenuInterruption(closed);                                     // each menu open and close
  InterruptiblePlayer& Interruptible() { return m_interruptible; }
  void PausePlaybackForPanel();
  void ResumePlayback();
  void MenuInterruption(bool menuClosed);

  // ======================================================================
  // main_window_panel.cpp (popup panel openers)
  // ======================================================================
  void ShowHeadingPanel();  // button 1045
  void ShowGroupPanel();    // button 1047
  void ShowVolumePanel();   // button 1053
  void ShowSpeedPanel();    // button 1058
  // Buttons 32775 and 1056: the previous or next heading in reading order,
  // of the panel's tree or, while the tree is docked, of the docked tree.
  void SelectPreviousHeadingButton();
  void SelectNextHeadingButton();
  // Shows the panel with that code at the top-left corner of the button.
  void OpenPanelAtButton(int code, int buttonId);

  // ======================================================================
  // main_window_navigation.cpp (page and group navigation)
  // ======================================================================
  void NextPage();       // 32984, button 1061
  void PreviousPage();   // 32982, button 1060
  void GoToPage();       // 32983
  void NextGroup();      // 32991
  void PreviousGroup();  // 32979
  // The row-changed notifications of PageList and DivList: the selected
  // row's heading, then its phrase, starts.
  void JumpToPage(const RowChange& change);
  void JumpToGroup(const RowChange& change);
  // The panel's group list: its entry i (row i of DivList) was chosen.
  void SelectGroupFromPanel(int entry);
  // GoToPage after the page dialog: the page whose text is exactly
  // pageText starts playing, or the not-found message and play. False when
  // not found.
  bool GoToPageText(const std::string& pageText);

  // ======================================================================
  // main_window_bookmarks.cpp (bookmark commands)
  // ======================================================================
  void SetBookmark();        // 32851, button 1062
  void DeleteBookmark();     // 32859
  void NextBookmark();       // 32860
  void PreviousBookmark();   // 32854
  void ShowBookmarkPanel();  // 33034, button 1048
  // BookmarkList's row-changed notification: jumps to the bookmark's phrase and time.
  void JumpToBookmark(const RowChange& change);
  // The panel list's current entry becomes the selected BookmarkList row.
  void SelectBookmarkFromPanel();
  // The reader's move to entry in the panel's bookmark list.
  void PickBookmark(int entry);
  // The panel list's entries: the bookmarks' heading texts.
  std::vector<std::string> BookmarkEntries() const;
  void BindBookmarkEvents();  // with the book tables' columns
  void BookmarkPanelChanged();
  int CurrentBookmark = -1;  // the panel list's current entry, -1 none

  // ======================================================================
  // main_window_search.cpp (search)
  // ======================================================================
  void SearchInHeadings();      // 32861
  void SearchInText();          // 32862
  void SearchInBook();          // 32881
  void NextSearchHit();         // 32863
  void PreviousSearchHit();     // 32858
  void ShowSearchTermsPanel();  // 33035, button 1049
  void JumpToSearchHit(const RowChange& change);
  void SelectSearchHitFromPanel();
  void PickSearchHit(int entry);
  std::vector<std::string> SearchHitEntries() const;
  void SearchPanelChanged();
  // Shows the panel with a list (code 4 bookmarks, 5 hits) at a button.
  void ShowListPanel(int buttonId, int code);
  enum class SearchKind { kHeadings, kText, kBook };
  void RunSearch(SearchKind kind);
  int CurrentSearchHit = -1;  // the panel's search list's current entry

  // ======================================================================
  // main_window_information.cpp (book and title information)
  // ======================================================================
  void ShowBookInfo();            // 33053
  void ShowTitleInfo();           // 33054
  void ShowBookTotalTime();       // 32828
  void ShowBookElapsedTime();     // 32829
  void ShowBookRemainingTime();   // 32830
  void ShowEntryCount();          // 32827
  void ShowLevelCount();          // 32815
  void ShowHeadingNumber();       // 32824
  void ShowHeadingLevel();        // 32825
  void ShowTitleTotalTime();      // 32850
  void ShowTitleElapsedTime();    // 32832
  void ShowTitleRemainingTime();  // 32849
  // The state the information is made of, with the player's position.
  ReadingPlace CurrentReadingPlace(double position);
  void ShowInfoList(bool bookInfo);
  void ShowInformationMessage(int command);

  // ======================================================================
  // main_window_drives.cpp (books on drives, zip books, CD drive doors)
  // ======================================================================
  void OpenFromList();         // 33012
  void ImportZipBook();        // 33050
  void AddCdDriveItems();      // init step 6
  void ToggleCdDrive(int id);  // 1124 .. 1150
  void OpenCdBook(int mode);   // posted by init when OpenCdBookAtStart is set
  bool OpenCdBookAtStartSetting() const;
  // Opens (open true) or closes the tray of the optical drive at that device;
  // true when the tray moved.
  bool MoveCdDoor(bool open, const std::string& drive);
  // The device of each CD drive item, by its index (item id 1124 + index).
  std::vector<std::string> CdDriveDevices;

  // ======================================================================
  // main_window_help.cpp (help, key assignment, update check)
  // ======================================================================
  void ShowHelp();                 // 32867, F1
  void ShowKeyAssignmentDialog();  // 33033
  // These are in main_window_update.cpp:
  // Starts the check (the server is asked off the window's thread) and
  // handles its answer once it is in; one check at a time.
  void CheckForUpdates(int tell);  // posted by init when CheckUpdatesAtStart is set
  void CheckForUpdatesFromMenu();  // 33056: tells also that there is none
  bool CheckUpdatesAtStartSetting() const;
  // Whether an update check is waiting for the server.
  bool UpdateCheckRunning() const { return m_updateCheck != nullptr; }

 private:
  void BindMessageMap();
  void UndoToolkitTick(const wxCommandEvent& event);
  void OnCloseWindow(wxCloseEvent& event);
  void OnFirstPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnButtonKey(wxKeyEvent& event);
  // What the window does when it goes away: free the accelerators, the
  // panel and the tooltips, and play the closing sound. Runs once.
  void OnDestroyWindow();
  // The teardown rule's steps (see the header comment): cut off every
  // source of calls into the window, then destroy it once no nested event
  // loop runs. Both run once.
  void CutOffCallbacks();
  void FinishClose();
  bool TryBefore(wxEvent& event) override;
  bool m_closing = false;       // ExitPlayer has begun
  bool m_closePending = false;  // a close came while a book opened
  int m_opening = 0;            // OpenBook is running (nested opens count)
  bool m_cutOff = false;
  std::unique_ptr<wxTimer> m_finishTimer;  // retries FinishClose while a nested loop runs
  // A script of the text view or a modal dialog runs its own event loop now.
  bool InNestedLoop() const;

  // main_window_update.cpp: the update check waiting for its answer (its
  // request's thread, its poll timer, its pause of playback).
  friend struct UpdateCheckRun;
  void OnUpdateCheckTick();
  void FinishUpdateCheck();
  std::shared_ptr<UpdateCheckRun> m_updateCheck;

  // main_window_keys.cpp
  void OnKeyProfileCharHook(wxKeyEvent& event);
  bool m_keyHandlersBound = false;
  // The focused window, the text view when the focus is in one of its inner
  // widgets; nullptr when no window of the player has it.
  wxWindow* FocusedWindow() const;
  bool FocusInTextView() const;
  bool FocusInDockedTree() const;
  // Space in the text view, the player or the current-text field: pause.
  bool SpaceTogglesPause() const;
  // Whether window is (still) this window or one inside it; never followed.
  bool IsWindowOfThisFrame(const wxWindow* window) const;
  // Tab: text view, current-text field, first button, docked tree, each stop
  // left out when its setting hides it.
  void MoveFocusAlongRing();
  // F6: into the docked tree and back, or the panel's heading tree.
  void ShowStructureView();
  void OpenTreePanelFromStructureView();
  void ShowHeadingTreePanelAt(const wxPoint& where);
  // Alt+letter (a menu's mnemonic) and F10 open a menu of the bar from any
  // control, the page included.
  bool OpenMenuByKey(const wxKeyEvent& event);
  void OnMainMenuOpen(wxMenuEvent& event);
  void OnMainMenuClose(wxMenuEvent& event);
  int m_openMenus = 0;  // menus of the bar shown at the moment

  // main_window_navigation.cpp
  void BindNavigationEvents();
  void JumpToRowPhrase(BookTable& table, bool parIdMatches);
  void UpdatePageMenu();
  void StepGroup(int step);

  // main_window_settings.cpp: the settings' lines as last read or written.
  std::vector<std::string> m_keptSettings;

  // main_window_resume.cpp: the next moment of playing at which the
  // position is written again.
  std::chrono::steady_clock::time_point m_nextPlaceKept{};

  // main_window_transport.cpp
  void BindTransportEvents();
  void Wind(bool forward);
  void StepVolume(int step);
  bool ToggleCheckedOption(int id, bool& option);
  void SetHighlightStyle(int id);
  void ChooseHighlightColour(int id, uint32_t initial);
  void ContinueAfterStop();
  bool m_readerStopped = false;  // the stop button stopped the player, no heading's end
  // The heading GoToHeading started last (-1: none): the reading goes on
  // from it whatever the tree's selection shows.
  int m_playingHeading = -1;
  MediaPlayerInterruptible m_interruptible{MediaPlayer};

  // main_window_playback.cpp
  void BindPlaybackEvents();
  void ApplyRateAndVolume();
  void ShowPageOfPhrase(const std::string& textId, const std::string& parId);
  void SelectNeighbourPhrase(int step);
  // The phrase commands: the next or previous phrase, heard (see OnNextPhrase).
  void StepPhraseForReader(int step);
  void ClearSearchHits();
  void OnHighlightTimer();
  void OnWatchTimer();
  void GoToNextHeadingAtEnd();
  void ReturnToHeadingStart();
  wxTimer m_highlightTimer;  // timer 1
  wxTimer m_watchTimer;      // timer 2
  void OnTextViewComplete(const std::string& address);
  void OnCompletesWaitingTimer();
  std::function<void(const std::string&)> m_textViewComplete;  // the text view's own handler
  // Pages that completed while a marking ran, handled in turn once it is
  // done; the timer looks again a moment later (timer 3).
  std::vector<std::string> m_completesWaiting;
  wxTimer m_completesTimer;

  bool m_loaded = false;
  int m_templateButtonSide = 0;  // the buttons' side as the template gives it
  bool m_destroyHandled = false;
  wxPanel* m_client = nullptr;
  wxWindow* m_playerWindow = nullptr;
  std::array<wxBitmapButton*, 19> m_buttons{};
  std::unique_ptr<DBusEndpoint> m_dbus;
};
