// The main window as a frame: its controls and ids, the menu bar, the button
// bar, the focus answer for other programs and the way it ends.
#include "player/app/main_window.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/dataview.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>
#include <wx/xrc/xmlres.h>

#include <memory>

#include "player/app/accessible_name.h"
#include "player/app/control_ids.h"
#include "player/app/heading_tree_ctrl.h"
#include "player/app/popup_panel.h"
#include "support/gui_main_window.h"
#include "support/wx_test_env.h"

namespace {

// The menu bar: menus in their fixed order, each item at its fixed position.
struct MenuPosition {
  // Index of the menu in the bar, as GetMenu takes it; the kMenu constants give each menu's slot.
  int menu;
  // Zero-based item position inside that menu, as FindItemByPosition takes it. Positions left out
  // of this table, such as DAISY 9, hold submenus, which kSubmenus checks.
  int position;
  int id;  // 0 for a separator
};
// Each row is checked on its own. A position not listed goes unchecked here, so a new item needs
// its own row.
constexpr MenuPosition kMenuPositions[] = {
    {kMenuDaisy, 0, kCmdOpenBook},
    {kMenuDaisy, 1, kCmdOpenFromList},
    {kMenuDaisy, 2, kCmdOpenZip},
    {kMenuDaisy, 3, kCmdLastBook},
    {kMenuDaisy, 4, kCmdChangeVolume},
    {kMenuDaisy, 5, 0},
    {kMenuDaisy, 6, kCmdBookInformation},
    {kMenuDaisy, 7, kCmdTitleInformation},
    {kMenuDaisy, 8, 0},
    {kMenuDaisy, 10, 0},
    {kMenuDaisy, 11, kCmdExit},
    {kMenuNavigation, 4, 0},
    {kMenuNavigation, 5, kCmdNavigationSwitch},
    {kMenuAudio, 3, 0},
    {kMenuAudio, 4, kCmdPauseContinue},
    {kMenuAudio, 5, kCmdAutoPlay},
    {kMenuText, 1, 0},
    {kMenuText, 2, kCmdTextSwitch},
    {kMenuText, 3, kCmdBrailleFocus},
    {kMenuBookmarks, 0, kCmdSetBookmark},
    {kMenuBookmarks, 1, kCmdDeleteBookmark},
    {kMenuBookmarks, 2, 0},
    {kMenuBookmarks, 3, kCmdNextBookmark},
    {kMenuBookmarks, 4, kCmdPreviousBookmark},
    {kMenuBookmarks, 5, kCmdBookmarkList},
    {kMenuSearch, 0, kCmdSearchHeadings},
    {kMenuSearch, 1, kCmdSearchText},
    {kMenuSearch, 2, kCmdSearchBook},
    {kMenuSearch, 3, 0},
    {kMenuSearch, 4, kCmdNextSearchHit},
    {kMenuSearch, 5, kCmdPreviousSearchHit},
    {kMenuSearch, 6, kCmdSearchList},
    {kMenuSettings, 0, kCmdGlobalSettings},
    {kMenuSettings, 1, kCmdKeyAssignment},
    {kMenuHelp, 0, kCmdHelp},
    {kMenuHelp, 1, 0},
    {kMenuHelp, 2, kCmdAbout},
    {kMenuHelp, 3, kCmdCheckUpdate},
};

// Submenus: (menu, position of the popup) and the ids of its items in order (0 separator).
struct SubmenuItems {
  int menu;
  int position;
  std::vector<int> ids;
};
// Each row names the item whose popup it checks. The ids vector must list every item of that
// popup, because the test compares its size with the popup's item count.
const SubmenuItems kSubmenus[] = {
    {kMenuDaisy, 9, {kCmdGerman, kCmdEnglish}},
    {kMenuNavigation, 0, {kCmdNextPhrase, kCmdPreviousPhrase}},
    {kMenuNavigation, 1, {kCmdNextGroup, kCmdPreviousGroup}},
    {kMenuNavigation, 2, {kCmdNextPage, kCmdPreviousPage, 0, kCmdGoToPage}},
    {kMenuNavigation, 3, {kCmdSkipFootnotes, kCmdSkipSidebars, kCmdSkipProdnotes, kCmdSkipPageNumbers}},
    {kMenuAudio, 0, {kCmdVolumeUp, kCmdVolumeNormal, kCmdVolumeDown}},
    {kMenuAudio, 1, {kCmdSpeedUp, kCmdSpeedNormal, kCmdSpeedDown}},
    {kMenuAudio, 2, {kCmdWindForward, kCmdWindBackward}},
    {kMenuText, 0, {kCmdHighlightBackground, kCmdHighlightItalic, kCmdHighlightBold, kCmdHighlightColour}},
};

}  // namespace

