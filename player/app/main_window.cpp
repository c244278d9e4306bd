#include "player/app/main_window.h"

#include <unistd.h>
#include <wx/bmpbuttn.h>
#include <wx/dataview.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <climits>
#include <map>

#include "platform/dbus_endpoint.h"
#include "platform/desktop_window.h"
#include "platform/gtk_widgets.h"
#include "platform/prompts.h"
#include "platform/trace.h"
#include "platform/ui_sound.h"
#include "platform/x11_windows.h"
#include "player/app/about_dialog.h"
#include "player/app/accessible_name.h"
#include "player/app/control_ids.h"
#include "player/app/heading_tree_ctrl.h"
#include "player/app/main_layout.h"
#include "player/app/popup_panel.h"
#include "player/book/folders.h"

wxMenuBar* MainMenuHandle = nullptr;

namespace {

// The toolkit warns about ids above 32766 (a limit of another platform's
// menus). Ours are fixed by the key profiles and work here: let those two
// warnings pass silently and hand every other failed check on.
wxAssertHandler_t g_nextAssertHandler = nullptr;

void FilterIdAsserts(const wxString& file, int line, const wxString& func, const wxString& cond,
                     const wxString& msg) {
  if (msg == "invalid id value" || msg == "invalid itemid value") return;
  if (g_nextAssertHandler) g_nextAssertHandler(file, line, func, cond, msg);
}

// Counts the modal dialogs running (each runs an event loop of its own).
class ModalDepth : public wxModalDialogHook {
 public:
  static int Count() {
    static ModalDepth* hook = [] {
      auto* h = new ModalDepth;
      h->Register();
      return h;
    }();
    return hook->m_depth;
  }

 private:
  int Enter(wxDialog*) override {
    ++m_depth;
    return wxID_NONE;
  }
  void Exit(wxDialog*) override { --m_depth; }
  int m_depth = 0;
};

}  // namespace

void RegisterControlIds() {
  static bool done = false;
  if (done) return;
  done = true;
  g_nextAssertHandler = wxSetAssertHandler(FilterIdAsserts);
  for (const auto& entry : kControlIdNames) wxXmlResource::GetXRCID(entry.name, entry.id);
}

