/*
 * Runs the settings dialog from an XRC template. The template's names are bound to fixed ids
 * before it loads. The constructor then fetches every control and gives up (IsOk false) if any is
 * missing, and binds the handlers only after that, so no handler meets a null control. On init the
 * texts are set and the settings are copied into the controls. From then on each hiding click,
 * browse and OK copies the controls back into GlobalSettings and ZipTempFolder, and
 * ApplyDependencyRules sends the values through ApplyFocusFixUps and back into the controls. The
 * four start-focus radios have a fifth, hidden one that holds the state of no choice.
 */
#include "player/app/settings_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <filesystem>
#include <system_error>

#include "platform/prompts.h"
#include "player/app/accessible_name.h"
#include "player/app/global_settings.h"
#include "player/app/ui_texts.h"
#include "player/book/folders.h"

namespace {

constexpr char kTemplateName[] = "IDD_SETTINGS";
constexpr char kMessageCaption[] = "KEL Orvane";

struct NamedId {
  const char* name;
  int id;
};
// LoadTemplate gives each name here its fixed id, and Control hands out only these ids. The hidden
// no-choice radio is not listed, so it takes whatever id the XRC loader picks for its name.
constexpr NamedId kSettingsIds[] = {
    {"ID_SETTINGS_OPEN_CD_BOOK", kIdSettingsOpenCdBook},
    {"ID_SETTINGS_SOUND_ON_HEADING", kIdSettingsSoundOnHeading},
    {"ID_SETTINGS_SOUND_ON_SUB_LEVELS", kIdSettingsSoundOnSubLevels},
    {"ID_SETTINGS_HIDE_BUTTONS", kIdSettingsHideButtons},
    {"ID_SETTINGS_HIDE_CURRENT_TEXT", kIdSettingsHideCurrentText},
    {"ID_SETTINGS_ALWAYS_SHOW_TREE", kIdSettingsAlwaysShowTree},
    {"ID_SETTINGS_FOCUS_GROUP", kIdSettingsFocusGroup},
    {"ID_SETTINGS_FOCUS_TEXT_VIEW", kIdSettingsFocusTextView},
    {"ID_SETTINGS_FOCUS_CURRENT_TEXT", kIdSettingsFocusCurrentText},
    {"ID_SETTINGS_FOCUS_BUTTONS", kIdSettingsFocusButtons},
    {"ID_SETTINGS_FOCUS_TREE", kIdSettingsFocusTree},
    {"ID_SETTINGS_ZIP_FOLDER_CAPTION", kIdSettingsZipFolderCaption},
    {"ID_SETTINGS_ZIP_FOLDER", kIdSettingsZipFolder},
    {"ID_SETTINGS_BROWSE_ZIP_FOLDER", kIdSettingsBrowse},
    {"ID_SETTINGS_CHECK_UPDATES", kIdSettingsCheckUpdates},
};

// Gives the template's names their fixed ids and loads the template once.
bool LoadTemplate() {
  // Set only after a successful load, so a missing or unreadable file is tried again the next time
  // a dialog is built.
  static bool loaded = false;
  if (loaded) return true;
  // Binding the names must come before any control is created from the template, so that the
  // controls take these ids and not ones the loader would choose.
  for (const NamedId& n : kSettingsIds) wxXmlResource::GetXRCID(n.name, n.id);
  wxXmlResource* resources = wxXmlResource::Get();
  resources->InitAllHandlers();
  const std::string file = ProgramFolder + "xrc/settings.xrc";
  std::error_code ignored;
  // An error from the existence check counts as a missing file.
  if (!std::filesystem::exists(file, ignored)) return false;
  loaded = resources->LoadFile(wxFileName(wxString::FromUTF8(file)));
  return loaded;
}

wxString Text(int index) { return wxString::FromUTF8(UiTexts[index]); }

}  // namespace

