// The key profile: seeding "Active.kbd" at the first start, the menu walk
// that turns the profile into accelerators and key labels, and the
// translation of key presses through those accelerators.
#include <wx/accel.h>
#include <wx/bmpbuttn.h>
#include <wx/dataview.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <vector>

#include "platform/gtk_widgets.h"
#include "platform/ini_profile.h"
#include "platform/ui_sound.h"
#include "platform/virtual_keys.h"
#include "player/app/app.h"
#include "player/app/control_ids.h"
#include "player/app/global_settings.h"
#include "player/app/heading_tree_ctrl.h"
#include "player/app/key_profile.h"
#include "player/app/main_window.h"
#include "player/app/popup_panel.h"
#include "player/book/folders.h"

namespace {

constexpr uint8_t kDefaultFlags = kFVirtKey | kFNoInvert;

}  // namespace

// The default key table, in the order of the resource it came from.
const AccelEntry kDefaultKeys[kDefaultKeyCount] = {
    {kDefaultFlags | kFAlt, 65, 32840},      // Audio > Autom. Wiedergabe: Alt+A
    {kDefaultFlags | kFAlt, 115, 32772},     // DAISY > Beenden: Alt+F4
    {kDefaultFlags | kFAlt, 76, 32780},      // DAISY > Letztes: Alt+L
    {kDefaultFlags | kFControl, 79, 32774},  // DAISY > Öffnen: Ctrl+O
    {kDefaultFlags, 79, 33012},              // DAISY > Von Liste: O
    {kDefaultFlags | kFAlt, 87, 33009},      // DAISY > Wechseln: Alt+W
    {kDefaultFlags | kFShift, 87, 32799},    // Geschwindigkeit > langsamer: Shift+W
    {kDefaultFlags | kFControl, 87, 32801},  // Geschwindigkeit > normal: Ctrl+W
    {kDefaultFlags, 87, 32797},              // Geschwindigkeit > schneller: W
    {kDefaultFlags, 71, 32991},              // Gruppe > nächste: G
    {kDefaultFlags | kFShift, 71, 32979},    // Gruppe > vorherige: Shift+G
    {kDefaultFlags, 76, 32793},              // Lautstärke > lauter: L
    {kDefaultFlags | kFShift, 76, 32795},    // Lautstärke > leiser: Shift+L
    {kDefaultFlags | kFControl, 76, 32800},  // Lautstärke > normal: Ctrl+L
    {kDefaultFlags | kFAlt, 77, 32859},      // Lesezeichen > Löschen: Alt+M
    {kDefaultFlags, 77, 32860},              // Lesezeichen > Nächstes: M
    {kDefaultFlags | kFControl, 77, 32851},  // Lesezeichen > Setzen: Ctrl+M
    {kDefaultFlags | kFShift, 77, 32854},    // Lesezeichen > Vorheriges: Shift+M
    {kDefaultFlags, 78, 32965},              // Navigation > Ebenen anzeigen: N
    {kDefaultFlags | kFShift, 80, 32779},    // Phrase > rückwärts: Shift+P
    {kDefaultFlags, 80, 32778},              // Phrase > vorwärts: P
    {kDefaultFlags | kFAlt, 83, 32983},      // Seite > Gehe zu: Alt+S
    {kDefaultFlags, 83, 32984},              // Seite > nächste: S
    {kDefaultFlags | kFShift, 83, 32982},    // Seite > vorherige: Shift+S
    {kDefaultFlags | kFShift, 85, 32807},    // Spulen > rückwärts: Shift+U
    {kDefaultFlags, 85, 32805},              // Spulen > vorwärts: U
    {kDefaultFlags, 82, 32863},              // Suche > Nächstes: R
    {kDefaultFlags | kFShift, 82, 32858},    // Suche > Vorheriges: Shift+R
    {kDefaultFlags, 84, 32966},              // Text > Text fokussieren: T
    {kDefaultFlags, 32, 32808},              // Audio > Pause/Fortsetzen: Space
};

int MenuCommandCount = 0;

std::string KeyValueOfEntry(const AccelEntry& entry) {
  int modifiers = 0;
  if (entry.flags & kFShift) modifiers |= kProfileShift;
  if (entry.flags & kFControl) modifiers |= kProfileCtrl;
  if (entry.flags & kFAlt) modifiers |= kProfileAlt;
  return IntToText(entry.key) + "\\" + IntToText(modifiers);
}