namespace {

// The normal and the focus bitmap of each button, by resource number; the
// buttons in the reading order of the bar (the order of the arrow keys).
struct ButtonBitmaps {
  int id;
  int normal;
  int focus;
};
constexpr ButtonBitmaps kButtonBitmaps[] = {
    {kIdButtonOpenBook, 156, 157},    {kIdButtonHeadings, 154, 153},
    {kIdButtonGroups, 150, 149},      {kIdButtonSearches, 152, 151},
    {kIdButtonBookmarks, 148, 147},   {kIdButtonSetBookmark, 185, 186},
    {kIdButtonSpeed, 181, 182},       {kIdButtonVolume, 171, 170},
    {kIdButtonMute, 161, 160},        {kIdButtonPlay, 175, 174},
    {kIdButtonStop, 173, 172},        {kIdButtonRewind, 167, 166},
    {kIdButtonForward, 169, 168},     {kIdButtonPreviousHeading, 189, 190},
    {kIdButtonNextHeading, 192, 191}, {kIdButtonPreviousPhrase, 179, 180},
    {kIdButtonNextPhrase, 177, 178},  {kIdButtonPreviousPage, 187, 188},
    {kIdButtonNextPage, 193, 194},
};

using Handler = void (CFennick2Dlg::*)();
struct CommandEntry {
  int id;
  Handler handler;
};

// The message map: menu commands (also sent by the keyboard shortcuts).
const CommandEntry kCommandMap[] = {
    // DAISY
    {kCmdOpenBook, &CFennick2Dlg::OpenBookFromFile},
    {kCmdLastBook, &CFennick2Dlg::OpenLastBook},
    {kCmdChangeVolume, &CFennick2Dlg::ChangeBookVolume},
    {kCmdOpenFromList, &CFennick2Dlg::OpenFromList},
    {kCmdOpenZip, &CFennick2Dlg::ImportZipBook},
    {kCmdBookInformation, &CFennick2Dlg::ShowBookInfo},
    {kCmdTitleInformation, &CFennick2Dlg::ShowTitleInfo},
    {kCmdGerman, &CFennick2Dlg::SwitchToGerman},
    {kCmdEnglish, &CFennick2Dlg::SwitchToEnglish},
    {kCmdExit, &CFennick2Dlg::ExitPlayer},
    // information commands that only other programs send
    {kCmdBookTotalTime, &CFennick2Dlg::ShowBookTotalTime},
    {kCmdBookElapsedTime, &CFennick2Dlg::ShowBookElapsedTime},
    {kCmdBookRemainingTime, &CFennick2Dlg::ShowBookRemainingTime},
    {kCmdEntryCount, &CFennick2Dlg::ShowEntryCount},
    {kCmdLevelCount, &CFennick2Dlg::ShowLevelCount},
    {kCmdHeadingNumber, &CFennick2Dlg::ShowHeadingNumber},
    {kCmdHeadingLevel, &CFennick2Dlg::ShowHeadingLevel},
    {kCmdTitleTotalTime, &CFennick2Dlg::ShowTitleTotalTime},
    {kCmdTitleElapsedTime, &CFennick2Dlg::ShowTitleElapsedTime},
    {kCmdTitleRemainingTime, &CFennick2Dlg::ShowTitleRemainingTime},
    // Navigation
    {kCmdNextPhrase, &CFennick2Dlg::OnNextPhrase},
    {kCmdPreviousPhrase, &CFennick2Dlg::OnPreviousPhrase},
    {kCmdNextGroup, &CFennick2Dlg::NextGroup},
    {kCmdPreviousGroup, &CFennick2Dlg::PreviousGroup},
    {kCmdNextPage, &CFennick2Dlg::NextPage},
    {kCmdPreviousPage, &CFennick2Dlg::PreviousPage},
    {kCmdGoToPage, &CFennick2Dlg::GoToPage},
    {kCmdSkipFootnotes, &CFennick2Dlg::ToggleSkipFootnotes},
    {kCmdSkipSidebars, &CFennick2Dlg::ToggleSkipSidebars},
    {kCmdSkipProdnotes, &CFennick2Dlg::ToggleSkipProdnotes},
    {kCmdSkipPageNumbers, &CFennick2Dlg::ToggleSkipPageNumbers},
    {kCmdNavigationSwitch, &CFennick2Dlg::OnNavigationSwitch},
    // Audio
    {kCmdVolumeUp, &CFennick2Dlg::IncreaseVolume},
    {kCmdVolumeNormal, &CFennick2Dlg::NormalVolume},
    {kCmdVolumeDown, &CFennick2Dlg::DecreaseVolume},
    {kCmdSpeedUp, &CFennick2Dlg::IncreaseRate},
    {kCmdSpeedNormal, &CFennick2Dlg::NormalRate},
    {kCmdSpeedDown, &CFennick2Dlg::DecreaseRate},
    {kCmdWindForward, &CFennick2Dlg::FastForward},
    {kCmdWindBackward, &CFennick2Dlg::Rewind},
    {kCmdPauseContinue, &CFennick2Dlg::TogglePause},
    {kCmdAutoPlay, &CFennick2Dlg::ToggleAutoPlay},
    // Text
    {kCmdHighlightBackground, &CFennick2Dlg::HighlightBackground},
    {kCmdHighlightItalic, &CFennick2Dlg::HighlightItalic},
    {kCmdHighlightBold, &CFennick2Dlg::HighlightBold},
    {kCmdHighlightColour, &CFennick2Dlg::HighlightFontColor},
    {kCmdTextSwitch, &CFennick2Dlg::OnTextSwitch},
    {kCmdBrailleFocus, &CFennick2Dlg::OnBrailleFocus},
    // Bookmarks
    {kCmdSetBookmark, &CFennick2Dlg::SetBookmark},
    {kCmdDeleteBookmark, &CFennick2Dlg::DeleteBookmark},
    {kCmdNextBookmark, &CFennick2Dlg::NextBookmark},
    {kCmdPreviousBookmark, &CFennick2Dlg::PreviousBookmark},
    {kCmdBookmarkList, &CFennick2Dlg::ShowBookmarkPanel},
    // Search
    {kCmdSearchHeadings, &CFennick2Dlg::SearchInHeadings},
    {kCmdSearchText, &CFennick2Dlg::SearchInText},
    {kCmdSearchBook, &CFennick2Dlg::SearchInBook},
    {kCmdNextSearchHit, &CFennick2Dlg::NextSearchHit},
    {kCmdPreviousSearchHit, &CFennick2Dlg::PreviousSearchHit},
    {kCmdSearchList, &CFennick2Dlg::ShowSearchTermsPanel},
    // Settings
    {kCmdGlobalSettings, &CFennick2Dlg::ShowSettingsDialog},
    {kCmdKeyAssignment, &CFennick2Dlg::ShowKeyAssignmentDialog},
    // ?
    {kCmdHelp, &CFennick2Dlg::ShowHelp},
    {kCmdCheckUpdate, &CFennick2Dlg::CheckForUpdatesFromMenu},
    {kCmdAbout, &CFennick2Dlg::ShowAboutBox},
};

// The message map: the buttons of the button bar.
const CommandEntry kButtonMap[] = {
    {kIdButtonOpenBook, &CFennick2Dlg::OpenBookFromFile},
    {kIdButtonHeadings, &CFennick2Dlg::ShowHeadingPanel},
    {kIdButtonGroups, &CFennick2Dlg::ShowGroupPanel},
    {kIdButtonVolume, &CFennick2Dlg::ShowVolumePanel},
    {kIdButtonSpeed, &CFennick2Dlg::ShowSpeedPanel},
    {kIdButtonBookmarks, &CFennick2Dlg::ShowBookmarkPanel},
    {kIdButtonSearches, &CFennick2Dlg::ShowSearchTermsPanel},
    {kIdButtonPlay, &CFennick2Dlg::TogglePause},
    {kIdButtonStop, &CFennick2Dlg::StopPlayback},
    {kIdButtonMute, &CFennick2Dlg::ToggleMute},
    {kIdButtonSetBookmark, &CFennick2Dlg::SetBookmark},
    {kIdButtonRewind, &CFennick2Dlg::Rewind},
    {kIdButtonForward, &CFennick2Dlg::FastForward},
    {kIdButtonPreviousHeading, &CFennick2Dlg::SelectPreviousHeadingButton},
    {kIdButtonNextHeading, &CFennick2Dlg::SelectNextHeadingButton},
    {kIdButtonPreviousPhrase, &CFennick2Dlg::OnPreviousPhrase},
    {kIdButtonNextPhrase, &CFennick2Dlg::OnNextPhrase},
    {kIdButtonPreviousPage, &CFennick2Dlg::PreviousPage},
    {kIdButtonNextPage, &CFennick2Dlg::NextPage},
};

// The window's resources are loaded once per process.
bool LoadWindowResources() {
  static int loaded = -1;
  if (loaded < 0) {
    RegisterControlIds();
    wxXmlResource* res = wxXmlResource::Get();
    res->InitAllHandlers();
    res->AddHandler(HeadingTreeCtrl::NewXmlHandler());
    wxInitAllImageHandlers();
    const wxString folder = wxString::FromUTF8(ProgramFolder + "xrc/");
    loaded = res->Load(folder + "main_window.xrc") && res->Load(folder + "main_menu.xrc");
  }
  return loaded == 1;
}

}  // namespace

