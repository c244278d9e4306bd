#pragma once
// CSettings: the global settings dialog (template 196), run modally by the
// main window's settings command. It has no values of its own: it edits
// GlobalSettings and ::ZipTempFolder in place. Each click on the boxes that
// hide controls, on the browse button and on OK takes the state of every
// control over; Cancel (or closing the window) ends it without a further
// copy, so what the last click took over stays. GUI thread only.
#include <wx/dialog.h>

// The fixed ids of the dialog's controls.
inline constexpr int kIdSettingsOpenCdBook = 1066;
inline constexpr int kIdSettingsSoundOnHeading = 1067;
inline constexpr int kIdSettingsSoundOnSubLevels = 1070;
inline constexpr int kIdSettingsHideButtons = 1068;
inline constexpr int kIdSettingsHideCurrentText = 1069;
inline constexpr int kIdSettingsAlwaysShowTree = 1045;
inline constexpr int kIdSettingsFocusGroup = 1071;
inline constexpr int kIdSettingsFocusTextView = 1073;
inline constexpr int kIdSettingsFocusCurrentText = 1072;
inline constexpr int kIdSettingsFocusButtons = 1075;
inline constexpr int kIdSettingsFocusTree = 1074;
inline constexpr int kIdSettingsZipFolderCaption = 1078;
inline constexpr int kIdSettingsZipFolder = 1046;
inline constexpr int kIdSettingsBrowse = 1077;
inline constexpr int kIdSettingsCheckUpdates = 1080;

class wxButton;
class wxCheckBox;
class wxKeyEvent;
class wxRadioButton;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;

class CSettings : public wxDialog {
 public:
  // Loads the template; the main window passes no parent.
  explicit CSettings(wxWindow* parent = nullptr);

  // False when the template could not be loaded (the dialog is then not shown).
  bool IsOk() const { return m_loaded; }

  // The controls by their template ids (1066 ... 1080, wxID_OK, wxID_CANCEL);
  // nullptr for another id.
  wxWindow* Control(int id) const;

 private:
  bool OnInitDialog();
  // Dialog data exchange between the controls and the settings.
  void ControlsToVariables();
  void VariablesToControls();
  // Greys the start-focus radios of hidden controls and moves the focus
  // setting off them.
  void ApplyDependencyRules();
  void OnOK(wxCommandEvent& event);
  // The arrows in the start-focus group walk its four choices in their
  // order and round, whatever their places on screen.
  void OnCharHook(wxKeyEvent& event);
  void BrowseTempFolder(wxCommandEvent& event);

  bool m_loaded = false;
  wxCheckBox* m_openCdBook = nullptr;        // 1066
  wxCheckBox* m_soundOnHeading = nullptr;    // 1067
  wxCheckBox* m_soundOnSubLevels = nullptr;  // 1070
  wxCheckBox* m_hideButtons = nullptr;       // 1068
  wxCheckBox* m_hideCurrentText = nullptr;   // 1069
  wxCheckBox* m_alwaysShowTree = nullptr;    // 1045
  wxStaticBox* m_focusGroup = nullptr;       // 1071
  // The start-focus radios in the order of their StartFocus values 0 to 3
  // (1073, 1072, 1075, 1074), then the hidden one that stands for none.
  wxRadioButton* m_focus[5] = {};
  wxStaticText* m_zipFolderCaption = nullptr;  // 1078
  wxTextCtrl* m_zipFolder = nullptr;           // 1046
  wxButton* m_browse = nullptr;                // 1077
  wxCheckBox* m_checkUpdates = nullptr;        // 1080
  wxButton* m_ok = nullptr;
  wxButton* m_cancel = nullptr;
};
