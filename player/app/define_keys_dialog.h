#pragma once
// CDefineKeys: the key assignment dialog (template 195), run modally by the
// main window's command 33033. It works on the active key profile
// (KeyFilePath) directly: every assignment, restore and load is written at
// once, OK and Cancel only close it. The visible list shows one entry per
// command item of the main menu (its menu path and key label); the command
// ids and the stored key values stand in two parallel lists (KeyLists).
// GUI thread only; the main window rebuilds its keys after every run.
#include <wx/dialog.h>

#include <string>

#include "player/app/key_lists.h"

class CHotKeyCtrl;
class wxButton;
class wxKeyEvent;
class wxListBox;
class wxMenu;
class wxMenuBar;
class wxStaticText;
namespace ini {
class Profile;
}

inline constexpr int kIdKeysFunctionCaption = 1062;
inline constexpr int kIdKeysFunctionList = 1061;
inline constexpr int kIdKeysHotKeyCaption = 1064;
inline constexpr int kIdKeysHotKey = 1079;
inline constexpr int kIdKeysAssign = 1045;
inline constexpr int kIdKeysSaveProfile = 1068;
inline constexpr int kIdKeysLoadProfile = 1069;
inline constexpr int kIdKeysRestore = 1067;

class CDefineKeys : public wxDialog {
 public:
  // Loads the template; the main window passes no parent.
  explicit CDefineKeys(wxWindow* parent = nullptr);
  bool IsOk() const { return m_loaded; }

  bool OnInitDialog();
  int ShowModal() override;

  // Appends the command items of menu (and its sub-menus) below path, with
  // their keys in keyFile; the bar's form reads the active profile once.
  void FillKeyLists(const std::string& path, wxMenu* menu, const ini::Profile& keyFile);
  void FillKeyLists(wxMenuBar* menuBar);
  void ShowSelectedKey();
  void AssignKey();
  void RestoreDefaultKeys();
  void SaveKeyProfile();
  void LoadKeyProfile();

  // The controls and lists, for the tests.
  wxListBox* FunctionList() const { return m_functionList; }
  CHotKeyCtrl* HotKeyControl() const { return m_hotKey; }
  const KeyLists& Lists() const { return m_lists; }

 private:
  void RefillLists();
  void SetCaption(const std::string& lastProfile);
  void OnCharHook(wxKeyEvent& event);
  // Copies from over to, atomically; false with the reason in *why.
  static bool CopyProfile(const std::string& from, const std::string& to, std::string* why);
  void ReportFailedCopy(const std::string& path, const std::string& why);
  // Asks whether the existing file at path is to be replaced.
  bool ReplaceExisting(const std::string& path);

  bool m_loaded = false;
  wxListBox* m_functionList = nullptr;
  CHotKeyCtrl* m_hotKey = nullptr;
  KeyLists m_lists;
};