bool EntryOfKeyValue(const std::string& value, int cmd, AccelEntry& entry) {
  const std::size_t slash = value.find('\\');
  if (slash == std::string::npos) return false;
  // As the C library reads a number: leading digits, 0 when there are none.
  const int key = std::atoi(value.substr(0, slash).c_str());
  const int modifiers = std::atoi(value.substr(slash + 1).c_str());
  entry.flags = kFVirtKey;
  if (modifiers & kProfileAlt) entry.flags |= kFAlt;
  if (modifiers & kProfileCtrl) entry.flags |= kFControl;
  if (modifiers & kProfileShift) entry.flags |= kFShift;
  entry.key = static_cast<uint16_t>(key);
  entry.cmd = static_cast<uint16_t>(cmd);
  return true;
}

std::string KeyLabel(int vk, int profileFlags) {
  std::string label;
  if (profileFlags & kProfileCtrl) label += CtrlKeyName + "+";
  if (profileFlags & kProfileAlt) label += AltKeyName + "+";
  if (profileFlags & kProfileShift) label += ShiftKeyName + "+";
  return label + wxString::FromUTF8(LayoutKeyName(vk)).Upper().utf8_string();
}

namespace {

int ProfileFlagsOfEntry(const AccelEntry& entry) {
  return ((entry.flags & kFShift) ? kProfileShift : 0) | ((entry.flags & kFControl) ? kProfileCtrl : 0) |
         ((entry.flags & kFAlt) ? kProfileAlt : 0);
}

// The entry as the toolkit matches key presses; not ok for a virtual key
// that no key press delivers (such as 0, the profile's "no key").
wxAcceleratorEntry ToolkitEntry(const AccelEntry& entry) {
  int flags = wxACCEL_NORMAL;
  if (entry.flags & kFControl) flags |= wxACCEL_CTRL;
  if (entry.flags & kFAlt) flags |= wxACCEL_ALT;
  if (entry.flags & kFShift) flags |= wxACCEL_SHIFT;
  return wxAcceleratorEntry(flags, WxKeyCodeOfVirtualKey(entry.key), entry.cmd);
}

// What follows the tab in a menu text. The toolkit reads that part as the
// item's shortcut and shows it in the desktop's own words, so it must name the
// same key it triggers: the label when the toolkit reads it so, else the
// toolkit's own spelling of the key. "" when the toolkit has no name for it.
wxString MenuKeyText(const std::string& label, const AccelEntry& entry) {
  const wxAcceleratorEntry wanted = ToolkitEntry(entry);
  if (!wanted.IsOk()) return "";
  const wxString text = wxString::FromUTF8(label);
  wxAcceleratorEntry read;
  if (read.FromString("\t" + text) && read.GetFlags() == wanted.GetFlags() &&
      read.GetKeyCode() == wanted.GetKeyCode()) {
    return text;
  }
  return wanted.ToRawString();
}

bool CopyFileWhole(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  const std::string temp = to + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    out.flush();
    if (!out) {
      std::filesystem::remove(temp);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, to, ec);
  if (ec) std::filesystem::remove(temp, ec);
  return !ec;
}

}  // namespace

int CFennick2Dlg::ApplyKeyProfile(wxMenuBar* menuBar, std::vector<AccelEntry>* entries, int index, int* count,
                                  bool setTexts) {
  ReadModifierKeyNames();
  if (!menuBar) return index;
  // One read of the profile for the whole walk; the count pass reads none.
  const ini::Profile keyFile = entries ? ini::Profile::Read(KeyFilePath) : ini::Profile();
  // The menus of the bar are the sub-menus of the walk's root.
  for (size_t i = 0; i < menuBar->GetMenuCount(); ++i) {
    int local = 0;
    index = ApplyKeyProfile(menuBar->GetMenu(i), entries, index, &local, setTexts, keyFile);
    *count += local;
  }
  return index;
}

