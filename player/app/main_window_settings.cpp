// The settings of the main window: read once while it starts, written once at
// exit, and the global settings dialog. The file's rules are in
// settings_file.cpp; here the values meet the menu, the language and the player.
#include <wx/menu.h>

#include "player/app/control_ids.h"
#include "player/app/global_settings.h"
#include "player/app/main_window.h"
#include "player/app/settings_dialog.h"
#include "player/app/settings_file.h"
#include "player/app/ui_texts.h"
#include "player/book/folders.h"

namespace {

void CheckItem(wxMenuBar* bar, int id, bool on) {
  wxMenuItem* item = bar ? bar->FindItem(id) : nullptr;
  if (!item || !item->IsCheckable() || item->IsChecked() == on) return;
  // A radio item may be remembered as checked after its partner took the
  // mark; the toolkit then ignores a new check unless it is cleared first.
  if (on && item->IsRadio()) item->Check(false);
  item->Check(on);
}

// The highlight items form one group: the mark stands on exactly one.
void MarkHighlightItem(wxMenuBar* bar, int id) {
  for (int item : {kCmdHighlightBackground, kCmdHighlightItalic, kCmdHighlightBold, kCmdHighlightColour})
    CheckItem(bar, item, item == id);
}

}  // namespace

void CFennick2Dlg::LoadSettings() {
  SettingsValues values;
  values.options.PlaybackVolume = PlaybackVolume;
  values.options.PlaybackRate = PlaybackRate;
  values.languageIndex = LanguageIndex;
  wxMenuBar* bar = GetMenuBar();

  // 1 to 4: the defaults (with their menu marks) and the folders; 5 to 7: the file.
  const bool read = LoadSettingsFile(values, DataFolder);
  GlobalSettings = values.global;
  ZipTempFolder = values.zipTempFolder;
  const ReadingOptions& o = values.options;
  HighlightColor = o.HighlightColor;
  HighlightStyle = o.HighlightStyle;
  SkipFootnotes = o.SkipFootnotes;
  SkipSidebars = o.SkipSidebars;
  SkipProdnotes = o.SkipProdnotes;
  SkipPageNumbers = o.SkipPageNumbers;
  AutoPlay = o.AutoPlay;
  CheckItem(bar, kCmdAutoPlay, AutoPlay);

  // 9. The mark goes to the last style that is on, in the order background,
  //    italic, bold, font colour; with none on it stays on background.
  int marked = kCmdHighlightBackground;
  if (read) {
    // 8. The skip options; their items carry no mark unless one is on.
    if (SkipFootnotes) CheckItem(bar, kCmdSkipFootnotes, true);
    if (SkipSidebars) CheckItem(bar, kCmdSkipSidebars, true);
    if (SkipProdnotes) CheckItem(bar, kCmdSkipProdnotes, true);
    if (SkipPageNumbers) CheckItem(bar, kCmdSkipPageNumbers, true);
    if (HighlightStyle.background) marked = kCmdHighlightBackground;
    if (HighlightStyle.italic) marked = kCmdHighlightItalic;
    if (HighlightStyle.bold) marked = kCmdHighlightBold;
    if (HighlightStyle.fontColor) marked = kCmdHighlightColour;
  }
  MarkHighlightItem(bar, marked);

  if (read) {
    // 10. The stored language.
    LanguageIndex = values.languageIndex;
    ApplyLanguage();
    if (LanguageIndex == 0 || LanguageIndex == 1) {
      CheckItem(bar, LanguageIndex == 0 ? kCmdGerman : kCmdEnglish, true);
      StartPageShown = true;
      if (TextView) TextView->Navigate(StartFolder + UiTexts[42]);
      if (LanguageIndex == 0)
        SwitchToGerman();
      else
        SwitchToEnglish();
    }
    // 11. Volume and rate, into the player. A rate of 0 (a file without
    //     one) leaves the player at its normal speed.
    PlaybackVolume = o.PlaybackVolume;
    PlaybackRate = o.PlaybackRate;
    if (auto* settings = MediaPlayer.get_settings()) {
      settings->put_volume(PlaybackVolume);
      settings->put_rate(PlaybackRate);
    }
  }
  // 12.
  if (bar) bar->Refresh();
  m_keptSettings = read ? SettingsLines(CurrentSettings()) : std::vector<std::string>{};
}

SettingsValues CFennick2Dlg::CurrentSettings() const {
  SettingsValues values;
  values.options.PlaybackVolume = PlaybackVolume;
  values.options.PlaybackRate = PlaybackRate;
  values.options.SkipFootnotes = SkipFootnotes;
  values.options.SkipSidebars = SkipSidebars;
  values.options.SkipProdnotes = SkipProdnotes;
  values.options.SkipPageNumbers = SkipPageNumbers;
  values.options.AutoPlay = AutoPlay;
  values.options.HighlightStyle = HighlightStyle;
  values.options.HighlightColor = HighlightColor;
  values.languageIndex = LanguageIndex;
  values.global = GlobalSettings;
  values.zipTempFolder = ZipTempFolder;
  return values;
}

bool CFennick2Dlg::SaveSettings() {
  const SettingsValues values = CurrentSettings();
  // A file that cannot be replaced stays as it was; the reader is told, and
  // the next change tries again.
  int error = 0;
  SaveSettingsFile(values, DataFolder, &error);
  const bool stored = NoteSave(StoredItem::kSettings, DataFolder + kSettingsFileName, error);
  if (stored) m_keptSettings = SettingsLines(values);
  return stored;
}

void CFennick2Dlg::KeepChangedSettings() {
  // Written as they change, not only at exit: a crash or a power cut then
  // loses none of them.
  if (m_closing || SettingsLines(CurrentSettings()) == m_keptSettings) return;
  SaveSettings();
}

void CFennick2Dlg::ShowSettingsDialog() {
  // Paused for the dialog; afterwards playback goes on when automatic
  // playback was on and nothing else moved the player meanwhile.
  bool resume = false;
  if (MediaPlayer.get_playState() != COcx1_player::kMediaEnded) {
    if (auto* controls = MediaPlayer.get_controls()) controls->pause();
    resume = AutoPlay;
  }
  {
    CSettings dialog(nullptr);
    if (dialog.IsOk()) dialog.ShowModal();
  }
  LayoutControls();
  if (MediaPlayer.get_playState() == COcx1_player::kPaused && resume)
    if (auto* controls = MediaPlayer.get_controls()) controls->play();
}

bool CFennick2Dlg::AlwaysShowTreeSetting() const { return GlobalSettings.AlwaysShowTree != 0; }
bool CFennick2Dlg::TreeShownSetting() const { return GlobalSettings.TreeShown != 0; }
bool CFennick2Dlg::HideButtonsSetting() const { return GlobalSettings.HideButtons != 0; }
bool CFennick2Dlg::HideCurrentTextLineSetting() const { return GlobalSettings.HideCurrentTextLine != 0; }
