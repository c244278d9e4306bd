// The key assignment dialog on the real main window: the lists, the key
// field, the question for a key another command holds, restoring the
// defaults, saving and loading profiles, and the keys in the menu afterwards.
#include <gtest/gtest.h>
#include <wx/listbox.h>
#include <wx/menu.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/ini_profile.h"
#include "platform/prompts.h"
#include "platform/virtual_keys.h"
#include "player/app/app.h"
#include "player/app/control_ids.h"
#include "player/app/define_keys_dialog.h"
#include "player/app/hot_key_control.h"
#include "player/app/key_profile.h"
#include "player/app/main_window.h"
#include "player/app/ui_texts.h"
#include "player/book/folders.h"
#include "support/gui_main_window.h"
#include "support/temp_folder.h"
#include "support/wx_test_env.h"

namespace {

// The "Keys" and "Config" lines of a profile, in file order.
std::vector<std::string> ProfileLines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(path));
  for (std::string line; std::getline(in, line);) {
    // Reading with getline leaves a '\r' on each line of a CRLF file, so it is dropped to let the
    // tests compare plain strings whatever the line endings. Blank lines are skipped, so spacing
    // in the file does not count.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// Runs the key assignment command and body on the open dialog.
void WithDialog(MainWindowFixture& fx, const std::function<void(CDefineKeys&)>& body) {
  bool seen = false;
  // The call is queued before the command runs. The dialog's ShowModal runs an event loop that
  // delivers it while the dialog is up. It then runs body on the modal CDefineKeys and ends the
  // dialog, so SendCommand returns. seen stays false if no modal dialog of that type was found.
  fx.Window().CallAfter([&] {
    for (wxWindow* top : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<CDefineKeys*>(top);
      if (!dialog || !dialog->IsModal()) continue;
      seen = true;
      body(*dialog);
      // The dialog is always cancelled. The tests read the key file after WithDialog returns, so
      // whatever they check there was stored by body's calls themselves, not by the dialog's OK.
      dialog->EndModal(wxID_CANCEL);
      return;
    }
  });
  fx.SendCommand(kCmdKeyAssignment);
  EXPECT_TRUE(seen) << "no key assignment dialog";
}

int EntryOf(const CDefineKeys& dialog, int command) {
  // commandIds holds each entry's command number as a string, parallel to the list's rows. A
  // command that is not listed gives -1, which the tests guard with ASSERT_GE before using it.
  const auto& ids = dialog.Lists().commandIds;
  for (size_t i = 0; i < ids.size(); ++i)
    if (ids[i] == std::to_string(command)) return static_cast<int>(i);
  return -1;
}

void Select(CDefineKeys& dialog, int entry) {
  // A SetSelection made by the program sends no selection event in wxWidgets. ShowSelectedKey is
  // called directly so the key field shows the entry's key, as it would after a click.
  dialog.FunctionList()->SetSelection(entry);
  dialog.ShowSelectedKey();
}

std::string Label(int vk, int flags) { return KeyLabel(vk, flags); }

TEST(DefineKeys, OpensOnTheFirstEntryWithItsKeyAndPathsWithLabels) {
  MainWindowFixture fx;
  WithDialog(fx, [&](CDefineKeys& d) {
    EXPECT_EQ(d.GetTitle().utf8_string(), "Tastaturbelegung");
    ASSERT_GT(d.FunctionList()->GetCount(), 50u);
    EXPECT_EQ(d.FunctionList()->GetSelection(), 0);
    EXPECT_EQ(d.Lists().commandIds[0], std::to_string(kCmdOpenBook));
    // An entry is the menu path joined by " -> ", then " | " and the key label when the command
    // has a key. Here 79 with the Ctrl flag gives the label after "Öffnen".
    EXPECT_EQ(d.FunctionList()->GetString(0).utf8_string(), "DAISY -> Öffnen | " + Label(79, kProfileCtrl));
    EXPECT_EQ(d.HotKeyControl()->GetValue().utf8_string(), Label(79, kProfileCtrl));
    const int forward = EntryOf(d, kCmdNextPhrase);
    ASSERT_GE(forward, 0);
    EXPECT_EQ(d.FunctionList()->GetString(forward).utf8_string(), "Navigation -> Phrase -> vorwärts | P");
    // A command without a key shows no label and an empty field.
    const int inText = EntryOf(d, kCmdSearchText);
    ASSERT_GE(inText, 0);
    EXPECT_EQ(d.FunctionList()->GetString(inText).utf8_string(), "Suche -> im Text");
    Select(d, inText);
    EXPECT_EQ(d.HotKeyControl()->GetValue().utf8_string(), "");
  });
}

TEST(DefineKeys, KeyHeldByAnotherCommandAsksAndOnlyYesMovesIt) {
  MainWindowFixture fx;
  // The rounds share one window and one key file in this order. "no" and "cancel" must leave M
  // with its holder, so "yes" comes last, still finds M held, and is the only round that moves it.
  for (const char* answer : {"no", "cancel", "yes"}) {
    SCOPED_TRACE(answer);
    prompts::Reset();
    prompts::QueueAnswer(answer);
    WithDialog(fx, [&](CDefineKeys& d) {
      const int inText = EntryOf(d, kCmdSearchText);
      const int next = EntryOf(d, kCmdNextBookmark);
      const std::string holder = d.Lists().functions[next];
      Select(d, inText);
      d.HotKeyControl()->SetHotKey(77, 0);  // M, the key of "Lesezeichen -> Nächstes"
      // holder is taken before the assignment, so the question is checked to quote the holder's
      // list text as it stood.
      d.AssignKey();
      ASSERT_EQ(prompts::Asked().size(), 1u);
      EXPECT_EQ(prompts::Asked()[0], "message\tTastaturbelegung\tTastenkürzel ist schon für die Funktion " +
                                         holder + " vergeben! Überschreiben?");
    });
    const bool yes = std::string(answer) == "yes";
    // Values are stored as "vk\flags". After Yes the former holder keeps a line with "0\0", and
    // the search command gets "77\0". After No or Cancel the search command's value reads back
    // empty.
    EXPECT_EQ(ReadKeyFileValue("32860", "", "Keys"), yes ? "0\\0" : "77\\0");
    EXPECT_EQ(ReadKeyFileValue("32862", "", "Keys"), yes ? "77\\0" : "");
  }
  // The key now works for the command it was given, and its label stands in the menu.
  wxMenuItem* item = fx.Window().GetMenuBar()->FindItem(kCmdSearchText);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetItemLabel().AfterFirst('\t').utf8_string(), "M");
  bool found = false;
  // ActiveEntries is what the main window answers keys with. M must be bound there to the search
  // command, not only shown in its menu label.
  for (const AccelEntry& e : fx.Window().ActiveEntries) found |= e.cmd == kCmdSearchText && e.key == 77;
  EXPECT_TRUE(found);
  EXPECT_TRUE(fx.Window().GetMenuBar()->FindItem(kCmdNextBookmark)->GetItemLabel().AfterFirst('\t').empty());
}