int CFennick2Dlg::ApplyKeyProfile(wxMenu* menu, std::vector<AccelEntry>* entries, int index, int* count,
                                  bool setTexts, const ini::Profile& keyFile) {
  // 1. The modifier names, as the layout gives them now.
  ReadModifierKeyNames();
  if (!menu) return index;
  // 2. Every item, from the first to the last.
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (wxMenu* sub = item->GetSubMenu()) {
      int local = 0;
      index = ApplyKeyProfile(sub, entries, index, &local, setTexts, keyFile);
      *count += local;
      continue;
    }
    const int id = item->GetId();
    if (id == 0 || item->IsSeparator()) continue;
    *count += 1;
    if (!entries) continue;
    const std::string value = KeyFileValue(keyFile, IntToText(id), "", "Keys");
    std::string label;
    AccelEntry entry;
    if (EntryOfKeyValue(value, id, entry)) {
      if (index >= 0 && static_cast<size_t>(index) < entries->size()) (*entries)[index] = entry;
      label = KeyLabel(entry.key, ProfileFlagsOfEntry(entry));
      ++index;
    }
    if (setTexts) {
      // The text without the label of an earlier rebuild, so that no item
      // carries two labels or keeps the label of a key it no longer has.
      wxMenuBar* bar = GetMenuBar();
      wxMenuItem* target = bar ? bar->FindItem(id) : nullptr;
      if (!target) target = item;
      const wxString text = target->GetItemLabel().BeforeFirst('\t');
      const wxString keyText = label.empty() ? wxString() : MenuKeyText(label, entry);
      const wxString wanted = keyText.empty() ? text : text + "\t" + keyText;
      if (wanted != target->GetItemLabel()) target->SetItemLabel(wanted);
    }
  }
  // 3.
  return index;
}

void CFennick2Dlg::SeedKeyProfile() {
  namespace fs = std::filesystem;
  std::error_code ec;
  // 1. The delivered profile, never over an existing one.
  if (!fs::exists(KeyFilePath, ec)) CopyFileWhole(ProgramFolder + "Documents/Default.kbd", KeyFilePath);
  // 2. Else the built-in keys, as many as the menu has command items.
  if (fs::exists(KeyFilePath, ec)) return;
  ApplyKeyProfile(MainMenuHandle, nullptr, 0, &MenuCommandCount, false);
  if (MenuCommandCount <= 0) return;
  std::vector<AccelEntry> buffer;
  try {
    buffer.resize(MenuCommandCount);
  } catch (const std::bad_alloc&) {
    return;
  }
  const int copied = std::min(MenuCommandCount, kDefaultKeyCount);
  for (int i = 0; i < copied; ++i) buffer[i] = kDefaultKeys[i];
  for (int i = 0; i < copied; ++i)
    WriteKeyFileValue(IntToText(buffer[i].cmd), KeyValueOfEntry(buffer[i]), "Keys");
}

void CFennick2Dlg::RebuildAccelerators() {
  if (!m_keyHandlersBound) {
    // Shortcuts are looked up before the focused control sees the key: the
    // frame's char hook comes first. (The window's own key routing, when it
    // takes the char hook over, calls TranslateAccelerator first instead.)
    Bind(wxEVT_CHAR_HOOK, &CFennick2Dlg::OnKeyProfileCharHook, this);
    Bind(wxEVT_HELP, [this](wxHelpEvent&) { ShowHelp(); });
    Bind(wxEVT_MENU_OPEN, &CFennick2Dlg::OnMainMenuOpen, this);
    Bind(wxEVT_MENU_CLOSE, &CFennick2Dlg::OnMainMenuClose, this);
    m_keyHandlersBound = true;
  }
  // 1.
  ActiveAccelerators.reset();
  ActiveEntries.clear();
  // 2. Count pass.
  ApplyKeyProfile(MainMenuHandle, nullptr, 0, &MenuCommandCount, false);
  // 3. Build pass, which also puts the labels into the menu.
  if (MenuCommandCount > 0) {
    std::vector<AccelEntry> buffer;
    try {
      buffer.resize(MenuCommandCount);
    } catch (const std::bad_alloc&) {
      buffer.clear();
    }
    if (!buffer.empty()) {
      int local = 0;
      const int n = ApplyKeyProfile(MainMenuHandle, &buffer, 0, &local, true);
      ActiveEntries.assign(buffer.begin(), buffer.begin() + std::min<size_t>(n, buffer.size()));
      // Entries for keys that no press delivers (virtual key 0) can never
      // match; the toolkit's table takes only the others.
      std::vector<wxAcceleratorEntry> table;
      for (const AccelEntry& entry : ActiveEntries) {
        const wxAcceleratorEntry toolkit = ToolkitEntry(entry);
        if (toolkit.IsOk()) table.push_back(toolkit);
      }
      if (!table.empty()) {
        ActiveAccelerators =
            std::make_unique<wxAcceleratorTable>(static_cast<int>(table.size()), table.data());
      }
    }
  }
  // 4.
  if (wxMenuBar* bar = GetMenuBar()) bar->Refresh();
}