CFennick2Dlg::CFennick2Dlg() {
  ModalDepth::Count();  // the count starts before any dialog can run
  if (!LoadWindowResources()) return;
  wxXmlResource* res = wxXmlResource::Get();
  if (!res->LoadFrame(this, nullptr, "IDD_FENNICK2_DIALOG")) return;
  wxMenuBar* menu = res->LoadMenuBar("IDR_MENU_131");
  if (!menu) return;
  SetMenuBar(menu);

  // The window icon: icon 128.
  wxIcon icon;
  icon.CopyFromBitmap(LoadButtonBitmap(128));
  if (icon.IsOk()) SetIcon(icon);

  // Bind the controls to their members (what a dialog's data exchange does).
  m_client = XRCCTRL(*this, "ID_CLIENT", wxPanel);
  DockedTreeCaption = XRCCTRL(*this, "ID_DOCKED_TREE_CAPTION", wxStaticText);
  DockedTree = XRCCTRL(*this, "ID_DOCKED_TREE", HeadingTreeCtrl);
  TextViewCaption = XRCCTRL(*this, "ID_TEXT_VIEW_CAPTION", wxStaticText);
  CurrentTextCaption = XRCCTRL(*this, "ID_CURRENT_TEXT_CAPTION", wxStaticText);
  CurrentTextField = XRCCTRL(*this, "ID_CURRENT_TEXT", wxTextCtrl);
  m_playerWindow = XRCCTRL(*this, "ID_MEDIA_PLAYER", wxPanel);
  for (size_t i = 0; i < kButtonIds.size(); ++i)
    m_buttons[i] = wxDynamicCast(FindWindow(kButtonIds[i]), wxBitmapButton);
  // The template's texts are the buttons' captions until the texts are set.
  for (wxBitmapButton* button : m_buttons)
    if (button && button->GetToolTip())
      a11y::SetAccessibleName(button, button->GetToolTip()->GetTip().utf8_string());
  m_loaded = m_client && DockedTree && CurrentTextField && m_playerWindow && DockedTreeCaption &&
             TextViewCaption && CurrentTextCaption &&
             std::all_of(m_buttons.begin(), m_buttons.end(), [](auto* b) { return b != nullptr; });
  if (!m_loaded) return;
  // The buttons' side as the template gives it at the desktop's text size;
  // the layout may make them smaller where the window is narrow.
  m_templateButtonSide = Button(kIdButtonHeadings)->GetSize().GetHeight();

  CreateTextView();
  LoadPageZoom();
  // The text view heads the keyboard order, before the current-text field.
  if (wxWindow* view = TextViewWindow()) view->MoveBeforeInTabOrder(TextViewCaption);

  BindMessageMap();
  BindTransportEvents();
  BindNavigationEvents();

  // The interface for other programs; a bus or a name that is not to be had
  // leaves the player working without it.
  m_dbus = std::make_unique<DBusEndpoint>();
  m_dbus->OnQueryFocus = [this] { return OnQueryFocus(); };
  m_dbus->OnFocusTextView = [this] { OnFocusTextView(); };
  m_dbus->OnCommand = [this](uint32_t id, std::string& error) { return OnCommandMessage(id, error); };
  // A second start brings this window back through here: the window itself
  // knows its state on any desktop, X11 or Wayland.
  m_dbus->OnPresent = [this](const std::string& token) {
    return m_closing ? 0u : static_cast<uint32_t>(BringBackWindow(this, token));
  };
  m_dbus->Start();
}