TEST(DefineKeys, OwnKeyAgainAndAnEmptyFieldAskNothing) {
  MainWindowFixture fx;
  WithDialog(fx, [&](CDefineKeys& d) {
    // Select fills the field with the command's own key, P (80). Assigning it again finds only
    // this command holding it, so nothing is asked.
    Select(d, EntryOf(d, kCmdNextPhrase));
    d.AssignKey();  // P again
    Select(d, EntryOf(d, kCmdPreviousPhrase));
    // A field of 0,0 means no key. It is stored as "0\0" for the previous-phrase command, again
    // without a question.
    d.HotKeyControl()->SetHotKey(0, 0);
    d.AssignKey();
  });
  EXPECT_TRUE(prompts::Asked().empty());
  EXPECT_EQ(ReadKeyFileValue("32778", "", "Keys"), "80\\0");
  EXPECT_EQ(ReadKeyFileValue("32779", "", "Keys"), "0\\0");
}

// A value without a backslash (an edited or foreign profile) holds no key.
// Shown after a command with a key, it must not leave that key in the field:
// Save would give it this command too, and a Yes take it from its owner.
TEST(DefineKeys, AStoredValueWithoutABackslashShowsNoKeyAndSaveAssignsNothingStale) {
  // "80" is P's code written without a backslash: it must not be read as P. Each round builds a
  // fresh window with the bad value written in.
  for (const char* stored : {"77", "80", "Ctrl+M"}) {
    SCOPED_TRACE(stored);
    MainWindowFixture fx;
    WriteKeyFileValue(std::to_string(kCmdSearchText), stored, "Keys");
    prompts::Reset();
    // A Yes is queued so that any stray question would take P from its owner and show in the file.
    // The test expects no question at all.
    prompts::QueueAnswer("yes");
    WithDialog(fx, [&](CDefineKeys& d) {
      const int inText = EntryOf(d, kCmdSearchText);
      EXPECT_EQ(d.FunctionList()->GetString(inText).utf8_string(), "Suche -> im Text") << "no label";
      // Showing P's command first puts P in the field, so a stale field would still read "P".
      Select(d, EntryOf(d, kCmdNextPhrase));
      ASSERT_EQ(d.HotKeyControl()->GetValue().utf8_string(), "P");
      Select(d, inText);
      EXPECT_EQ(d.HotKeyControl()->GetValue().utf8_string(), "");
      d.AssignKey();
    });
    // gtest builds the message after << only when the expectation fails, so front() is read only
    // when a question was asked.
    EXPECT_TRUE(prompts::Asked().empty()) << "asked: " << prompts::Asked().front();
    EXPECT_EQ(ReadKeyFileValue(std::to_string(kCmdNextPhrase), "", "Keys"), "80\\0") << "P kept by its owner";
    EXPECT_EQ(ReadKeyFileValue(std::to_string(kCmdSearchText), "", "Keys"), "0\\0");
  }
}