bool CFennick2Dlg::TranslateAccelerator(const wxKeyEvent& event) {
  if (!ActiveAccelerators || !ActiveAccelerators->IsOk()) return false;
  // The first entry for the key decides, as in the menu walk's order.
  const int cmd = ActiveAccelerators->GetCommand(event);
  if (cmd == -1) return false;
  // A greyed command is not sent by its shortcut either; the key is used up.
  wxMenuBar* bar = GetMenuBar();
  if (wxMenuItem* item = bar ? bar->FindItem(cmd) : nullptr; item && !item->IsEnabled()) return true;
  wxCommandEvent command(wxEVT_MENU, cmd);
  command.SetEventObject(this);
  ProcessWindowEvent(command);
  return true;
}

void CFennick2Dlg::OnKeyProfileCharHook(wxKeyEvent& event) {
  // An open menu takes every key for itself.
  if (m_openMenus > 0) {
    event.Skip();
    return;
  }
  // The shortcuts of the key profile first: a shortcut on one of the fixed
  // keys below takes it.
  if (TranslateAccelerator(event)) return;
  if (ZoomForKey(event)) return;
  const int key = event.GetKeyCode();
  // Keys with Alt, and F10, have no fixed meaning: the menu bar's own keys.
  if (event.AltDown() || key == WXK_F10) {
    if (OpenMenuByKey(event)) return;
    event.Skip();
    return;
  }
  switch (key) {
    case WXK_SPACE:
      if (SpaceTogglesPause()) {
        TogglePause();
        return;
      }
      break;
    case WXK_ESCAPE:
      // The main window never closes on Esc.
      return;
    case WXK_F1:
      ShowHelp();
      return;
    case WXK_TAB:
      if (FocusedWindow()) {
        MoveFocusAlongRing();
        return;
      }
      break;
    case WXK_F6:
      ShowStructureView();
      return;
    default:
      break;
  }
  // The page's own keys scroll it, as a browser does; the toolkit would move
  // the focus to another control with the arrow keys instead.
  if (TextView && FocusInTextView() && TextView->ScrollForKey(key, event.ShiftDown(), event.ControlDown()))
    return;
  event.Skip();
}

// ---------------------------------------------------------------------------
// The fixed keys: where the focus is, the focus ring, the structure view.

wxWindow* CFennick2Dlg::FocusedWindow() const {
  wxWindow* focus = wxWindow::FindFocus();
  // The web view's inner widgets are not known to the toolkit.
  auto* self = const_cast<CFennick2Dlg*>(this);
  if (!focus && self->IsActive() && NativeFocusWithin(self, TextViewWindow())) focus = TextViewWindow();
  return focus;
}

bool CFennick2Dlg::FocusInTextView() const {
  wxWindow* view = TextViewWindow();
  if (!view) return false;
  wxWindow* focus = FocusedWindow();
  if (!focus) return false;
  if (focus->GetId() == kIdTextView || (focus->GetParent() && focus->GetParent()->GetId() == kIdTextView))
    return true;
  for (wxWindow* w = focus; w; w = w->GetParent())
    if (w == view) return true;
  return NativeFocusWithin(const_cast<CFennick2Dlg*>(this), view);
}

bool CFennick2Dlg::SpaceTogglesPause() const {
  wxWindow* focus = FocusedWindow();
  if (!focus) return false;
  const int id = focus->GetId();
  const int parent = focus->GetParent() ? focus->GetParent()->GetId() : 0;
  return id == kIdTextView || id == kIdMediaPlayer || id == kIdCurrentTextField || parent == kIdTextView ||
         FocusInTextView();
}

bool CFennick2Dlg::IsWindowOfThisFrame(const wxWindow* window) const {
  // Compared, never followed: the window may be gone.
  if (!window) return false;
  std::vector<const wxWindow*> open = {this};
  while (!open.empty()) {
    const wxWindow* w = open.back();
    open.pop_back();
    if (w == window) return true;
    for (const wxWindow* child : w->GetChildren()) open.push_back(child);
  }
  return false;
}

