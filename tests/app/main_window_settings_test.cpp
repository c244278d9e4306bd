// The settings in the main window: what a start without and with a settings
// file shows in the menu, the language and the player, what the exit writes,
// and the settings command with its dialog.
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/menu.h>

#include <filesystem>

#include "platform/media_player.h"
#include "player/app/control_ids.h"
#include "player/app/global_settings.h"
#include "player/app/main_window.h"
#include "player/app/settings_dialog.h"
#include "player/app/settings_file.h"
#include "player/app/ui_texts.h"
#include "player/book/folders.h"
#include "player/book/scrambled_file.h"
#include "support/gui_main_window.h"
#include "support/wx_test_env.h"

namespace {

namespace fs = std::filesystem;

// Reads the check mark from the menu bar, not the window's field.
bool Checked(CFennick2Dlg& w, int id) { return w.GetMenuBar()->IsChecked(id); }

// Empty while there is no text view.
std::string Location(CFennick2Dlg& w) { return w.TextView ? w.TextView->get_LocationName() : ""; }

TEST(MainWindowSettings, FirstRunWithoutAFile) {
  MainWindowFixture fx;
  CFennick2Dlg& w = fx.Window();
  EXPECT_TRUE(w.AutoPlay);
  EXPECT_TRUE(Checked(w, kCmdAutoPlay));
  EXPECT_TRUE(w.HighlightStyle.background);
  EXPECT_FALSE(w.HighlightStyle.italic || w.HighlightStyle.bold || w.HighlightStyle.fontColor);
  EXPECT_EQ(w.HighlightColor, "#ff8000");
  EXPECT_TRUE(Checked(w, kCmdHighlightBackground));
  for (int id : {kCmdHighlightItalic, kCmdHighlightBold, kCmdHighlightColour, kCmdSkipFootnotes,
                 kCmdSkipSidebars, kCmdSkipProdnotes, kCmdSkipPageNumbers})
    EXPECT_FALSE(Checked(w, id)) << id;
  EXPECT_FALSE(w.SkipFootnotes || w.SkipSidebars || w.SkipProdnotes || w.SkipPageNumbers);
  EXPECT_EQ(LanguageIndex, 0);
  EXPECT_EQ(UiTexts[113], "Beenden");
  EXPECT_EQ(GlobalSettings.StartFocus, kStartFocusHeadingTree);
  EXPECT_TRUE(w.AlwaysShowTreeSetting());
  EXPECT_EQ(w.TocTree, w.DockedTree);
  EXPECT_EQ(ZipTempFolder, fx.Data().Path() + "ZipTemp/");
  EXPECT_TRUE(fs::is_directory(fx.Data().Path() + "ZipTemp"));
  EXPECT_TRUE(fs::is_directory(fx.Data().Path() + "Profiles"));
  // No rate stored: the player plays at its normal speed.
  EXPECT_DOUBLE_EQ(w.PlaybackRate, 0.0);
  ASSERT_NE(w.MediaPlayer.get_settings(), nullptr);
  EXPECT_DOUBLE_EQ(w.MediaPlayer.get_settings()->get_rate(), 1.0);
  // Nor a volume: the player's own stands, and the exit keeps it for the next run.
  const int volume = w.MediaPlayer.get_settings()->get_volume();
  EXPECT_GT(volume, 0);
  EXPECT_EQ(w.PlaybackVolume, volume);
  // After the window is gone, Settings.rv must hold 23 lines with the player's volume first.
  w.ExitPlayer();
  ASSERT_TRUE(PumpUntil([&] { return !fx.WindowAlive(); }, 5000));
  const std::vector<std::string> lines = ReadScrambledLines(fx.Data().Path() + "Settings.rv");
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[0], std::to_string(volume));
}

// A file written by an earlier run, read again as the window starts.
TEST(MainWindowSettings, StoredSettingsReachTheMenuTheLanguageAndThePlayer) {
  MainWindowFixture fx;
  CFennick2Dlg& w = fx.Window();
  SettingsValues stored;
  // Starts from the defaults and changes a few fields. LoadSettings then reads the file again on
  // the already-open window.
  SetSettingsDefaults(stored, fx.Data().Path());
  stored.options.PlaybackVolume = 30;
  stored.options.PlaybackRate = 1.4;
  stored.options.SkipFootnotes = true;
  stored.options.SkipPageNumbers = true;
  stored.options.AutoPlay = false;
  // Two style flags set, which the checks below read as italic and bold, with background off.
  stored.options.HighlightStyle = {false, true, true, false};
  stored.languageIndex = 1;
  stored.global.HideButtons = 1;
  stored.global.StartFocus = kStartFocusButtons;  // hidden: reads as the text view
  ASSERT_TRUE(SaveSettingsFile(stored, fx.Data().Path()));

  w.LoadSettings();
  EXPECT_FALSE(w.AutoPlay);
  EXPECT_FALSE(Checked(w, kCmdAutoPlay));
  EXPECT_TRUE(w.SkipFootnotes && Checked(w, kCmdSkipFootnotes));
  EXPECT_TRUE(w.SkipPageNumbers && Checked(w, kCmdSkipPageNumbers));
  EXPECT_FALSE(Checked(w, kCmdSkipSidebars));
  // Both styles on; the menu mark on the later one.
  EXPECT_TRUE(w.HighlightStyle.italic && w.HighlightStyle.bold);
  EXPECT_FALSE(w.HighlightStyle.background);
  EXPECT_TRUE(Checked(w, kCmdHighlightBold));
  // Only one highlight item is checked even though two styles are on.
  EXPECT_FALSE(Checked(w, kCmdHighlightItalic));
  EXPECT_FALSE(Checked(w, kCmdHighlightBackground));
  EXPECT_EQ(w.HighlightColor, "#ff8000");
  // English, with its start page.
  EXPECT_EQ(LanguageIndex, 1);
  EXPECT_EQ(w.GetMenuBar()->GetMenuLabel(kMenuSettings).utf8_string(), "Settings");
  EXPECT_TRUE(w.GetMenuBar()->IsChecked(kCmdEnglish));
  EXPECT_TRUE(w.StartPageShown);
  // The start page loads asynchronously, so this waits up to 10 s for its location.
  EXPECT_TRUE(PumpUntil([&] { return Location(w).find("start_en.html") != std::string::npos; }, 10000))
      << Location(w);
  // Volume and rate in the player.
  EXPECT_EQ(w.PlaybackVolume, 30);
  EXPECT_DOUBLE_EQ(w.PlaybackRate, 1.4);
  EXPECT_EQ(w.MediaPlayer.get_settings()->get_volume(), 30);
  EXPECT_DOUBLE_EQ(w.MediaPlayer.get_settings()->get_rate(), 1.4);
  EXPECT_EQ(GlobalSettings.StartFocus, kStartFocusTextView);
  EXPECT_TRUE(w.HideButtonsSetting());
}