CSettings::CSettings(wxWindow* parent) {
  // On any failure the constructor returns with m_loaded still false. If a control is missing
  // further down, LoadDialog has already built the window, but IsOk tells the caller not to show
  // it.
  if (!LoadTemplate() || !wxXmlResource::Get()->LoadDialog(this, parent, kTemplateName)) return;
  m_openCdBook = XRCCTRL(*this, "ID_SETTINGS_OPEN_CD_BOOK", wxCheckBox);
  m_soundOnHeading = XRCCTRL(*this, "ID_SETTINGS_SOUND_ON_HEADING", wxCheckBox);
  m_soundOnSubLevels = XRCCTRL(*this, "ID_SETTINGS_SOUND_ON_SUB_LEVELS", wxCheckBox);
  m_hideButtons = XRCCTRL(*this, "ID_SETTINGS_HIDE_BUTTONS", wxCheckBox);
  m_hideCurrentText = XRCCTRL(*this, "ID_SETTINGS_HIDE_CURRENT_TEXT", wxCheckBox);
  m_alwaysShowTree = XRCCTRL(*this, "ID_SETTINGS_ALWAYS_SHOW_TREE", wxCheckBox);
  m_focusGroup = XRCCTRL(*this, "ID_SETTINGS_FOCUS_GROUP", wxStaticBox);
  m_focus[kStartFocusTextView] = XRCCTRL(*this, "ID_SETTINGS_FOCUS_TEXT_VIEW", wxRadioButton);
  m_focus[kStartFocusCurrentText] = XRCCTRL(*this, "ID_SETTINGS_FOCUS_CURRENT_TEXT", wxRadioButton);
  m_focus[kStartFocusButtons] = XRCCTRL(*this, "ID_SETTINGS_FOCUS_BUTTONS", wxRadioButton);
  m_focus[kStartFocusHeadingTree] = XRCCTRL(*this, "ID_SETTINGS_FOCUS_TREE", wxRadioButton);
  // Slot 4 is the hidden radio of the group: checking it is how all four visible choices get
  // cleared at once.
  m_focus[4] = XRCCTRL(*this, "ID_SETTINGS_FOCUS_NONE", wxRadioButton);
  m_zipFolderCaption = XRCCTRL(*this, "ID_SETTINGS_ZIP_FOLDER_CAPTION", wxStaticText);
  m_zipFolder = XRCCTRL(*this, "ID_SETTINGS_ZIP_FOLDER", wxTextCtrl);
  m_browse = XRCCTRL(*this, "ID_SETTINGS_BROWSE_ZIP_FOLDER", wxButton);
  m_checkUpdates = XRCCTRL(*this, "ID_SETTINGS_CHECK_UPDATES", wxCheckBox);
  m_ok = XRCCTRL(*this, "wxID_OK", wxButton);
  m_cancel = XRCCTRL(*this, "wxID_CANCEL", wxButton);
  // Every pointer is checked before any Bind below, so OnInitDialog and the handlers use the
  // controls without testing them.
  for (wxWindow* w : std::initializer_list<wxWindow*>{
           m_openCdBook, m_soundOnHeading, m_soundOnSubLevels, m_hideButtons, m_hideCurrentText,
           m_alwaysShowTree, m_focusGroup, m_focus[0], m_focus[1], m_focus[2], m_focus[3], m_focus[4],
           m_zipFolderCaption, m_zipFolder, m_browse, m_checkUpdates, m_ok, m_cancel})
    if (!w) return;
  // The box stands beside its radio buttons, not around them: the buttons
  // are tied to its caption, which a screen reader speaks on entering them.
  a11y::SetLabelledBy(m_focusGroup, {m_focus[0], m_focus[1], m_focus[2], m_focus[3]});

  // The template's size is that of the client area.
  SetClientSize(ConvertDialogToPixels(wxSize(315, 209)));
  // The init event comes each time the modal run starts, so texts and values are filled in afresh
  // on every run.
  Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
  // Announced by a screen reader as it opens: the focus comes after it shows.
  a11y::FocusOnceShown(this, m_openCdBook);
  Bind(wxEVT_BUTTON, &CSettings::OnOK, this, wxID_OK);
  // The char hook sees the arrow keys before the radio buttons do; OnCharHook passes on every key
  // it does not handle.
  Bind(wxEVT_CHAR_HOOK, &CSettings::OnCharHook, this);
  Bind(wxEVT_BUTTON, &CSettings::BrowseTempFolder, this, kIdSettingsBrowse);
  // Each of the three hiding boxes re-runs the rules on every click, so the matching radio is
  // greyed or freed at once.
  for (int id : {kIdSettingsHideButtons, kIdSettingsHideCurrentText, kIdSettingsAlwaysShowTree})
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { ApplyDependencyRules(); }, id);
  m_loaded = true;
}

