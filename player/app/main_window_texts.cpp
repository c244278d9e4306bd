// The language of the user interface: the two language commands and the
// refresh that sets every text of the main window from UiTexts. Menu items
// are set by their position, so the order of menu 131 is fixed; an item set
// keeps its state (greyed, checked) and a popup item its submenu.
#include <wx/menu.h>
#include <wx/stattext.h>

#include "player/app/accessible_name.h"
#include "player/app/control_ids.h"
#include "player/app/heading_tree_ctrl.h"
#include "player/app/main_window.h"
#include "player/app/ui_texts.h"

namespace {

// Step 1 and 2: each button of the button bar, its caption and tooltip.
struct ButtonText {
  int id;
  int text;
};
constexpr ButtonText kButtonTexts[] = {
    {kIdButtonOpenBook, 218},
    {kIdButtonHeadings, 219},
    {kIdButtonGroups, 220},
    {kIdButtonBookmarks, 221},
    {kIdButtonSearches, 222},
    {kIdButtonPlay, 223},
    {kIdButtonStop, 224},
    {kIdButtonVolume, 225},
    {kIdButtonMute, 226},
    {kIdButtonRewind, 227},
    {kIdButtonForward, 228},
    {kIdButtonSpeed, 229},
    {kIdButtonPreviousHeading, 230},
    {kIdButtonNextHeading, 231},
    {kIdButtonPreviousPhrase, 232},
    {kIdButtonNextPhrase, 233},
    {kIdButtonPreviousPage, 234},
    {kIdButtonNextPage, 235},
    {kIdButtonSetBookmark, 236},
};

// Step 4: the menus of the bar, by position.
constexpr int kMenuTexts[] = {100, 101, 102, 103, 104, 105, 208, 168};

// Steps 5 and 9: items by position in their menu (sub = -1) or in the
// submenu at `position` (item `sub` of it).
struct ItemText {
  int menu;
  int position;
  int sub;
  int text;
};
constexpr ItemText kItemTexts[] = {
    // DAISY (the items before the CD drive items; Exit is the last item)
    {kMenuDaisy, 0, -1, 107},
    {kMenuDaisy, 1, -1, 172},
    {kMenuDaisy, 2, -1, 260},
    {kMenuDaisy, 3, -1, 108},
    {kMenuDaisy, 4, -1, 109},
    {kMenuDaisy, 6, -1, 110},
    {kMenuDaisy, 7, -1, 111},
    {kMenuDaisy, 9, -1, 112},
    // Navigation
    {kMenuNavigation, 0, -1, 124},
    {kMenuNavigation, 0, 0, 129},
    {kMenuNavigation, 0, 1, 130},
    {kMenuNavigation, 1, -1, 125},
    {kMenuNavigation, 1, 0, 131},
    {kMenuNavigation, 1, 1, 132},
    {kMenuNavigation, 2, -1, 126},
    {kMenuNavigation, 2, 0, 133},
    {kMenuNavigation, 2, 1, 134},
    {kMenuNavigation, 2, 3, 135},
    {kMenuNavigation, 3, -1, 127},
    {kMenuNavigation, 3, 0, 136},
    {kMenuNavigation, 3, 1, 137},
    {kMenuNavigation, 3, 2, 138},
    {kMenuNavigation, 3, 3, 139},
    {kMenuNavigation, 5, -1, 128},
    // Audio
    {kMenuAudio, 0, -1, 140},
    {kMenuAudio, 0, 0, 145},
    {kMenuAudio, 0, 1, 146},
    {kMenuAudio, 0, 2, 147},
    {kMenuAudio, 1, -1, 141},
    {kMenuAudio, 1, 0, 148},
    {kMenuAudio, 1, 1, 149},
    {kMenuAudio, 1, 2, 150},
    {kMenuAudio, 2, -1, 142},
    {kMenuAudio, 2, 0, 151},
    {kMenuAudio, 2, 1, 152},
    {kMenuAudio, 4, -1, 143},
    {kMenuAudio, 5, -1, 144},
    // Text
    {kMenuText, 0, -1, 153},
    {kMenuText, 0, 0, 155},
    {kMenuText, 0, 1, 156},
    {kMenuText, 0, 2, 157},
    {kMenuText, 0, 3, 158},
    {kMenuText, 2, -1, 154},
    {kMenuText, 3, -1, 243},
    // Bookmarks
    {kMenuBookmarks, 0, -1, 159},
    {kMenuBookmarks, 1, -1, 160},
    {kMenuBookmarks, 3, -1, 161},
    {kMenuBookmarks, 4, -1, 162},
    {kMenuBookmarks, 5, -1, 239},
    // Search
    {kMenuSearch, 0, -1, 163},
    {kMenuSearch, 1, -1, 164},
    {kMenuSearch, 2, -1, 165},
    {kMenuSearch, 4, -1, 166},
    {kMenuSearch, 5, -1, 167},
    {kMenuSearch, 6, -1, 239},
    // Settings
    {kMenuSettings, 0, -1, 209},
    {kMenuSettings, 1, -1, 210},
    // Help
    {kMenuHelp, 0, -1, 168},
    {kMenuHelp, 2, -1, 169},
};

wxString Text(int index) { return wxString::FromUTF8(UiTexts[index]); }

wxMenuItem* ItemAt(wxMenu* menu, int position) {
  if (!menu || position < 0 || static_cast<size_t>(position) >= menu->GetMenuItemCount()) return nullptr;
  return menu->FindItemByPosition(position);
}

// The bare text: the key label after the tab is added by the shortcuts' rebuild.
void SetItemText(wxMenuItem* item, int text) {
  if (item && !item->IsSeparator()) item->SetItemLabel(Text(text));
}

// Puts the radio mark on the item. The toolkit remembers a radio item as
// checked after another item of its group took the mark, and then ignores a
// new check: clear that memory first.
void MarkRadioItem(wxMenuItem* item) {
  if (item->IsChecked()) return;
  item->Check(false);
  item->Check(true);
}

}  // namespace