CFennick2Dlg::~CFennick2Dlg() {
  // A window deleted without ExitPlayer (the tests make and drop windows)
  // goes by the same rule: nothing calls into it once its members go.
  m_closing = true;
  CutOffCallbacks();
  OnDestroyWindow();
}

void CFennick2Dlg::Later(std::function<void()> f) {
  CallAfter([this, f = std::move(f)] {
    if (!m_closing) f();
  });
}

void CFennick2Dlg::BindMessageMap() {
  for (const auto& entry : kCommandMap) {
    const Handler handler = entry.handler;
    Bind(
        wxEVT_MENU,
        [this, handler](wxCommandEvent& event) {
          UndoToolkitTick(event);
          (this->*handler)();
          KeepChangedSettings();
        },
        entry.id);
  }
  for (const auto& entry : kButtonMap) {
    const Handler handler = entry.handler;
    Bind(
        wxEVT_BUTTON,
        [this, handler](wxCommandEvent&) {
          (this->*handler)();
          KeepChangedSettings();
        },
        entry.id);
  }
  Bind(
      wxEVT_MENU, [this](wxCommandEvent& event) { ToggleCdDrive(event.GetId()); }, kCmdCdDriveFirst,
      kCmdCdDriveLast);
  for (wxBitmapButton* button : m_buttons) button->Bind(wxEVT_KEY_DOWN, &CFennick2Dlg::OnButtonKey, this);
  Bind(wxEVT_CLOSE_WINDOW, &CFennick2Dlg::OnCloseWindow, this);
  m_client->Bind(wxEVT_PAINT, &CFennick2Dlg::OnFirstPaint, this);
  m_client->Bind(wxEVT_SIZE, &CFennick2Dlg::OnSize, this);
}

void CFennick2Dlg::UndoToolkitTick(const wxCommandEvent& event) {
  // A check item chosen in the open menu has had its tick turned by the
  // toolkit before its command comes; by a key or from another program it
  // has not. The commands decide from the tick as the reader saw it, so
  // the toolkit's turn is taken back first and every way of choosing does
  // the same. (A radio item cannot be unticked; its command ticks it.)
  if (!wxDynamicCast(event.GetEventObject(), wxMenu)) return;
  wxMenuBar* bar = GetMenuBar();
  wxMenuItem* item = bar ? bar->FindItem(event.GetId()) : nullptr;
  if (item && item->GetKind() == wxITEM_CHECK) item->Check(!item->IsChecked());
}