wxWindow* CSettings::Control(int id) const {
  // After a failed construction the pointers may be only partly set, so no control is handed out
  // at all.
  if (!m_loaded) return nullptr;
  if (id == wxID_OK) return m_ok;
  if (id == wxID_CANCEL) return m_cancel;
  for (const NamedId& n : kSettingsIds)
    if (n.id == id) return FindWindow(id);
  return nullptr;
}

bool CSettings::OnInitDialog() {
  SetTitle(Text(209));
  m_openCdBook->SetLabel(Text(211));
  m_soundOnHeading->SetLabel(Text(212));
  m_soundOnSubLevels->SetLabel(Text(250));
  m_hideButtons->SetLabel(Text(248));
  m_hideCurrentText->SetLabel(Text(249));
  m_alwaysShowTree->SetLabel(Text(254));
  m_focusGroup->SetLabel(Text(251));
  m_focus[kStartFocusTextView]->SetLabel(Text(246));
  m_focus[kStartFocusCurrentText]->SetLabel(Text(247));
  m_focus[kStartFocusButtons]->SetLabel(Text(253));
  m_focus[kStartFocusHeadingTree]->SetLabel(Text(252));
  m_zipFolderCaption->SetLabel(Text(270));
  // A text field has no label of its own for a screen reader: the caption above names it.
  a11y::SetAccessibleName(m_zipFolder, UiTexts[270]);
  m_checkUpdates->SetLabel(Text(276));
  m_ok->SetLabel(Text(216));
  m_cancel->SetLabel(Text(217));

  // The settings must reach the controls first, because ApplyDependencyRules starts by copying the
  // controls into the settings. In the other order it would overwrite the settings with the
  // template's initial states.
  VariablesToControls();
  ApplyDependencyRules();
  return true;  // the focus goes to the first control
}

void CSettings::ControlsToVariables() {
  GlobalSettingsValues& g = GlobalSettings;
  g.HideCurrentTextLine = m_hideCurrentText->GetValue();
  g.HideButtons = m_hideButtons->GetValue();
  g.OpenCdBookAtStart = m_openCdBook->GetValue();
  g.SoundOnHeadingChange = m_soundOnHeading->GetValue();
  g.SoundOnSubLevels = m_soundOnSubLevels->GetValue();
  g.AlwaysShowTree = m_alwaysShowTree->GetValue();
  g.CheckUpdatesAtStart = m_checkUpdates->GetValue();
  g.StartFocus = -1;  // none of the four chosen
  // Slot i stands for StartFocus i. With only the hidden slot 4 checked, nothing matches and the
  // -1 stays.
  for (int i = 0; i < 4; ++i)
    if (m_focus[i]->GetValue()) g.StartFocus = i;
  ZipTempFolder = m_zipFolder->GetValue().utf8_string();
}