TEST(DefineKeys, RestoreGivesExactlyTheDefaults) {
  MainWindowFixture fx;
  // Two values that differ from the defaults are written first, so the restored file cannot match
  // the defaults by chance.
  WriteKeyFileValue("32862", "90\\2", "Keys");
  WriteKeyFileValue("32778", "0\\0", "Keys");
  WithDialog(fx, [&](CDefineKeys& d) {
    d.RestoreDefaultKeys();
    EXPECT_EQ(d.GetTitle().utf8_string(), "Tastaturbelegung - 2.0");
    EXPECT_EQ(d.FunctionList()->GetSelection(), 0);
  });
  // The whole file is compared line by line. Every default must stand in kDefaultKeys order,
  // followed by the [Config] lines, with no extra line left from before.
  std::vector<std::string> expected = {"[Keys]"};
  for (const AccelEntry& e : kDefaultKeys)
    expected.push_back(std::to_string(e.cmd) + "=" + KeyValueOfEntry(e));
  expected.insert(expected.end(), {"[Config]", "KeysSaved=1", "LastProfile=2.0"});
  EXPECT_EQ(ProfileLines(KeyFilePath), expected);
}

TEST(DefineKeys, SaveAndLoadCopyProfilesWhole) {
  MainWindowFixture fx;
  const std::string profiles = DataFolder + "Profiles/";
  const std::string before = ReadFile(KeyFilePath);
  prompts::QueueAnswer(profiles + "mine");  // the extension comes by default
  WithDialog(fx, [&](CDefineKeys& d) {
    // The profile file must equal the active file as it was before LastProfile was written into
    // the active file. The title then names the profile with ".kbd" added.
    d.SaveKeyProfile();
    EXPECT_EQ(d.GetTitle().utf8_string(), "Tastaturbelegung - mine.kbd");
  });
  // The file dialog is titled as the button that opens it.
  ASSERT_EQ(prompts::Asked().size(), 1u);
  EXPECT_EQ(prompts::Asked()[0].rfind("save\tAls Profil speichern...\t", 0), 0u) << prompts::Asked()[0];
  EXPECT_EQ(ReadFile(profiles + "mine.kbd"), before) << "a copy taken before LastProfile changed";
  EXPECT_EQ(ReadProfileValue("Config", "LastProfile", "", ""), "mine.kbd");

  // Another key, then the saved profile back.
  WriteKeyFileValue("32778", "90\\0", "Keys");
  prompts::QueueAnswer(profiles + "mine.kbd");
  WithDialog(fx, [&](CDefineKeys& d) {
    d.LoadKeyProfile();
    EXPECT_EQ(d.GetTitle().utf8_string(), "Tastaturbelegung - mine.kbd");
    EXPECT_EQ(d.FunctionList()->GetSelection(), 0);
    EXPECT_EQ(d.Lists().keyValues[EntryOf(d, kCmdNextPhrase)], "80\\0");
  });
  ASSERT_EQ(prompts::Asked().size(), 2u);
  EXPECT_EQ(prompts::Asked()[1].rfind("open\tProfil laden...\t", 0), 0u) << prompts::Asked()[1];
  std::string loaded = ReadFile(KeyFilePath);
  // The loaded bytes, with LastProfile written into them.
  EXPECT_EQ(ProfileLines(KeyFilePath).size(), ProfileLines(profiles + "mine.kbd").size() + 2);
  EXPECT_EQ(loaded.rfind(before, 0), 0u) << loaded;
}