bool CFennick2Dlg::OnInitDialog() {
  // 1. The controls were bound by the constructor.
  // 2. The start sound, without waiting.
  PlayUISound("KelOrvaneStarted.wav", false);
  // 3. The tooltips: each button carries its own; switch them on.
  wxToolTip::Enable(true);
  ToolTipsCreated = true;
  // 4.
  ResumePending = 0;
  FocusBeforePanel = nullptr;
  TreeReturnFocus = nullptr;
  // 5. The normal and focus bitmaps of the 19 buttons.
  for (const auto& b : kButtonBitmaps) {
    if (wxBitmapButton* button = Button(b.id)) {
      button->SetBitmap(LoadButtonBitmap(b.normal));
      button->SetBitmapFocus(LoadButtonBitmap(b.focus));
    }
  }
  // 6. One eject/insert item per CD drive in the first menu.
  AddCdDriveItems();
  // 7.
  WindowMenu = GetMenuBar();
  MainMenuHandle = WindowMenu;
  // 8, 9. A key profile exists from here on.
  SeedKeyProfile();
  // 10. Captions, tooltips and menu texts (German at this point), then the shortcuts.
  RefreshUiTexts();
  // 11. The popup panel, hidden.
  Panel = new CChild(this);
  // 12. The about item belongs to the window menu, which on this desktop is the
  //     window manager's own: the player cannot add to it. About stays in "?".
  // 13. The window icon was set by the constructor, for all sizes.
  // 14. The columns of the book tables.
  CreateBookTableColumns();
  // 15. Centred, then shown maximised (showing lays the controls out once).
  Centre();
  Maximize();
  Show();
  // Without a window manager nobody maximises: take the screen ourselves.
  // Only on X11: under Wayland the compositor maximises (the X display
  // beside it, if any, is not this window's) and a size asked for undoes it.
  if (ToolkitDesktop() == DesktopKind::kX11)
    if (X11TopLevels display; display.Connected() && !display.WindowManagerRunning())
      SetSize(wxGetClientDisplayRect());
  // 16. The current folder, without its trailing "/" (the root keeps it).
  {
    char buffer[PATH_MAX] = {};
    if (getcwd(buffer, sizeof buffer - 1)) StartFolder = buffer;
    if (StartFolder.size() > 1 && StartFolder.back() == '/') StartFolder.pop_back();
  }
  // 17. The settings (they need the menu, the player and StartFolder).
  LoadSettings();
  // 18. The heading tree in use, fixed for the life of the window.
  TocTree = AlwaysShowTreeSetting() ? DockedTree : Panel->Tree();
  // 19.
  LayoutControls();
  // 20. Empty book tables, the start page.
  ResetBookView();
  // 21. The ranges of the panel's sliders come with the panel's controls.
  // 22. The player control stays hidden.
  m_playerWindow->Hide();
  // 23. Mute button, volume and sliders from the player.
  SyncPlayerControls();
  // 24.
  OnFocusTextView();
  // 25, 26. Long actions run once the window is on screen, the CD book first.
  if (OpenCdBookAtStartSetting()) Later([this] { OpenCdBook(1); });
  if (CheckUpdatesAtStartSetting()) Later([this] { CheckForUpdates(0); });
  // 27.
  return false;
}

void CFennick2Dlg::ExitPlayer() {
  Trace(std::string("close: asked") + (m_closing ? ", already closing" : "") +
        (m_destroyHandled ? ", already gone" : "") + (m_opening > 0 ? ", while a book opens" : ""));
  if (m_closing || m_destroyHandled) return;
  // A book that is opening blocks the window or runs a dialog of its own:
  // the close is done as soon as the opening is over (OpenBook).
  if (m_opening > 0) {
    m_closePending = true;
    return;
  }
  m_closing = true;
  // 1. The open book's reading state.
  if (BookOpen) {
    BookOpen = false;
    KillPlaybackTimers();
    WriteLastBookFile();
    SavePosition();
    SaveBookmarks();
  }
  // 2. In every case, the settings; then what could not be stored.
  SaveSettings();
  TellSaveFailures();
  // 3. End the window: it goes from the screen at once, nothing calls into
  //    it any more, its resources go after the closing sound.
  Hide();
  CutOffCallbacks();
  OnDestroyWindow();
  FinishClose();
}

