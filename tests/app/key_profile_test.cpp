// The key profile on the real main window: seeding "Active.kbd", the key
// labels in the menu and the shortcuts, pressed for real and through the
// window's key handling.
#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/wx.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "platform/ini_profile.h"
#include "player/app/app.h"
#include "player/app/control_ids.h"
#include "player/app/main_window.h"
#include "player/book/folders.h"
#include "support/gui_command_recorder.h"
#include "support/gui_main_window.h"
#include "support/temp_folder.h"
#include "support/wx_test_env.h"

namespace {

// The default keys: command id and key value, as the profile must hold them.
const std::vector<std::pair<int, std::string>> kExpectedDefaults = {
    {32840, "65\\4"}, {32772, "115\\4"}, {32780, "76\\4"}, {32774, "79\\2"}, {33012, "79\\0"},
    {33009, "87\\4"}, {32799, "87\\1"},  {32801, "87\\2"}, {32797, "87\\0"}, {32991, "71\\0"},
    {32979, "71\\1"}, {32793, "76\\0"},  {32795, "76\\1"}, {32800, "76\\2"}, {32859, "77\\4"},
    {32860, "77\\0"}, {32851, "77\\2"},  {32854, "77\\1"}, {32965, "78\\0"}, {32779, "80\\1"},
    {32778, "80\\0"}, {32983, "83\\4"},  {32984, "83\\0"}, {32982, "83\\1"}, {32807, "85\\1"},
    {32805, "85\\0"}, {32863, "82\\0"},  {32858, "82\\1"}, {32966, "84\\0"}, {32808, "32\\0"},
};


std::string MenuText(CFennick2Dlg& window, int id) { return window.GetMenuBar()->GetLabel(id).utf8_string(); }

// Writes the profile and rebuilds the shortcuts from it.
void UseProfile(CFennick2Dlg& window, const std::string& text) {
  std::ofstream(KeyFilePath, std::ios::binary | std::ios::trunc) << text;
  window.RebuildAccelerators();
}

}  // namespace

TEST(KeyProfile, FreshDataFolderGetsACopyOfTheDeliveredProfile) {
  MainWindowFixture fx;
  const std::string delivered = ReadFile(ProgramFolder + "Documents/Default.kbd");
  ASSERT_FALSE(delivered.empty());
  EXPECT_EQ(ReadFile(KeyFilePath), delivered);
  EXPECT_EQ(delivered, ReadFile(std::string(KEL_SOURCE_DIR) + "/player/res/Documents/Default.kbd"));
  // The delivered profile holds the default keys.
  for (const auto& [id, value] : kExpectedDefaults) {
    EXPECT_EQ(ReadProfileValue("Keys", IntToText(id), "", ""), value) << id;
  }
  // An existing profile is never replaced.
  std::ofstream(KeyFilePath, std::ios::binary | std::ios::trunc) << "[Keys]\r\n32774=80\\0\r\n";
  fx.Window().SeedKeyProfile();
  EXPECT_EQ(ReadFile(KeyFilePath), "[Keys]\r\n32774=80\\0\r\n");
}

TEST(KeyProfile, WithoutTheDeliveredProfileTheDefaultKeysAreWritten) {
  MainWindowFixture fx;
  TempFolder bare_program;
  const std::string saved = ProgramFolder;
  ProgramFolder = bare_program.Path();
  std::filesystem::remove(KeyFilePath);
  fx.Window().SeedKeyProfile();
  ProgramFolder = saved;

  const std::string text = ReadFile(KeyFilePath);
  EXPECT_EQ(text.find("[Config]"), std::string::npos);
  EXPECT_EQ(text.rfind("[Keys]", 0), 0u);
  std::size_t lines = 0;
  for (char c : text) lines += c == '=';
  EXPECT_EQ(lines, kExpectedDefaults.size());
  for (const auto& [id, value] : kExpectedDefaults) {
    EXPECT_EQ(ReadProfileValue("Keys", IntToText(id), "", ""), value) << id;
  }
}