TEST(DefineKeys, FailedCopySaysWhyAndChangesNothing) {
  MainWindowFixture fx;
  WriteKeyFileValue("LastProfile", "kept.kbd", "Config");
  const std::string before = ReadFile(KeyFilePath);
  // The four answers go in turn: the save name, OK to the error message, the load name, OK to its
  // error. So Asked()[1] and [3] are the two messages.
  prompts::QueueAnswer("/nonexistent-folder/profile.kbd");
  prompts::QueueAnswer("ok");
  prompts::QueueAnswer(DataFolder + "Profiles/missing.kbd");
  prompts::QueueAnswer("ok");
  WithDialog(fx, [&](CDefineKeys& d) {
    d.SaveKeyProfile();
    d.LoadKeyProfile();
    // Neither failure touches the title: it still names the LastProfile written before, and the
    // active file stays byte for byte as it was.
    EXPECT_EQ(d.GetTitle().utf8_string(), "Tastaturbelegung - kept.kbd");
  });
  ASSERT_EQ(prompts::Asked().size(), 4u);
  EXPECT_NE(prompts::Asked()[1].find("/nonexistent-folder/profile.kbd: No such file or directory"),
            std::string::npos)
      << prompts::Asked()[1];
  EXPECT_NE(prompts::Asked()[3].find("missing.kbd: No such file or directory"), std::string::npos)
      << prompts::Asked()[3];
  EXPECT_EQ(ReadFile(KeyFilePath), before);
}

TEST(DefineKeys, AProfileThatIsNoKeyProfileLoadsAndEveryCommandStaysInTheMenu) {
  MainWindowFixture fx;
  const std::string junk = DataFolder + "Profiles/junk.kbd";
  std::filesystem::create_directories(DataFolder + "Profiles");
  // A PNG's signature, NULs, a broken section and a broken line, then bytes
  // that are no text at all.
  static const char kHead[] = "\x89PNG\r\n\x1a\n\0\0[Keys\n=\\\\\n32778=\\\n";
  // sizeof - 1 leaves out the literal's closing NUL. The length-taking string constructor keeps
  // the NULs inside it.
  std::ofstream(junk, std::ios::binary) << std::string(kHead, sizeof kHead - 1) << std::string(5000, '\xff');
  // The menu items are counted before the load. Loading junk must neither drop nor add an item.
  const size_t items = [&] {
    size_t n = 0;
    wxMenuBar* bar = fx.Window().GetMenuBar();
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) n += bar->GetMenu(i)->GetMenuItemCount();
    return n;
  }();
  prompts::QueueAnswer(junk);
  WithDialog(fx, [&](CDefineKeys& d) {
    d.LoadKeyProfile();
    EXPECT_GT(d.FunctionList()->GetCount(), 50u);
  });
  wxMenuBar* bar = fx.Window().GetMenuBar();
  size_t after = 0;
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) after += bar->GetMenu(i)->GetMenuItemCount();
  EXPECT_EQ(after, items);
  EXPECT_NE(bar->FindItem(kCmdNextPhrase), nullptr);
  // The junk's "32778=\" line holds no key, so the next-phrase item shows nothing after its tab.
  EXPECT_TRUE(bar->FindItem(kCmdNextPhrase)->GetItemLabel().AfterFirst('\t').empty());
}