void CSettings::VariablesToControls() {
  const GlobalSettingsValues& g = GlobalSettings;
  m_hideCurrentText->SetValue(g.HideCurrentTextLine != 0);
  m_hideButtons->SetValue(g.HideButtons != 0);
  m_openCdBook->SetValue(g.OpenCdBookAtStart != 0);
  m_soundOnHeading->SetValue(g.SoundOnHeadingChange != 0);
  m_soundOnSubLevels->SetValue(g.SoundOnSubLevels != 0);
  m_alwaysShowTree->SetValue(g.AlwaysShowTree != 0);
  m_checkUpdates->SetValue(g.CheckUpdatesAtStart != 0);
  // A StartFocus outside 0 to 3, such as -1, checks the hidden radio, which unchecks the four
  // visible ones.
  const bool chosen = g.StartFocus >= 0 && g.StartFocus < 4;
  m_focus[chosen ? g.StartFocus : 4]->SetValue(true);
  // ChangeValue, unlike SetValue, sends no text event, so filling the field triggers no handler.
  m_zipFolder->ChangeValue(wxString::FromUTF8(ZipTempFolder));
}

void CSettings::ApplyDependencyRules() {
  // Reads the controls first so that the click just made counts. ApplyFocusFixUps may then change
  // the settings, and VariablesToControls shows the result, for instance moving the check off a
  // radio that was just greyed.
  ControlsToVariables();
  const GlobalSettingsValues& g = GlobalSettings;
  // A hidden button row or current-text line cannot take the start focus; the tree can only when
  // it is always shown.
  m_focus[kStartFocusButtons]->Enable(!g.HideButtons);
  m_focus[kStartFocusCurrentText]->Enable(!g.HideCurrentTextLine);
  m_focus[kStartFocusHeadingTree]->Enable(g.AlwaysShowTree != 0);
  ApplyFocusFixUps(GlobalSettings);
  VariablesToControls();
}

void CSettings::OnOK(wxCommandEvent&) {
  ControlsToVariables();
  if (GlobalSettings.StartFocus >= 0) {
    EndModal(wxID_OK);
    return;
  }
  // With no start focus chosen, the dialog stays open after the warning and the focus goes to the
  // buttons radio.
  prompts::ShowMessage(this, UiTexts[255], kMessageCaption, wxOK | wxICON_EXCLAMATION);
  m_focus[kStartFocusButtons]->SetFocus();
  GlobalSettings.StartFocus = 0;
}

void CSettings::OnCharHook(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  const bool forward = key == WXK_DOWN || key == WXK_RIGHT;
  const bool back = key == WXK_UP || key == WXK_LEFT;
  // at becomes the slot of the focused radio, or stays -1 when the focus is anywhere else.
  int at = -1;
  for (int i = 0; i < 4; ++i)
    if (m_focus[i] == FindFocus()) at = i;
  // Keys other than plain arrows, and arrows pressed outside the four radios, go on to normal
  // handling.
  if (at < 0 || event.HasAnyModifiers() || (!forward && !back)) {
    event.Skip();
    return;
  }
  // The next choice that can be taken, as a radio group moves: focus and mark.
  for (int step = 1; step < 4; ++step) {
    // Going back adds 4 - step so the sum stays non-negative before the modulo. From slot 0 going
    // back, step 1 gives (0 + 3) % 4 = 3; from slot 3 going forward, step 1 gives 0. Disabled
    // slots are passed over. If all three others are disabled, the loop ends without Skip, so the
    // arrow is swallowed and nothing moves.
    wxRadioButton* next = m_focus[(at + (forward ? step : 4 - step)) % 4];
    if (!next->IsEnabled()) continue;
    next->SetValue(true);
    next->SetFocus();
    return;
  }
}

void CSettings::BrowseTempFolder(wxCommandEvent&) {
  // The controls are copied over first because VariablesToControls at the end rewrites every
  // control from the settings; any unsaved clicks would otherwise be lost.
  ControlsToVariables();
  // Stays empty when the choice is cancelled.
  BrowsedTempFolder.clear();
  std::error_code ignored;
  const std::string current = std::filesystem::current_path(ignored).string();
  const std::string chosen = prompts::ChooseFolder(this, UiTexts[270], current);
  // An empty result, as on cancel, leaves the folder and the field as they were.
  if (chosen.empty()) return;
  BrowsedTempFolder = chosen;
  // A trailing slash is added: a chosen /data/tmp becomes /data/tmp/.
  ZipTempFolder = BrowsedTempFolder + "/";
  VariablesToControls();
}