void CFennick2Dlg::ApplyLanguage() {
  if (LanguageIndex == 0) LoadGermanTexts();
  if (LanguageIndex == 1) LoadEnglishTexts();
}

void CFennick2Dlg::SwitchToGerman() {
  LanguageIndex = 0;
  ApplyLanguage();
  if (!BookOpen && TextView) {
    StartPageShown = true;
    TextView->Navigate(StartFolder + UiTexts[42]);
  }
  RefreshUiTexts();
}

void CFennick2Dlg::SwitchToEnglish() {
  LanguageIndex = 1;
  ApplyLanguage();
  if (!BookOpen && TextView) {
    StartPageShown = true;
    TextView->Navigate(StartFolder + UiTexts[42]);
  }
  RefreshUiTexts();
}

void CFennick2Dlg::RefreshUiTexts() {
  // 1, 2. The buttons' captions (their accessible names) and tooltips, and the captions.
  for (const ButtonText& b : kButtonTexts) {
    SetButtonCaption(b.id, UiTexts[b.text]);
    SetButtonToolTip(b.id, UiTexts[b.text]);
  }
  DockedTreeCaption->SetLabel(Text(259));
  TextViewCaption->SetLabel(Text(246));
  CurrentTextCaption->SetLabel(Text(247));
  // A screen reader names the three controls by their captions (without
  // the mnemonic's mark).
  auto name = [](int index) { return wxStripMenuCodes(Text(index), wxStrip_Mnemonics).utf8_string(); };
  a11y::SetAccessibleNameThrough(DockedTree, name(259));
  a11y::SetAccessibleNameThrough(TextViewWindow(), name(246));
  a11y::SetAccessibleNameThrough(CurrentTextField, name(247));

  wxMenuBar* bar = GetMenuBar();
  if (!bar) return;
  // 3. The update check, by command, enabled.
  if (wxMenuItem* item = bar->FindItem(kCmdCheckUpdate)) {
    item->SetItemLabel(Text(273));
    item->Enable(true);
  }
  // 4. The menus of the bar.
  for (size_t i = 0; i < std::size(kMenuTexts) && i < bar->GetMenuCount(); ++i)
    bar->SetMenuLabel(i, Text(kMenuTexts[i]));
  // 5, 9. The items by position.
  for (const ItemText& t : kItemTexts) {
    if (static_cast<size_t>(t.menu) >= bar->GetMenuCount()) continue;
    wxMenuItem* item = ItemAt(bar->GetMenu(t.menu), t.position);
    if (t.sub >= 0) item = item ? ItemAt(item->GetSubMenu(), t.sub) : nullptr;
    SetItemText(item, t.text);
  }
  // 6. The language marks; the two texts are fixed.
  wxMenuItem* german = bar->FindItem(kCmdGerman);
  wxMenuItem* english = bar->FindItem(kCmdEnglish);
  if (german && english) {
    if (LanguageIndex == 0) {
      MarkRadioItem(german);
      german->Enable(false);
      english->Enable(true);
    } else if (LanguageIndex == 1) {
      MarkRadioItem(english);
      english->Enable(false);
      german->Enable(true);
    } else if (LanguageIndex == 6) {
      // A radio pair always has one item on here; both are offered.
      german->Enable(true);
      english->Enable(true);
    }
  }
  // 7. The CD drive items read the eject word again, whatever their door state:
  //    the drive's name stays, the word after it is the current language's.
  wxMenu* daisy = bar->GetMenuCount() > kMenuDaisy ? bar->GetMenu(kMenuDaisy) : nullptr;
  if (daisy) {
    for (wxMenuItem* item : daisy->GetMenuItems()) {
      const int id = item->GetId();
      if (id < kCmdCdDriveFirst || id > kCmdCdDriveLast) continue;
      const wxString label = item->GetItemLabel().BeforeFirst('\t');
      const int space = label.Find(' ', true);
      const wxString drive = space == wxNOT_FOUND ? label + " " : label.Left(space + 1);
      item->SetItemLabel(drive + Text(206));
      item->Enable(true);
    }
    // 8. The last item, whatever the number of drive items before it: Exit.
    if (daisy->GetMenuItemCount() > 0) SetItemText(ItemAt(daisy, daisy->GetMenuItemCount() - 1), 113);
  }
  // 10. The shortcuts and their labels in the menu; the rebuild redraws the menu bar.
  RebuildAccelerators();
}