// The file dialog asks about the name typed; the name written gets ".kbd",
// and an existing file of that name is asked about as well.
TEST(DefineKeys, SavingANameWithoutExtensionAsksAboutTheFileReallyWritten) {
  MainWindowFixture fx;
  const std::string profiles = DataFolder + "Profiles/";
  std::filesystem::create_directories(profiles);
  const std::string active = ReadFile(KeyFilePath);
  const std::string question = "Die Datei meins.kbd ist schon vorhanden! Überschreiben?";
  const struct {
    const char* typed;
    const char* answer;  // to our question, "" when none is to come
    bool replaced;
  } cases[] = {
      {"meins", "no", false},
      {"meins", "yes", true},
      {"meins.kbd", "", true},  // the file dialog itself asked about this name
      {"neu", "", true},        // no neu.kbd yet: nothing to ask
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " " + c.answer);
    const std::string written =
        profiles + (std::string(c.typed).find('.') == std::string::npos ? std::string(c.typed) + ".kbd"
                                                                        : std::string(c.typed));
    std::filesystem::remove(profiles + "neu.kbd");
    // Each round starts from known files: no neu.kbd, and a meins.kbd with one key line. This
    // makes "before" the same for every case that writes meins.kbd.
    std::ofstream(profiles + "meins.kbd", std::ios::binary | std::ios::trunc) << "[Keys]\r\n32778=90\\0\r\n";
    const std::string before = ReadFile(written);
    prompts::Reset();
    prompts::QueueAnswer(profiles + c.typed);
    // An empty answer means the program's own question must not come. Only the file dialog's
    // answer is queued then, and Asked() holds one entry.
    if (*c.answer) prompts::QueueAnswer(c.answer);
    WithDialog(fx, [&](CDefineKeys& d) { d.SaveKeyProfile(); });
    const std::vector<std::string>& asked = prompts::Asked();
    ASSERT_EQ(asked.size(), *c.answer ? 2u : 1u);
    if (*c.answer) {
      EXPECT_EQ(asked[1], "message\tTastaturbelegung\t" + question);
    }
    EXPECT_EQ(ReadFile(written), c.replaced ? active : before);
    // The active profile names the saved one only when it was saved.
    if (c.replaced) {
      EXPECT_EQ(ReadProfileValue("Config", "LastProfile", "", ""), written.substr(profiles.size()));
      // The active file is put back after a save, so LastProfile from this round does not carry
      // into the next.
      std::ofstream(KeyFilePath, std::ios::binary | std::ios::trunc) << active;
    } else {
      EXPECT_EQ(ReadFile(KeyFilePath), active);
    }
  }
}

// A profile of many megabytes loaded by mistake: the lists and the menu take
// the keys of its head, and the dialog answers as with any profile.
TEST(DefineKeys, AHugeProfileLoadsWithTheKeysOfItsHead) {
  MainWindowFixture fx;
  const std::string huge = DataFolder + "Profiles/huge.kbd";
  std::filesystem::create_directories(DataFolder + "Profiles");
  {
    std::ofstream out(huge, std::ios::binary);
    out << "[Keys]\r\n32778=90\\0\r\n";
    const std::string line = "; " + std::string(78, '#') + "\r\n";
    // Each comment line is 82 bytes ("; ", 78 '#', CRLF). 8388608 / 82 gives 102300 lines, about
    // 8.4 MB, and the 32779 line comes after them.
    for (int i = 0; i < 8 * 1024 * 1024 / 82; ++i) out << line;
    out << "32779=88\\0\r\n";
  }
  prompts::QueueAnswer(huge);
  WithDialog(fx, [&](CDefineKeys& d) {
    d.LoadKeyProfile();
    EXPECT_EQ(d.GetTitle().utf8_string(), "Tastaturbelegung - huge.kbd");
    EXPECT_EQ(d.Lists().keyValues[EntryOf(d, kCmdNextPhrase)], "90\\0");
    // "\" is what the list holds for a command without a key. The 32779 line at the file's tail
    // did not reach the list.
    EXPECT_EQ(d.Lists().keyValues[EntryOf(d, kCmdPreviousPhrase)], "\\");
  });
  wxMenuBar* bar = fx.Window().GetMenuBar();
  EXPECT_EQ(bar->FindItem(kCmdNextPhrase)->GetItemLabel().AfterFirst('\t'), "Z");
  EXPECT_TRUE(bar->FindItem(kCmdPreviousPhrase)->GetItemLabel().AfterFirst('\t').empty());
  EXPECT_EQ(ReadProfileValue("Config", "LastProfile", "", ""), "huge.kbd");
}