void CFennick2Dlg::CutOffCallbacks() {
  if (m_cutOff) return;
  m_cutOff = true;
  // Timers 1 and 2, and the close's own.
  KillPlaybackTimers();
  // An update check still asking: its timer stops, its request is left to
  // end by itself, and it resumes nothing.
  m_updateCheck.reset();
  // The text view: WebKit's events, pages on their way, scripts.
  if (TextView) TextView->CutOff();
  m_textViewComplete = nullptr;
  m_completesTimer.Stop();
  m_completesWaiting.clear();
  // The prompts played in turn, with what was to follow them; the media
  // player: its bus watch, queued events and handlers.
  StopUISounds();
  MediaPlayer.Shutdown();
  // Other programs.
  m_dbus.reset();
  // The book tables' notifications.
  for (BookTable* table : {&HeadingList, &ParList, &PageList, &BookmarkList, &SearchHitList, &DivList})
    table->SetRowChangedHandler(nullptr);
  // The popup panel, with whatever it holds.
  if (Panel) {
    Panel->Destroy();
    Panel = nullptr;
  }
}

namespace {
// A timer that runs a function (no event reaches the window for it).
class CallbackTimer : public wxTimer {
 public:
  explicit CallbackTimer(std::function<void()> f) : m_f(std::move(f)) {}
  void Notify() override { m_f(); }

 private:
  std::function<void()> m_f;
};
}  // namespace

bool CFennick2Dlg::InNestedLoop() const {
  return CExplorer1_textview::ScriptRunning() || ModalDepth::Count() > 0;
}

void CFennick2Dlg::FinishClose() {
  // Inside a nested event loop (a script of the text view waiting for its
  // result, a modal dialog) the code that started that loop returns into
  // this window afterwards: it goes only once no such loop runs.
  if (CExplorer1_textview::ScriptRunning() || ModalDepth::Count() > 0) {
    if (!m_finishTimer)
      Trace(std::string("close: waiting for ") +
            (CExplorer1_textview::ScriptRunning() ? "a script of the page" : "a modal loop"));
    if (!m_finishTimer) m_finishTimer = std::make_unique<CallbackTimer>([this] { FinishClose(); });
    m_finishTimer->StartOnce(20);
    return;
  }
  if (m_finishTimer) m_finishTimer->Stop();
  Trace("close: the window goes");
  Destroy();
}

bool CFennick2Dlg::TryBefore(wxEvent& event) {
  // A closing window takes no more commands, keys, timer ticks or deferred calls.
  if (m_closing) {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MENU || type == wxEVT_BUTTON || type == wxEVT_TIMER || type == wxEVT_CHAR_HOOK ||
        type == wxEVT_KEY_DOWN || type == wxEVT_CHAR || type == wxEVT_ASYNC_METHOD_CALL)
      return true;
  }
  return wxFrame::TryBefore(event);
}

void CFennick2Dlg::OnCloseWindow(wxCloseEvent&) {
  // The close box, Alt+F4 from the window manager, the window menu's Close.
  ExitPlayer();
}

void CFennick2Dlg::OnDestroyWindow() {
  if (m_destroyHandled) return;
  m_destroyHandled = true;
  if (m_finishTimer) m_finishTimer->Stop();
  // Accelerators belong to the window and go with it.
  if (Panel) {
    Panel->Destroy();
    Panel = nullptr;
  }
  ToolTipsCreated = false;
  if (!UpdaterStarted) PlayUISound("KelOrvaneClosed.wav", true);
}

void CFennick2Dlg::OnButtonKey(wxKeyEvent& event) {
  // The arrow keys move along the button bar in its reading order, round at
  // either end, as a dialog moves between the buttons of one group.
  int step = 0;
  switch (event.GetKeyCode()) {
    case WXK_LEFT:
    case WXK_UP:
    case WXK_NUMPAD_LEFT:
    case WXK_NUMPAD_UP:
      step = -1;
      break;
    case WXK_RIGHT:
    case WXK_DOWN:
    case WXK_NUMPAD_RIGHT:
    case WXK_NUMPAD_DOWN:
      step = 1;
      break;
  }
  if (step == 0 || event.HasAnyModifiers()) {
    event.Skip();
    return;
  }
  // kButtonBitmaps lists the buttons in the bar's reading order.
  constexpr int count = static_cast<int>(std::size(kButtonBitmaps));
  for (int i = 0; i < count; ++i) {
    if (kButtonBitmaps[i].id != event.GetId()) continue;
    const int next = (i + step + count) % count;
    if (wxBitmapButton* button = Button(kButtonBitmaps[next].id)) button->SetFocus();
    return;
  }
  event.Skip();
}