bool CFennick2Dlg::FocusInDockedTree() const {
  for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
    if (w == DockedTree) return true;
  return false;
}

void CFennick2Dlg::MoveFocusAlongRing() {
  const bool hideText = HideCurrentTextLineSetting();
  const bool hideButtons = HideButtonsSetting();
  const bool treeShown = TreeShownSetting();
  wxWindow* view = TextViewWindow();
  wxWindow* firstButton = Button(kIdButtonOpenBook);
  wxWindow* target = nullptr;
  if (FocusInTextView()) {
    if (!hideText)
      target = CurrentTextField;
    else if (!hideButtons)
      target = firstButton;
    else if (treeShown)
      target = DockedTree;
  } else if (wxWindow::FindFocus() == CurrentTextField) {
    if (!hideButtons)
      target = firstButton;
    else
      target = treeShown ? DockedTree : view;
  } else if (FocusInDockedTree()) {
    target = view;
  } else {
    target = treeShown ? DockedTree : view;
  }
  if (target) target->SetFocus();
}

void CFennick2Dlg::ShowStructureView() {
  // 1. Back from the docked tree.
  if (TreeShownSetting() && FocusInDockedTree()) {
    if (IsWindowOfThisFrame(TreeReturnFocus) && TreeReturnFocus != DockedTree)
      TreeReturnFocus->SetFocus();
    else
      OnFocusTextView();
    return;
  }
  // 2. No headings, no book: nothing at all.
  if (!TocTree || TocTree->Count() == 0) return;
  // 3. The level of the current heading.
  const int level = std::max(1, TocTree->Level(TocTree->GetSelection()));
  // 4, 5.
  PlayUISound("StructureView.wav", true);
  if (GlobalSettings.SoundOnHeadingChange) PlayUISound("Level" + std::to_string(level) + ".wav", true);
  // 6. Into the docked tree.
  if (TreeShownSetting()) {
    TreeReturnFocus = FocusedWindow();
    DockedTree->SetFocus();
    return;
  }
  // 7. The heading tree of the popup panel.
  OpenTreePanelFromStructureView();
}

void CFennick2Dlg::OpenTreePanelFromStructureView() {
  PausePlaybackForPanel();
  FocusBeforePanel = FocusedWindow();
  // The panel shows its heading tree at button 1045 (in screen coordinates),
  // whether the button bar is shown or not.
  if (wxWindow* button = Button(kIdButtonHeadings)) ShowHeadingTreePanelAt(button->GetScreenPosition());
}

void CFennick2Dlg::ShowHeadingTreePanelAt(const wxPoint& where) {
  if (Panel) Panel->ShowPanel(kPanelHeadings, where.x, where.y);
}

// ---------------------------------------------------------------------------
// The menu bar: its keys from every control, and listening paused while
// one of its menus is open.

bool CFennick2Dlg::OpenMenuByKey(const wxKeyEvent& event) {
  wxMenuBar* bar = GetMenuBar();
  if (!bar) return false;
  const int key = event.GetKeyCode();
  // F10 is the toolkit's own key for the menu bar, from every control.
  if (key == WXK_F10) return false;
  if (!event.AltDown() || event.ControlDown() || key <= 32 || key >= 127) return false;
  // The first menu whose mnemonic is the key.
  const wxString wanted = wxString(static_cast<wxChar>(key)).Lower();
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
    if (!bar->IsEnabledTop(i)) continue;
    const wxString label = bar->GetMenuLabel(i);
    const int amp = label.Find('&');
    if (amp == wxNOT_FOUND || static_cast<size_t>(amp) + 1 >= label.size()) continue;
    if (wxString(label[amp + 1]).Lower() == wanted) return OpenMenuOfBar(bar, static_cast<int>(i), true);
  }
  return false;
}

void CFennick2Dlg::OnMainMenuOpen(wxMenuEvent& event) {
  event.Skip();
  ++m_openMenus;
  MenuInterruption(false);
}

void CFennick2Dlg::OnMainMenuClose(wxMenuEvent& event) {
  event.Skip();
  // A close the toolkit sends with no menu of ours open (late, after a
  // dialog or a new book) closes nothing: it must not pause what plays now.
  if (m_openMenus == 0) return;
  --m_openMenus;
  // Passing from one menu of the bar to the next closes no menu bar.
  if (m_openMenus > 0) return;
  MenuInterruption(true);
}