// The key field as the platform's hot-key field behaves.
struct KeyPress {
  const char* name;
  int keyCode;
  int modifiers;
  bool taken;
  // In the table below, Shift+P is 80,1, Ctrl adds 2, Alt+Shift gives 5, and the arrow with Ctrl
  // and Delete carry an extra 8 as extended keys.
  int vk, flags;  // afterwards
};
// gtest prints a failing case by its name instead of its bytes.
void PrintTo(const KeyPress& c, std::ostream* os) { *os << c.name; }

const KeyPress kKeyPresses[] = {
    {"Letter", 'O', wxMOD_NONE, true, 79, 0},
    {"CtrlLetter", 'O', wxMOD_CONTROL, true, 79, 2},
    {"AltShiftLetter", 'K', wxMOD_ALT | wxMOD_SHIFT, true, 75, 5},
    {"FunctionKey", WXK_F5, wxMOD_NONE, true, 116, 0},
    {"ArrowIsExtended", WXK_LEFT, wxMOD_CONTROL, true, 37, 10},
    {"NumberBlockArrowIsNot", WXK_NUMPAD_LEFT, wxMOD_NONE, true, 37, 0},
    {"DeleteIsExtended", WXK_DELETE, wxMOD_NONE, true, 46, 8},
    {"Space", WXK_SPACE, wxMOD_NONE, true, 32, 0},
    {"BackspaceClears", WXK_BACK, wxMOD_NONE, true, 0, 0},
    {"TabLeaves", WXK_TAB, wxMOD_NONE, false, 80, 1},
    {"ShiftTabLeaves", WXK_TAB, wxMOD_SHIFT, false, 80, 1},
    {"EnterIsTheDialogs", WXK_RETURN, wxMOD_NONE, false, 80, 1},
    {"EscapeIsTheDialogs", WXK_ESCAPE, wxMOD_NONE, false, 80, 1},
    {"ModifierAloneChangesNothing", WXK_CONTROL, wxMOD_CONTROL, false, 80, 1},
};

class HotKeyField : public testing::TestWithParam<KeyPress> {};

TEST_P(HotKeyField, TakesTheKeyAsThePlatformFieldDoes) {
  MainWindowFixture fx;
  WithDialog(fx, [&](CDefineKeys& d) {
    CHotKeyCtrl* field = d.HotKeyControl();
    // Rows with taken false expect this Shift+P to stay, which shows the press was left to the
    // dialog.
    field->SetHotKey(80, 1);  // Shift+P before the press
    wxKeyEvent press(wxEVT_CHAR_HOOK);
    press.m_keyCode = GetParam().keyCode;
    press.m_controlDown = GetParam().modifiers & wxMOD_CONTROL;
    press.m_altDown = GetParam().modifiers & wxMOD_ALT;
    press.m_shiftDown = GetParam().modifiers & wxMOD_SHIFT;
    EXPECT_EQ(field->HandleKey(press), GetParam().taken);
    int vk = -1, flags = -1;
    field->GetHotKey(vk, flags);
    EXPECT_EQ(vk, GetParam().vk);
    EXPECT_EQ(flags, GetParam().flags);
    // The label is built from flags & 7, so the extended bit never shows in the text. A field of
    // 0,0, as after Backspace, shows nothing.
    EXPECT_EQ(field->GetValue().utf8_string(), vk || flags ? KeyLabel(vk, flags & 7) : "");
  });
}

// Each instance is named after its row's name field, so a failure names the key case.
INSTANTIATE_TEST_SUITE_P(Keys, HotKeyField, testing::ValuesIn(kKeyPresses),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