void CFennick2Dlg::OnFirstPaint(wxPaintEvent& event) {
  // The window manager draws the icon of a minimised window.
  if (IsShown() && !FirstPaintDone) {
    FirstPaintDone = true;
    LayoutControls();
  }
  event.Skip();
}

void CFennick2Dlg::OnSize(wxSizeEvent& event) {
  event.Skip();
  if (m_loaded && IsShown()) LayoutControls();
}

uint32_t CFennick2Dlg::OnQueryFocus() {
  wxWindow* focus = wxWindow::FindFocus();
  // The web view's inner widgets are the text view's too.
  if (!focus && IsActive() && NativeFocusWithin(this, TextViewWindow())) focus = TextViewWindow();
  if (!focus) return kQueryFocusTag;
  // A control made of several windows (the heading tree) has the focus in an
  // inner window with an id of the toolkit's own: the control is what counts.
  while (focus->GetId() < 0 && focus->GetParent() && !focus->IsTopLevel()) focus = focus->GetParent();
  return kQueryFocusTag | (static_cast<uint32_t>(focus->GetId()) & 0xFFFFu);
}

bool CFennick2Dlg::OnCommandMessage(uint32_t id, std::string& error) {
  const auto handles = [id](const auto& map) {
    return std::any_of(std::begin(map), std::end(map),
                       [id](const CommandEntry& e) { return e.id == static_cast<int>(id); });
  };
  const bool isButton = handles(kButtonMap) && !handles(kCommandMap);
  const bool isCdDrive = id >= static_cast<uint32_t>(kCmdCdDriveFirst) &&
                         id <= static_cast<uint32_t>(kCmdCdDriveLast) && GetMenuBar() &&
                         GetMenuBar()->FindItem(static_cast<int>(id));
  if (!handles(kCommandMap) && !isButton && !isCdDrive) {
    error = "The window has no command " + std::to_string(id);
    return false;
  }
  // Greyed items guard the commands that need a book, a bookmark or a hit.
  const auto greyed = [this, id] {
    wxMenuBar* bar = GetMenuBar();
    wxMenuItem* item = bar ? bar->FindItem(static_cast<int>(id)) : nullptr;
    return item && !bar->IsEnabled(static_cast<int>(id));
  };
  if (!isButton && greyed()) {
    error = "Command " + std::to_string(id) + " is not available now";
    return false;
  }
  // The window's pending calls go with it, so a close meanwhile runs nothing.
  CallAfter([this, id, isButton, greyed] {
    if (TraceOn()) Trace("command " + std::to_string(id) + " from the bus");
    if (isButton) {
      if (wxWindow* button = FindWindow(static_cast<int>(id))) {
        wxCommandEvent click(wxEVT_BUTTON, static_cast<int>(id));
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
      }
      return;
    }
    if (greyed()) return;
    wxCommandEvent command(wxEVT_MENU, static_cast<int>(id));
    command.SetEventObject(this);
    ProcessWindowEvent(command);
  });
  return true;
}

void CFennick2Dlg::OnFocusTextView() {
  if (wxWindow* view = TextViewWindow()) view->SetFocus();
}

void CFennick2Dlg::OnNavigationSwitch() {
  NavigationFocus = true;
  ShowHeadingPanel();
}

void CFennick2Dlg::OnTextSwitch() {
  NavigationFocus = false;
  OnFocusTextView();
}

void CFennick2Dlg::OnBrailleFocus() {
  if (HideCurrentTextLineSetting())
    OnFocusTextView();
  else
    CurrentTextField->SetFocus();
}

wxBitmap CFennick2Dlg::LoadButtonBitmap(int number) {
  // Read once: the play button changes its picture at every change of file.
  // Kept to the end of the process, never destroyed after the toolkit.
  static auto& loaded = *new std::map<std::string, wxBitmap>;
  const std::string path = ProgramFolder + "bitmaps/" + std::to_string(number) + ".png";
  if (const auto found = loaded.find(path); found != loaded.end()) return found->second;
  wxBitmap bitmap;
  if (access(path.c_str(), R_OK) == 0) bitmap.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
  if (bitmap.IsOk()) loaded.emplace(path, bitmap);
  return bitmap;
}

void CFennick2Dlg::SetButtonCaption(int id, const std::string& text) {
  if (wxBitmapButton* button = Button(id)) a11y::SetAccessibleName(button, text);
}