TEST(KeyProfile, MenuTextsCarryTheKeyLabels) {
  MainWindowFixture fx;
  CFennick2Dlg& w = fx.Window();
  // The label stands after a tab and names the key the shortcut reacts to.
  struct Case {
    int id;
    const char* text;
    int flags;
    int key;
  } cases[] = {
      {kCmdOpenBook, "&Öffnen", wxACCEL_CTRL, 'O'},
      {kCmdOpenFromList, "V&on Liste", wxACCEL_NORMAL, 'O'},
      {kCmdExit, "Beenden", wxACCEL_ALT, WXK_F4},
      {kCmdPreviousPhrase, "rückwärts", wxACCEL_SHIFT, 'P'},
      {kCmdPauseContinue, "Pause/Fortsetzen", wxACCEL_NORMAL, WXK_SPACE},
  };
  for (int pass = 0; pass < 2; ++pass) {  // a rebuild adds no second label
    for (const Case& c : cases) {
      const std::string text = MenuText(w, c.id);
      const std::size_t tab = text.find('\t');
      ASSERT_NE(tab, std::string::npos) << text;
      EXPECT_EQ(text.substr(0, tab), c.text);
      EXPECT_EQ(text.find('\t', tab + 1), std::string::npos) << text;
      wxAcceleratorEntry shown;
      ASSERT_TRUE(shown.FromString(wxString::FromUTF8(text))) << text;
      EXPECT_EQ(shown.GetFlags(), c.flags) << text;
      EXPECT_EQ(shown.GetKeyCode(), c.key) << text;
    }
    w.RebuildAccelerators();
  }
  // Under a desktop that spells the modifier the toolkit's way, the label is
  // the profile's own: CtrlKeyName "+" and the key's name in capitals.
  if (CtrlKeyName == "Ctrl") {
    EXPECT_EQ(MenuText(w, kCmdOpenBook), "&Öffnen\tCtrl+O");
  }
  // Commands without a key keep their text.
  EXPECT_EQ(MenuText(w, kCmdHelp), "Hilfe");
}

TEST(KeyProfile, ShortcutsFollowTheProfile) {
  MainWindowFixture fx;
  CFennick2Dlg& w = fx.Window();
  const std::string open_text = MenuText(w, kCmdOpenBook).substr(0, MenuText(w, kCmdOpenBook).find('\t'));
  CommandRecorder recorder({kCmdOpenBook, kCmdOpenFromList, kCmdLastBook, kCmdNextPhrase, kCmdGoToPage});

  // The extended-key flag 8 is ignored: 79\10 is Ctrl+O.
  UseProfile(w, "[Keys]\r\n32774=79\\10\r\n");
  fx.SendKey('O', wxMOD_CONTROL);
  fx.SendKey('O');
  EXPECT_EQ(recorder.sent, std::vector<int>{kCmdOpenBook});
  wxAcceleratorEntry shown;
  ASSERT_TRUE(shown.FromString(wxString::FromUTF8(MenuText(w, kCmdOpenBook))));
  EXPECT_EQ(shown.GetFlags(), wxACCEL_CTRL);
  EXPECT_EQ(shown.GetKeyCode(), 'O');
  recorder.sent.clear();

  // "0\0" is a key no press delivers; it has no label, so the text stays.
  // Values without a backslash give no key; missing digits count as 0.
  UseProfile(w, "[Keys]\r\n32774=0\\0\r\n33012=79\r\n32780=\\\r\n32778=80\\x\r\n");
  EXPECT_EQ(MenuText(w, kCmdOpenBook), open_text);
  EXPECT_EQ(MenuText(w, kCmdOpenFromList), "V&on Liste");
  ASSERT_EQ(w.ActiveEntries.size(), 3u);  // 32774, 32780 and 32778, in menu order
  EXPECT_EQ(w.ActiveEntries[0].cmd, kCmdOpenBook);
  EXPECT_EQ(w.ActiveEntries[0].key, 0);
  for (int key : {int('O'), int('0'), int(WXK_SPACE)}) fx.SendKey(key);
  w.GetMenuBar()->Enable(kCmdNextPhrase, true);  // greyed while no book is open
  fx.SendKey('P');  // 80\x: P without modifiers
  EXPECT_EQ(recorder.sent, std::vector<int>{kCmdNextPhrase});
  recorder.sent.clear();

  // Two commands on one key: the first in the menu's order takes it, and a
  // later one of the same menu does not.
  UseProfile(w, "[Keys]\r\n32780=76\\4\r\n32774=76\\4\r\n32983=76\\4\r\n");
  fx.SendKey('L', wxMOD_ALT);
  EXPECT_EQ(recorder.sent, std::vector<int>{kCmdOpenBook});
  recorder.sent.clear();

  // A greyed command is not sent by its shortcut, and the key goes to no
  // other command that shares it.
  w.GetMenuBar()->Enable(kCmdOpenBook, false);
  fx.SendKey('L', wxMOD_ALT);
  EXPECT_TRUE(recorder.sent.empty());
  w.GetMenuBar()->Enable(kCmdOpenBook, true);
  fx.SendKey('L', wxMOD_ALT);
  EXPECT_EQ(recorder.sent, std::vector<int>{kCmdOpenBook});
  recorder.sent.clear();

  // A profile without keys: no shortcuts, no labels.
  UseProfile(w, "[Keys]\r\n");
  EXPECT_FALSE(w.ActiveAccelerators);
  fx.SendKey('L', wxMOD_ALT);
  EXPECT_TRUE(recorder.sent.empty());
  EXPECT_EQ(MenuText(w, kCmdOpenBook), open_text);
}