TEST(MainWindowSettings, ExitWritesWhatTheReaderChanged) {
  MainWindowFixture fx;
  CFennick2Dlg& w = fx.Window();
  fx.SendCommand(kCmdEnglish);
  w.PlaybackVolume = 65;
  w.PlaybackRate = 1.2;
  w.SkipSidebars = true;
  w.AutoPlay = false;
  w.HighlightStyle = {false, false, false, true};
  w.HighlightColor = "#00ff00";
  // Globals set directly are written by the exit too.
  GlobalSettings.CheckUpdatesAtStart = 1;
  GlobalSettings.StartFocus = kStartFocusCurrentText;
  ZipTempFolder = "/media/reader/zip/";
  w.ExitPlayer();
  ASSERT_TRUE(PumpUntil([&] { return !fx.WindowAlive(); }, 5000));

  const std::vector<std::string> lines = ReadScrambledLines(fx.Data().Path() + "Settings.rv");
  const std::vector<std::string> expected = {
      "65", "1.200000", "0", "1", "0", "0", "0", "0", "#00ff00", "0", "0",
      "1",  "#00ff00",  "1", "1", "1", "0", "0", "1", "1",       "1", "/media/reader/zip/",
      "1"};
  EXPECT_EQ(lines, expected);
}

// Finds the settings dialog while it runs modally.
CSettings* OpenSettingsDialog() {
  for (wxWindow* top : wxTopLevelWindows)
    if (auto* dialog = dynamic_cast<CSettings*>(top); dialog && dialog->IsModal()) return dialog;
  return nullptr;
}

TEST(MainWindowSettings, SettingsCommandRunsTheDialogAndLaysTheWindowOutAgain) {
  MainWindowFixture fx;
  CFennick2Dlg& w = fx.Window();
  ASSERT_TRUE(w.Button(kIdButtonPlay)->IsShown());
  bool seen = false;
  // Queued before the command so it runs inside the dialog's modal loop. It ticks Hide buttons and
  // clicks OK through a button event, letting the dialog handle OK as for a real click.
  w.CallAfter([&] {
    CSettings* dialog = OpenSettingsDialog();
    ASSERT_NE(dialog, nullptr);
    seen = true;
    EXPECT_EQ(dialog->GetTitle().utf8_string(), "Globale Einstellungen");
    auto* hide = dynamic_cast<wxCheckBox*>(dialog->Control(kIdSettingsHideButtons));
    hide->SetValue(true);
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(dialog->Control(wxID_OK));
    dialog->Control(wxID_OK)->ProcessWindowEvent(ok);
  });
  fx.SendCommand(kCmdGlobalSettings);
  EXPECT_TRUE(seen);
  EXPECT_EQ(GlobalSettings.HideButtons, 1);
  // After OK the window is laid out again without its buttons.
  EXPECT_FALSE(w.Button(kIdButtonPlay)->IsShown());

  // Cancel keeps what is stored.
  w.CallAfter([&] {
    CSettings* dialog = OpenSettingsDialog();
    ASSERT_NE(dialog, nullptr);
    dynamic_cast<wxCheckBox*>(dialog->Control(kIdSettingsHideButtons))->SetValue(false);
    dynamic_cast<wxCheckBox*>(dialog->Control(kIdSettingsCheckUpdates))->SetValue(true);
    // Cancel ends the dialog directly, so neither tick is stored: HideButtons stays 1 and
    // CheckUpdatesAtStart stays 0.
    dialog->EndModal(wxID_CANCEL);
  });
  fx.SendCommand(kCmdGlobalSettings);
  EXPECT_EQ(GlobalSettings.HideButtons, 1);
  EXPECT_EQ(GlobalSettings.CheckUpdatesAtStart, 0);
  EXPECT_FALSE(w.Button(kIdButtonPlay)->IsShown());
}

}  // namespace
