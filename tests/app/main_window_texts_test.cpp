// The language switch of the main window: every caption, tooltip, menu text
// and the start page follow the language commands, and back.
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/tooltip.h>

#include "player/app/accessible_name.h"
#include "player/app/control_ids.h"
#include "player/app/main_window.h"
#include "player/app/ui_texts.h"
#include "support/gui_main_window.h"
#include "support/wx_test_env.h"

namespace {

// Pairs a command or control id with the text it must show in German and in English. Menu items
// are compared with the tab and key label cut off; buttons are compared on their tooltip and their
// accessible name.
struct Expected {
  int id;
  const char* german;
  const char* english;
};

// Menu items by command, as the reader finds them in either language.
const Expected kItems[] = {
    {kCmdOpenBook, "&Öffnen", "&Open"},
    {kCmdOpenFromList, "V&on Liste", "&Of list"},
    {kCmdOpenZip, "Daisybuch aus Archiv entpacken und öffnen...", "Unzip and open Daisy..."},
    {kCmdLastBook, "&Letztes", "&Last"},
    {kCmdChangeVolume, "&Wechseln", "Change"},
    {kCmdBookInformation, "Buch-Information", "Book Information"},
    {kCmdTitleInformation, "Titel-Information", "Title Information"},
    {kCmdExit, "Beenden", "Exit"},
    {kCmdNextPhrase, "vorwärts", "forward"},
    {kCmdPreviousPhrase, "rückwärts", "backward"},
    {kCmdNextGroup, "nächste", "next"},
    {kCmdPreviousGroup, "vorherige", "previous"},
    {kCmdNextPage, "nächste", "next"},
    {kCmdPreviousPage, "vorherige", "previous"},
    {kCmdGoToPage, "Gehe zu...", "Goto..."},
    {kCmdSkipFootnotes, "Fußnote", "Footnote"},
    {kCmdSkipSidebars, "Seitenrand", "Sidebar"},
    {kCmdSkipProdnotes, "Information", "Prod-Note"},
    {kCmdSkipPageNumbers, "Seitenzahl", "Page number"},
    {kCmdNavigationSwitch, "Ebenen anzeigen...", "Switch to..."},
    {kCmdVolumeUp, "lauter", "turn up"},
    {kCmdVolumeNormal, "normal", "normal"},
    {kCmdVolumeDown, "leiser", "turn down"},
    {kCmdSpeedUp, "schneller", "faster"},
    {kCmdSpeedNormal, "normal", "normal"},
    {kCmdSpeedDown, "langsamer", "slower"},
    {kCmdWindForward, "vorwärts", "forward"},
    {kCmdWindBackward, "rückwärts", "backward"},
    {kCmdPauseContinue, "Pause/Fortsetzen", "Pause/Continue"},
    {kCmdAutoPlay, "&Autom. Wiedergabe", "&Auto Playback"},
    {kCmdHighlightBackground, "Hintergrund", "Background"},
    {kCmdHighlightItalic, "Kursiv", "Italic"},
    {kCmdHighlightBold, "Fett", "Bold"},
    {kCmdHighlightColour, "Schriftfarbe", "Text color"},
    {kCmdTextSwitch, "Text fokussieren...", "Swi&tch to..."},
    {kCmdBrailleFocus, "Braille- Text fokussieren...", "Focus braille text..."},
    {kCmdSetBookmark, "Setzen", "Set"},
    {kCmdDeleteBookmark, "Löschen", "Delete"},
    {kCmdNextBookmark, "Nächstes", "Next"},
    {kCmdPreviousBookmark, "Vorheriges", "Previous"},
    {kCmdBookmarkList, "Liste...", "List..."},
    {kCmdSearchHeadings, "in Überschriften", "in Headings"},
    {kCmdSearchText, "im Text", "in Text"},
    {kCmdSearchBook, "im Buch", "in Book"},
    {kCmdNextSearchHit, "Nächstes", "Next"},
    {kCmdPreviousSearchHit, "Vorhe&riges", "P&revious"},
    {kCmdSearchList, "Liste...", "List..."},
    {kCmdGlobalSettings, "Globale Einstellungen", "Global settings"},
    {kCmdKeyAssignment, "Tastaturbelegung", "Keyboard"},
    {kCmdHelp, "Hilfe", "Help"},
    {kCmdAbout, "Über...", "About..."},
    {kCmdCheckUpdate, "Auf Aktualisierungen überprüfen...", "Check for updates..."},
    // The language items keep their own names.
    {kCmdGerman, "Deutsch", "Deutsch"},
    {kCmdEnglish, "English", "English"},
};

// The popup items, by their position.
struct Popup {
  // Index of the menu on the bar, as passed to GetMenu; position is the item's place inside that
  // menu. Popup items carry no command id, so they can only be found by position.
  int menu;
  int position;
  const char* german;
  const char* english;
};
// Position 3 of the navigation menu is the Skip submenu that ItemsKeepTheirState also greys out.
const Popup kPopups[] = {
    {kMenuDaisy, 9, "Sprache", "Language"},       {kMenuNavigation, 0, "&Phrase", "&Phrase"},
    {kMenuNavigation, 1, "&Gruppe", "&Group"},    {kMenuNavigation, 2, "&Seite", "Page"},
    {kMenuNavigation, 3, "Überspringen", "Skip"}, {kMenuAudio, 0, "&Lautstärke", "Vo&lume"},
    {kMenuAudio, 1, "Gesch&windigkeit", "Speed"}, {kMenuAudio, 2, "Sp&ulen", "FF/FRW"},
    {kMenuText, 0, "Hervorheben", "Mark up"},
};

// Labels of the eight bar menus in bar order: entry i must match GetMenuLabel(i), and
// ExpectLanguage reads exactly indices 0 to 7 of this array and of kMenusEnglish.
const char* const kMenusGerman[] = {"&DAISY",       "&Navigation", "&Audio",        "&Text",
                                    "&Lesezeichen", "&Suche",      "Einstellungen", "Hilfe"};
const char* const kMenusEnglish[] = {"&DAISY",    "&Navigation", "&Audio",   "&Text",
                                     "&Bookmark", "&Search",     "Settings", "Help"};

// Each id must resolve through w.Button to a button that has a tooltip, or ExpectLanguage stops at
// that button.
const Expected kButtons[] = {
    {kIdButtonOpenBook, "Daisy- Buch öffnen", "Open daisy book"},
    {kIdButtonHeadings, "Ebenen anzeigen", "Show headings"},
    {kIdButtonGroups, "Gruppen anzeigen", "Show groups"},
    {kIdButtonBookmarks, "Lesezeichen anzeigen", "Show bookmarks"},
    {kIdButtonSearches, "Suchbegriffe anzeigen", "Show searches"},
    {kIdButtonPlay, "Abspielen", "Play"},
    {kIdButtonStop, "Stop", "Stop"},
    {kIdButtonVolume, "Lautstärke einstellen", "Set volume"},
    {kIdButtonMute, "Stummschaltung", "Mute"},
    {kIdButtonRewind, "Rückwärts", "Rewind"},
    {kIdButtonForward, "Vorwärts", "Forward"},
    {kIdButtonSpeed, "Geschwindigkeit einstellen", "Set speed"},
    {kIdButtonPreviousHeading, "Vorherige Ebene", "Previous heading"},
    {kIdButtonNextHeading, "Nächste Ebene", "Next heading"},
    {kIdButtonPreviousPhrase, "Vorheriger Satz", "Previous phrase"},
    {kIdButtonNextPhrase, "Nächster Satz", "Next phrase"},
    {kIdButtonPreviousPage, "Vorherige Seite", "Previous page"},
    {kIdButtonNextPage, "Nächste Seite", "Next page"},
    {kIdButtonSetBookmark, "Lesezeichen setzen", "Set bookmark"},
};

// The item's text without the key label that follows a tab.
std::string ItemText(wxMenuItem* item) { return item->GetItemLabel().BeforeFirst('\t').utf8_string(); }

// Checks every text of the window against one language. An ASSERT failure only returns from this
// helper, so the calling test goes on after it.
void ExpectLanguage(CFennick2Dlg& w, bool english) {
  const char* language = english ? "English" : "German";
  wxMenuBar* bar = w.GetMenuBar();
  ASSERT_NE(bar, nullptr);
  // Eight menus on the bar; a ninth menu would go unchecked, and fewer than eight would fail here.
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(bar->GetMenuLabel(i).utf8_string(), english ? kMenusEnglish[i] : kMenusGerman[i])
        << language << " menu " << i;
  for (const Expected& e : kItems) {
    // FindItem on the bar also searches submenus, so nested items such as the skip commands are
    // found by id alone.
    wxMenuItem* item = bar->FindItem(e.id);
    ASSERT_NE(item, nullptr) << e.id;
    EXPECT_EQ(ItemText(item), english ? e.english : e.german) << language << " item " << e.id;
  }
  // GetMenu(p.menu) is dereferenced directly, so every menu index in kPopups must exist on the
  // bar.
  for (const Popup& p : kPopups)
    EXPECT_EQ(ItemText(bar->GetMenu(p.menu)->FindItemByPosition(p.position)), english ? p.english : p.german)
        << language << " popup " << p.menu << "/" << p.position;
  for (const Expected& b : kButtons) {
    wxBitmapButton* button = w.Button(b.id);
    ASSERT_NE(button, nullptr) << b.id;
    const std::string want = english ? b.english : b.german;
    // The tooltip is checked for null before it is read on the next line.
    ASSERT_NE(button->GetToolTip(), nullptr) << b.id;
    EXPECT_EQ(button->GetToolTip()->GetTip().utf8_string(), want) << language << " tooltip " << b.id;
    // A button's accessible name must equal its tooltip text, so a screen reader speaks the same
    // words a sighted reader sees.
    EXPECT_EQ(a11y::AccessibleName(button), want) << language << " name of button " << b.id;
  }
  EXPECT_EQ(w.DockedTreeCaption->GetLabel().utf8_string(), english ? "Headings" : "Ebenen");
  EXPECT_EQ(w.TextViewCaption->GetLabel().utf8_string(), english ? "&Text view" : "&Textansicht");
  EXPECT_EQ(w.CurrentTextCaption->GetLabel().utf8_string(),
            english ? "Current te&xt" : "Aktuelle Te&xtzeile");
  // The language items: the current one checked and greyed, the other offered.
  wxMenuItem* german = bar->FindItem(kCmdGerman);
  // With english true, the English item must be checked and disabled, and the German item
  // unchecked and enabled; with english false it is the other way round.
  wxMenuItem* englishItem = bar->FindItem(kCmdEnglish);
  EXPECT_EQ(german->IsChecked(), !english);
  EXPECT_EQ(englishItem->IsChecked(), english);
  EXPECT_EQ(german->IsEnabled(), english);
  EXPECT_EQ(englishItem->IsEnabled(), !english);
}

// True when the text view's location ends with tail; with no TextView the location is empty, so
// any non-empty tail gives false. Matching only the end makes the check independent of where
// StartFolder lies.
bool ShowsPage(CFennick2Dlg& w, const std::string& tail) {
  const std::string location = w.TextView ? w.TextView->get_LocationName() : "";
  return location.size() >= tail.size() &&
         location.compare(location.size() - tail.size(), tail.size(), tail) == 0;
}

// The fixture starts in German. Each switch must change the language index, the texts and the
// loaded start page, and the page's own lang attribute must follow.
TEST(LanguageSwitch, ChangesEveryTextAndTheStartPageAndBack) {
  MainWindowFixture fx;
  CFennick2Dlg& w = fx.Window();
  ExpectLanguage(w, false);

  fx.SendCommand(kCmdEnglish);
  EXPECT_EQ(LanguageIndex, 1);
  EXPECT_EQ(HelpFileName, "KELOV-EN.chm");
  ExpectLanguage(w, true);
  EXPECT_TRUE(w.StartPageShown);
  // Loading the page is asynchronous, so events are pumped until the location matches or the limit
  // of 10000 runs out.
  EXPECT_TRUE(PumpUntil([&] { return ShowsPage(w, "/documents/html/start_en.html"); }, 10000))
      << w.TextView->get_LocationName();
  // After the suffix matched, the full path must be StartFolder joined with the page path.
  EXPECT_EQ(w.TextView->get_LocationName(), w.StartFolder + "/documents/html/start_en.html");
  // The English page is the one in English.
  EXPECT_EQ(w.TextView->RunScript("document.documentElement.lang").value_or(""), "en");

  fx.SendCommand(kCmdGerman);
  EXPECT_EQ(LanguageIndex, 0);
  ExpectLanguage(w, false);
  EXPECT_TRUE(PumpUntil([&] { return ShowsPage(w, "/documents/html/start_de.html"); }, 10000))
      << w.TextView->get_LocationName();
  EXPECT_EQ(w.TextView->RunScript("document.documentElement.lang").value_or(""), "de");
}

// With a book open and the start page not shown, a switch changes the texts but must leave the
// page in the text view alone.
TEST(LanguageSwitch, WithABookOpenThePageStays) {
  MainWindowFixture fx;
  CFennick2Dlg& w = fx.Window();
  fx.SendCommand(kCmdGerman);
  ASSERT_TRUE(PumpUntil([&] { return ShowsPage(w, "/documents/html/start_de.html"); }, 10000));
  w.BookOpen = true;
  w.StartPageShown = false;
  fx.SendCommand(kCmdEnglish);
  // There is no positive event to wait for here, so a fixed pump gives a reload the chance to show
  // up before the negative check that follows.
  PumpFor(500);
  EXPECT_TRUE(ShowsPage(w, "/documents/html/start_de.html")) << w.TextView->get_LocationName();
  EXPECT_FALSE(w.StartPageShown);
  ExpectLanguage(w, true);
  // BookOpen was forced on by hand and is put back before the fixture ends.
  w.BookOpen = false;
}

// Enabled and checked states set before a switch must survive the rebuild of the menu texts.
TEST(LanguageSwitch, ItemsKeepTheirState) {
  MainWindowFixture fx;
  CFennick2Dlg& w = fx.Window();
  wxMenuBar* bar = w.GetMenuBar();
  bar->Enable(kCmdLastBook, false);
  bar->Enable(kCmdNextBookmark, false);
  bar->Check(kCmdSkipSidebars, true);
  bar->Check(kCmdAutoPlay, false);
  bar->Check(kCmdHighlightBold, true);
  // A popup that is greyed stays greyed, with its submenu.
  wxMenuItem* skip = bar->GetMenu(kMenuNavigation)->FindItemByPosition(3);
  skip->Enable(false);

  fx.SendCommand(kCmdEnglish);
  EXPECT_FALSE(bar->IsEnabled(kCmdLastBook));
  EXPECT_FALSE(bar->IsEnabled(kCmdNextBookmark));
  // An item that was left alone stays enabled, so the switch does not simply grey out every item.
  EXPECT_TRUE(bar->IsEnabled(kCmdOpenBook));
  EXPECT_TRUE(bar->IsChecked(kCmdSkipSidebars));
  EXPECT_FALSE(bar->IsChecked(kCmdAutoPlay));
  EXPECT_TRUE(bar->IsChecked(kCmdHighlightBold));
  EXPECT_FALSE(skip->IsEnabled());
  ASSERT_NE(skip->GetSubMenu(), nullptr);
  // The greyed popup keeps its four skip commands as a submenu.
  EXPECT_EQ(skip->GetSubMenu()->GetMenuItemCount(), 4u);
  EXPECT_EQ(ItemText(skip), "Skip");
}

// Drive items added at run time are relabelled from the current language's word for ejecting,
// whatever text they held before.
TEST(LanguageSwitch, CdDriveItemsReadTheEjectWordAgain) {
  MainWindowFixture fx;
  CFennick2Dlg& w = fx.Window();
  wxMenu* daisy = w.GetMenuBar()->GetMenu(kMenuDaisy);
  // Two drive items and their separator before Exit, one with its door open.
  const size_t exitAt = daisy->GetMenuItemCount() - 1;
  daisy->Insert(exitAt, kCmdCdDriveFirst + 3, wxString::FromUTF8("D:\\ hineinfahren"));
  daisy->Insert(exitAt + 1, kCmdCdDriveFirst + 4, wxString::FromUTF8("E:\\ herausfahren"));
  daisy->InsertSeparator(exitAt + 2);
  daisy->Enable(kCmdCdDriveFirst + 4, false);

  fx.SendCommand(kCmdEnglish);
  EXPECT_EQ(ItemText(daisy->FindItem(kCmdCdDriveFirst + 3)), "D:\\ eject");
  EXPECT_EQ(ItemText(daisy->FindItem(kCmdCdDriveFirst + 4)), "E:\\ eject");
  // The drive that was greyed comes back enabled after the switch, unlike the command items in
  // ItemsKeepTheirState.
  EXPECT_TRUE(daisy->IsEnabled(kCmdCdDriveFirst + 4));
  // Exit is the last item, however many drive items stand before it.
  wxMenuItem* last = daisy->FindItemByPosition(daisy->GetMenuItemCount() - 1);
  EXPECT_EQ(last->GetId(), kCmdExit);
  EXPECT_EQ(ItemText(last), "Exit");

  fx.SendCommand(kCmdGerman);
  // Back in German, the drive inserted as "hineinfahren" now reads "herausfahren", the same word
  // as the other drive.
  EXPECT_EQ(ItemText(daisy->FindItem(kCmdCdDriveFirst + 3)), "D:\\ herausfahren");
}

// A language index other than 0 or 1 loads no new texts: the English ones from the previous switch
// remain. Since neither language is the current one, both items are enabled.
TEST(LanguageSwitch, OtherLanguageIndexKeepsTheTexts) {
  MainWindowFixture fx;
  CFennick2Dlg& w = fx.Window();
  fx.SendCommand(kCmdEnglish);
  LanguageIndex = 6;
  CFennick2Dlg::ApplyLanguage();
  w.RefreshUiTexts();
  // Index 113 of UiTexts is the text that the Exit item shows.
  EXPECT_EQ(UiTexts[113], "Exit");
  EXPECT_EQ(ItemText(w.GetMenuBar()->FindItem(kCmdExit)), "Exit");
  // Both languages are offered.
  EXPECT_TRUE(w.GetMenuBar()->IsEnabled(kCmdGerman));
  EXPECT_TRUE(w.GetMenuBar()->IsEnabled(kCmdEnglish));

  LanguageIndex = 5;  // loads nothing, and leaves the marks
  CFennick2Dlg::ApplyLanguage();
  EXPECT_EQ(UiTexts[113], "Exit");
  // LanguageIndex is global state, so it is put back to German for the tests that follow.
  LanguageIndex = 0;
}

// Three round trips followed by an explicit refresh must still leave one clean German text per
// item.
TEST(LanguageSwitch, RepeatedRefreshesKeepOneText) {
  MainWindowFixture fx;
  CFennick2Dlg& w = fx.Window();
  for (int i = 0; i < 3; ++i) {
    fx.SendCommand(kCmdEnglish);
    fx.SendCommand(kCmdGerman);
  }
  w.RefreshUiTexts();
  ExpectLanguage(w, false);
  // A key label, when the profile gives one, stands once after the tab.
  const wxString open = w.GetMenuBar()->FindItem(kCmdOpenBook)->GetItemLabel();
  // At most one tab may remain, so a key label is never appended a second time by later refreshes.
  EXPECT_LE(open.Freq('\t'), 1) << open;
}

}  // namespace