void CFennick2Dlg::SetButtonToolTip(int id, const std::string& text) {
  if (wxBitmapButton* button = Button(id)) button->SetToolTip(wxString::FromUTF8(text));
}

wxBitmapButton* CFennick2Dlg::Button(int id) const {
  for (size_t i = 0; i < kButtonIds.size(); ++i)
    if (kButtonIds[i] == id) return m_buttons[i];
  return nullptr;
}

// ---------------------------------------------------------------------------
// Layout: every control placed from the client size and the settings, in
// pixels (player/app/main_layout), with the sizes the controls need at the
// desktop's text size: the captions as tall as their text, the buttons as the
// template gives them but never wider than the bar has room for.

void CFennick2Dlg::LayoutControls() {
  if (!m_loaded) return;
  const bool hideButtons = HideButtonsSetting();
  const bool hideCurrentText = HideCurrentTextLineSetting();
  const bool treeShown = TreeShownSetting();

  // 1. The sizes the controls need, read anew each time.
  MainLayoutInput in;
  in.buttonSide = m_templateButtonSide;
  // A picture with the button's frame and focus ring around it (6 pixels a side).
  for (wxBitmapButton* button : m_buttons)
    in.smallestButton = std::max(in.smallestButton, button->GetBitmapLabel().GetHeight() + 12);
  in.fieldHeight = CurrentTextField->GetSize().GetHeight();
  for (wxStaticText* caption : {DockedTreeCaption, TextViewCaption, CurrentTextCaption})
    in.captionHeight = std::max(in.captionHeight, caption->GetBestSize().GetHeight());
  // 2. A window taller than the screen moves to its top, 50 pixels lower than it.
  const wxRect desktop = wxGetClientDisplayRect();
  if (GetSize().GetHeight() > desktop.GetHeight())
    SetSize(GetPosition().x, desktop.GetTop(), GetSize().GetWidth(), desktop.GetHeight() - 50);
  // 3.
  const wxSize client = m_client->GetClientSize();
  in.clientWidth = client.GetWidth();
  in.clientHeight = client.GetHeight();
  in.hideButtons = hideButtons;
  in.hideCurrentText = hideCurrentText;
  in.treeShown = treeShown;
  const MainLayout layout = ComputeMainLayout(in);
  const auto place = [](wxWindow* window, const LayoutRect& r) {
    if (window) window->SetSize(r.x, r.y, r.width, r.height);
  };
  // 4. The button bar.
  if (!hideButtons) {
    const int slots[] = {kIdButtonOpenBook,
                         0,
                         kIdButtonHeadings,
                         kIdButtonGroups,
                         kIdButtonSearches,
                         kIdButtonBookmarks,
                         kIdButtonSetBookmark,
                         0,
                         kIdButtonSpeed,
                         kIdButtonVolume,
                         kIdButtonMute,
                         kIdButtonPlay,
                         kIdButtonStop,
                         kIdButtonRewind,
                         kIdButtonForward,
                         0,
                         kIdButtonPreviousHeading,
                         kIdButtonNextHeading,
                         kIdButtonPreviousPhrase,
                         kIdButtonNextPhrase,
                         kIdButtonPreviousPage,
                         kIdButtonNextPage};
    for (size_t i = 0; i < std::size(slots); ++i)
      if (slots[i]) place(Button(slots[i]), layout.slots[i]);
  }
  // 5.-7. The captions, the docked tree, the page and the current-text field.
  if (treeShown) {
    place(DockedTreeCaption, layout.treeCaption);
    place(DockedTree, layout.tree);
  }
  place(TextViewCaption, layout.viewCaption);
  place(TextViewWindow(), layout.view);
  if (!hideCurrentText) {
    place(CurrentTextCaption, layout.fieldCaption);
    place(CurrentTextField, layout.field);
  }
  // 8.
  DockedTree->Show(treeShown);
  DockedTreeCaption->Show(treeShown);
  CurrentTextField->Show(!hideCurrentText);
  CurrentTextCaption->Show(!hideCurrentText);
  for (wxBitmapButton* button : m_buttons) button->Show(!hideButtons);
  // 9.
  if (wxMenuBar* menu = GetMenuBar()) menu->Enable(kCmdBrailleFocus, !hideCurrentText);
  // 10. The player control keeps its place, hidden.
  place(m_playerWindow, layout.player);
}

// ---------------------------------------------------------------------------

void CFennick2Dlg::ShowAboutBox() { CAboutDlg(this).Run(); }