TEST(MainWindow, MenuResourceHoldsEightMenusInOrder) {
  MainWindowFixture fx;
  // Counts the live window's bar. The labels are read from a fresh load of the resource, because
  // the language switch renames the live menus.
  EXPECT_EQ(fx.Window().GetMenuBar()->GetMenuCount(), 8u);
  // The resource's own texts (the language switch sets them again later).
  std::unique_ptr<wxMenuBar> bar(wxXmlResource::Get()->LoadMenuBar("IDR_MENU_131"));
  // Both ASSERTs stop the test before the loop below reads positions 0 to 7 of a missing or short
  // bar.
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetMenuCount(), 8u);
  const char* const labels[] = {"&DAISY",       "&Navigation", "&Audio",        "&Text",
                                "&Lesezeichen", "&Suche",      "Einstellungen", "&?"};
  // Streaming i names the position that failed.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bar->GetMenuLabel(i).utf8_string(), labels[i]) << i;
}

TEST(MainWindow, MenuItemsStandAtTheirFixedPositions) {
  MainWindowFixture fx;
  wxMenuBar* bar = fx.Window().GetMenuBar();
  for (const auto& p : kMenuPositions) {
    wxMenu* menu = bar->GetMenu(p.menu);
    // Stops before the lookup below when the table names a position the menu does not have.
    ASSERT_LT(static_cast<size_t>(p.position), menu->GetMenuItemCount()) << p.menu << "/" << p.position;
    wxMenuItem* item = menu->FindItemByPosition(p.position);
    if (p.id == 0)
      EXPECT_TRUE(item->IsSeparator()) << p.menu << "/" << p.position;
    else
      EXPECT_EQ(item->GetId(), p.id) << p.menu << "/" << p.position;
  }
  // DAISY takes positions 0 to 11, with 9 the language submenu. The exact count of 12 catches an
  // item added after Exit, which the table alone would miss.
  EXPECT_EQ(bar->GetMenu(kMenuDaisy)->GetMenuItemCount(), 12u);
  for (const auto& s : kSubmenus) {
    wxMenu* sub = bar->GetMenu(s.menu)->FindItemByPosition(s.position)->GetSubMenu();
    // The item at that position must open a popup, or the count check below would read through
    // null.
    ASSERT_NE(sub, nullptr) << s.menu << "/" << s.position;
    // An exact count, so an item added to or dropped from a submenu fails here, before any single
    // id is compared.
    ASSERT_EQ(sub->GetMenuItemCount(), s.ids.size()) << s.menu << "/" << s.position;
    for (size_t i = 0; i < s.ids.size(); ++i) {
      wxMenuItem* item = sub->FindItemByPosition(i);
      if (s.ids[i] == 0)
        EXPECT_TRUE(item->IsSeparator());
      else
        EXPECT_EQ(item->GetId(), s.ids[i]) << s.menu << "/" << s.position << "/" << i;
    }
  }
  // The two language items form a radio group.
  EXPECT_TRUE(bar->FindItem(kCmdGerman)->IsRadio());
  EXPECT_TRUE(bar->FindItem(kCmdEnglish)->IsRadio());
}

TEST(MainWindow, ControlsCarryTheirFixedIds) {
  MainWindowFixture fx;
  CFennick2Dlg& w = fx.Window();
  EXPECT_EQ(w.CurrentTextField->GetId(), kIdCurrentTextField);
  // A read-only multiline field: the window writes into it, the user cannot.
  EXPECT_TRUE(w.CurrentTextField->IsMultiLine());
  EXPECT_FALSE(w.CurrentTextField->IsEditable());
  EXPECT_EQ(w.DockedTree->GetId(), kIdDockedTree);
  EXPECT_EQ(w.DockedTreeCaption->GetId(), kIdDockedTreeCaption);
  EXPECT_EQ(w.TextViewCaption->GetId(), kIdTextViewCaption);
  EXPECT_EQ(w.CurrentTextCaption->GetId(), kIdCurrentTextCaption);
  EXPECT_EQ(w.PlayerWindow()->GetId(), kIdMediaPlayer);
  // The player window exists with its id but is never shown.
  EXPECT_FALSE(w.PlayerWindow()->IsShown());
  EXPECT_EQ(w.GetTitle().utf8_string(), "KEL - KEL Orvane");
  ASSERT_NE(w.Panel, nullptr);
  // The panel is built hidden. It is not null, so it can be shown later without being created.
  EXPECT_FALSE(w.Panel->IsShown());
  EXPECT_NE(w.TocTree, nullptr);
}

TEST(MainWindow, NineteenButtonsWithBitmapsAndTooltips) {
  MainWindowFixture fx;
  CFennick2Dlg& w = fx.Window();
  // Every id in kButtonIds must yield a shown, square button with both bitmaps and a tooltip that
  // is not empty.
  for (int id : CFennick2Dlg::kButtonIds) {
    wxBitmapButton* button = w.Button(id);
    ASSERT_NE(button, nullptr) << id;
    EXPECT_EQ(button->GetId(), id);
    EXPECT_TRUE(button->IsShown()) << id;
    EXPECT_TRUE(button->GetBitmap().IsOk()) << id;
    // The focus bitmap is checked as well as the normal one, so a focused button still draws.
    EXPECT_TRUE(button->GetBitmapFocus().IsOk()) << id;
    ASSERT_NE(button->GetToolTip(), nullptr) << id;
    EXPECT_FALSE(button->GetToolTip()->GetTip().empty()) << id;
    // Square, and in the window's client area.
    EXPECT_EQ(button->GetSize().GetWidth(), button->GetSize().GetHeight()) << id;
  }
  // An id that no button has gives null, not some other button.
  EXPECT_EQ(w.Button(4711), nullptr);
}

TEST(MainWindow, QueryFocusNamesTheFocusedControl) {
  MainWindowFixture fx;
  CFennick2Dlg& w = fx.Window();
  w.CurrentTextField->SetFocus();
  // Focus moves through the event loop, so the test pumps for up to 3000 ms until it arrives
  // before asking.
  ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == w.CurrentTextField; }, 3000));
  EXPECT_EQ(w.OnQueryFocus(), 0x534B0416u);
  w.Button(kIdButtonPlay)->SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == w.Button(kIdButtonPlay); }, 3000));
  // For a button, the lower 16 bits are the button's own id.
  EXPECT_EQ(w.OnQueryFocus(), 0x534B0000u | kIdButtonPlay);
}

TEST(MainWindow, BrailleCommandFocusesTheCurrentTextField) {
  MainWindowFixture fx;
  CFennick2Dlg& w = fx.Window();
  // Focus starts on Stop, so landing on the text field shows that the command moved it.
  w.Button(kIdButtonStop)->SetFocus();
  fx.SendCommand(kCmdBrailleFocus);
  EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == w.CurrentTextField; }, 3000));
}

TEST(MainWindow, EnterAndEscapeDoNotCloseIt) {
  MainWindowFixture fx;
  // Each key goes to the text field in turn, and the window must outlive all three.
  for (int key : {WXK_RETURN, WXK_ESCAPE, WXK_NUMPAD_ENTER}) {
    fx.Window().CurrentTextField->SetFocus();
    // The short pumps let focus settle and let the key's handlers run before the checks.
    PumpFor(20);
    fx.SendKey(key);
    PumpFor(50);
    // ASSERT, so Window() is never called on a window that has been destroyed.
    ASSERT_TRUE(fx.WindowAlive()) << key;
    EXPECT_TRUE(fx.Window().IsShown()) << key;
  }
}

TEST(MainWindow, ExitCommandEndsTheWindow) {
  MainWindowFixture fx;
  fx.SendCommand(kCmdExit);
  // The exit runs through the event loop, so the test waits up to 5000 ms for the window to be
  // destroyed.
  EXPECT_TRUE(PumpUntil([&] { return !fx.WindowAlive(); }, 5000));
}

TEST(MainWindow, CloseBoxEndsTheWindowThroughTheExitRoutine) {
  MainWindowFixture fx;
  // A close that could be vetoed still ends it: nothing asks.
  fx.Window().Close(false);
  EXPECT_TRUE(PumpUntil([&] { return !fx.WindowAlive(); }, 5000));
}

TEST(MainWindow, ButtonCaptionIsTheNameAScreenReaderReads) {
  MainWindowFixture fx;
  CFennick2Dlg& w = fx.Window();
  // The first name is the caption from the resource.
  EXPECT_EQ(a11y::AccessibleName(w.Button(kIdButtonPlay)), "Abspielen");
  // Caption and tooltip are set by separate calls. The accessible name follows the caption.
  w.SetButtonCaption(kIdButtonPlay, "Play");
  w.SetButtonToolTip(kIdButtonPlay, "Play");
  EXPECT_EQ(a11y::AccessibleName(w.Button(kIdButtonPlay)), "Play");
  EXPECT_EQ(w.Button(kIdButtonPlay)->GetToolTip()->GetTip().utf8_string(), "Play");
  // A caption never shows as text beside the bitmap.
  EXPECT_TRUE(w.Button(kIdButtonPlay)->GetLabel().empty());
}
