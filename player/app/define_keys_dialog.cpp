/*
 * Runs the key assignment dialog from an XRC template and writes each change straight into the
 * active key file. The constructor loads the template once per process and binds the buttons.
 * ShowModal labels the controls and calls RefillLists, which walks the main menu bar recursively
 * and fills m_lists and the list box row for row. Selecting a row shows its stored value in the
 * hot key control. Assign, Restore, Save and Load write the key file and then update or refill
 * m_lists. Profiles are saved and loaded by copying whole files through a temporary file and a
 * rename.
 */
#include "player/app/define_keys_dialog.h"

#include <fcntl.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "platform/ini_profile.h"
#include "platform/prompts.h"
#include "platform/ui_sound.h"
#include "platform/virtual_keys.h"
#include "player/app/accessible_name.h"
#include "player/app/hot_key_control.h"
#include "player/app/key_profile.h"
#include "player/app/main_window.h"
#include "player/app/ui_texts.h"
#include "player/book/folders.h"

namespace {

// The dialog's name inside the XRC file, as LoadDialog looks it up.
constexpr char kTemplateName[] = "IDD_DEFINE_KEYS";

struct NamedId {
  const char* name;
  int id;
};
// Template control names paired with the header's fixed ids; LoadTemplate registers each pair so
// that FindWindow and Bind by those ids reach the template's controls.
constexpr NamedId kKeysIds[] = {
    {"ID_KEYS_FUNCTION_CAPTION", kIdKeysFunctionCaption},
    {"ID_KEYS_FUNCTION_LIST", kIdKeysFunctionList},
    {"ID_KEYS_HOT_KEY_CAPTION", kIdKeysHotKeyCaption},
    {"ID_KEYS_HOT_KEY", kIdKeysHotKey},
    {"ID_KEYS_ASSIGN", kIdKeysAssign},
    {"ID_KEYS_SAVE_PROFILE", kIdKeysSaveProfile},
    {"ID_KEYS_LOAD_PROFILE", kIdKeysLoadProfile},
    {"ID_KEYS_RESTORE", kIdKeysRestore},
};

// Registers the ids, then loads define_keys.xrc from ProgramFolder. Only success is cached in
// loaded, so a missing or unreadable file is tried again at the next construction.
bool LoadTemplate() {
  static bool loaded = false;
  if (loaded) return true;
  // GetXRCID given a value registers that id for a new name, which must happen before LoadFile
  // would hand out ids of its own.
  for (const NamedId& n : kKeysIds) wxXmlResource::GetXRCID(n.name, n.id);
  wxXmlResource* resources = wxXmlResource::Get();
  resources->InitAllHandlers();
  const std::string file = ProgramFolder + "xrc/define_keys.xrc";
  std::error_code ignored;
  if (!std::filesystem::exists(file, ignored)) return false;
  loaded = resources->LoadFile(wxFileName(wxString::FromUTF8(file)));
  return loaded;
}

wxString Text(int index) { return wxString::FromUTF8(UiTexts[index]); }

// The key label of a stored value ("" without a backslash).
std::string LabelOfValue(const std::string& value) {
  // Maps the entry's accelerator flags onto the profile flags KeyLabel takes; any other flag bits
  // are dropped.
  AccelEntry entry;
  if (!EntryOfKeyValue(value, 0, entry)) return "";
  int flags = 0;
  if (entry.flags & kFShift) flags |= kProfileShift;
  if (entry.flags & kFControl) flags |= kProfileCtrl;
  if (entry.flags & kFAlt) flags |= kProfileAlt;
  return KeyLabel(entry.key, flags);
}

// The file name of a path (after its last "/").
std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The profile file filter, "Profil- Dateien (*.kbd)|*.kbd||", as wx reads one.
std::string ProfileWildcard() {
  std::string filter = UiTexts[242];
  // Trailing "||" pairs are stripped repeatedly, so "a|b||" becomes "a|b", the form a wx file
  // dialog takes.
  while (filter.size() > 1 && filter.compare(filter.size() - 2, 2, "||") == 0)
    filter.resize(filter.size() - 2);
  return filter;
}

}  // namespace

CDefineKeys::CDefineKeys(wxWindow* parent) {
  // On any failure the constructor returns with m_loaded false and nothing bound; ShowModal then
  // returns wxID_CANCEL without showing the dialog.
  if (!LoadTemplate() || !wxXmlResource::Get()->LoadDialog(this, parent, kTemplateName)) return;
  m_functionList = XRCCTRL(*this, "ID_KEYS_FUNCTION_LIST", wxListBox);
  // The hot key control is built in code and put in place of the template's unknown-control
  // placeholder of that name.
  m_hotKey = new CHotKeyCtrl(this, kIdKeysHotKey);
  m_loaded = m_functionList && wxXmlResource::Get()->AttachUnknownControl("ID_KEYS_HOT_KEY", m_hotKey, this);
  if (!m_loaded) return;
  m_functionList->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { ShowSelectedKey(); });
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { AssignKey(); }, kIdKeysAssign);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { RestoreDefaultKeys(); }, kIdKeysRestore);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { SaveKeyProfile(); }, kIdKeysSaveProfile);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { LoadKeyProfile(); }, kIdKeysLoadProfile);
  Bind(wxEVT_CHAR_HOOK, &CDefineKeys::OnCharHook, this);
}

bool CDefineKeys::OnInitDialog() {
  // 1. The caption and the texts.
  SetCaption("");
  // Each control is looked up by its registered id; one missing from the template is skipped, not
  // dereferenced.
  if (auto* c = FindWindow(kIdKeysFunctionCaption)) c->SetLabel(Text(213));
  if (auto* c = FindWindow(kIdKeysHotKeyCaption)) c->SetLabel(Text(214));
  if (auto* b = FindWindow(kIdKeysAssign)) b->SetLabel(Text(215));
  if (auto* b = FindWindow(kIdKeysSaveProfile)) b->SetLabel(Text(240));
  if (auto* b = FindWindow(kIdKeysLoadProfile)) b->SetLabel(Text(241));
  if (auto* b = FindWindow(kIdKeysRestore)) b->SetLabel(Text(237));
  if (auto* b = FindWindow(wxID_OK)) b->SetLabel(Text(216));
  if (auto* b = FindWindow(wxID_CANCEL)) b->SetLabel(Text(217));
  // Accessible names use the caption texts run through KeyListMenuText, the conversion the menu
  // labels get too.
  a11y::SetAccessibleName(m_functionList, KeyListMenuText(UiTexts[213]));
  a11y::SetAccessibleName(m_hotKey, KeyListMenuText(UiTexts[214]));
  // 2. to 4. The lists, the caption with the last profile, the first entry.
  RefillLists();
  // The title is set again with the last profile name from the settings; an empty name leaves the
  // plain title.
  SetCaption(ReadProfileValue("Config", "LastProfile", "", ""));
  return false;
}

int CDefineKeys::ShowModal() {
  if (!m_loaded) return wxID_CANCEL;
  // The dialog is filled afresh at each run, so keys changed since the previous run are shown.
  OnInitDialog();
  // CallAfter defers the focus change until events are processed inside the modal loop, after the
  // dialog is shown.
  CallAfter([this] { m_functionList->SetFocus(); });
  return wxDialog::ShowModal();
}

void CDefineKeys::SetCaption(const std::string& lastProfile) {
  // Example: with last profile "mine.kbd" the title is the dialog text followed by " - mine.kbd".
  SetTitle(wxString::FromUTF8(lastProfile.empty() ? UiTexts[210] : UiTexts[210] + " - " + lastProfile));
}

void CDefineKeys::RefillLists() {
  // Both lists are cleared first; FillKeyLists only appends, so a refill would otherwise double
  // every entry.
  m_lists.Clear();
  m_functionList->Clear();
  FillKeyLists(MainMenuHandle);
  wxArrayString items;
  for (const std::string& text : m_lists.functions) items.Add(wxString::FromUTF8(text));
  if (!items.empty()) m_functionList->Append(items);
  // Row 0 is selected and its key shown, so the hot key field never keeps the key of a row from
  // before the refill.
  if (!m_lists.functions.empty()) {
    m_functionList->SetSelection(0);
    ShowSelectedKey();
  }
  m_functionList->SetFocus();
}

void CDefineKeys::FillKeyLists(wxMenuBar* menuBar) {
  if (!menuBar) return;
  // The key file is read once here and passed down the recursion instead of being reopened for
  // each menu item.
  const ini::Profile keyFile = ini::Profile::Read(KeyFilePath);
  for (size_t i = 0; i < menuBar->GetMenuCount(); ++i)
    FillKeyLists(KeyListMenuText(menuBar->GetMenuLabel(i).utf8_string()), menuBar->GetMenu(i), keyFile);
}

void CDefineKeys::FillKeyLists(const std::string& path, wxMenu* menu, const ini::Profile& keyFile) {
  if (!menu) return;
  for (wxMenuItem* item : menu->GetMenuItems()) {
    const std::string text = KeyListMenuText(item->GetItemLabel().utf8_string());
    // A submenu extends the path and is walked recursively; its own item gets no row.
    if (wxMenu* sub = item->GetSubMenu()) {
      FillKeyLists(KeyListPath(path, text), sub, keyFile);
      continue;
    }
    const int id = item->GetId();
    // Items with id 0 and separators hold no command and get no row.
    if (id == 0 || item->IsSeparator()) continue;
    std::string value = KeyFileValue(keyFile, IntToText(id), "", "Keys");
    // A command without a stored key is still listed, with "\\" as its value.
    if (value.empty()) value = "\\";
    // Display text, command id and value are appended together, keeping m_lists row for row with
    // the list box.
    m_lists.Append(KeyListEntryText(KeyListPath(path, text), LabelOfValue(value)), IntToText(id), value);
  }
}

void CDefineKeys::ShowSelectedKey() {
  const int selected = m_functionList->GetSelection();
  // A selection beyond keyValues, where the list box and m_lists disagree, changes nothing.
  if (selected == wxNOT_FOUND || selected >= static_cast<int>(m_lists.keyValues.size())) return;
  std::string value = m_lists.keyValues[selected];
  if (value.empty()) value = "0\\0";
  // A value without a backslash holds no key: the field is emptied, or the
  // entry shown before would leave its key there for the next Save.
  int vk = 0, flags = 0;
  SplitKeyValue(value, vk, flags);
  m_hotKey->SetHotKey(vk, flags);
}

void CDefineKeys::AssignKey() {
  // 1.
  const int selected = m_functionList->GetSelection();
  if (selected == wxNOT_FOUND || selected >= static_cast<int>(m_lists.commandIds.size())) return;
  // 2.
  const std::string id = m_lists.commandIds[selected];
  int vk = 0, flags = 0;
  m_hotKey->GetHotKey(vk, flags);
  // The field's key is turned into the stored text form, so the conflict search compares values of
  // the same form.
  const std::string value = KeyValueText(vk, flags);
  // 3. A key another command holds: moved only when the reader says so.
  const int other = FindKeyConflict(m_lists, id, value);
  if (other >= 0) {
    std::string question = UiTexts[272];
    // Only the first "%s" is replaced, with the other row's list text, inserted as data rather
    // than through a format.
    const size_t at = question.find("%s");
    if (at != std::string::npos) question.replace(at, 2, m_lists.functions[other]);
    const int answer =
        prompts::ShowMessage(this, question, UiTexts[210], wxYES_NO | wxCANCEL | wxICON_QUESTION);
    // No and Cancel both leave the key file and the lists untouched.
    if (answer != wxYES) return;
    // The other command's key is cleared in the file and in keyValues before the new one is
    // written, so the two do not share it.
    WriteKeyFileValue(m_lists.commandIds[other], "0\\0", "Keys");
    m_lists.keyValues[other] = "0\\0";
  }
  // 4. and 5.
  WriteKeyFileValue(id, value, "Keys");
  m_lists.keyValues[selected] = value;
  PlayUISound("KeySaved.wav", false);
}

void CDefineKeys::RestoreDefaultKeys() {
  // 1. and 2. The default keys in a fresh profile.
  std::error_code ignored;
  // Removing the key file first means no key assigned before the restore remains in it.
  std::filesystem::remove(KeyFilePath, ignored);
  if (MenuCommandCount > 0) {
    // At most MenuCommandCount defaults are written: with MenuCommandCount 40 and kDefaultKeyCount
    // 60, entries 0 to 39.
    const int copied = std::min(MenuCommandCount, kDefaultKeyCount);
    for (int i = 0; i < copied; ++i)
      WriteKeyFileValue(IntToText(kDefaultKeys[i].cmd), KeyValueOfEntry(kDefaultKeys[i]), "Keys");
    // KeysSaved is written only when defaults were written.
    WriteKeyFileValue("KeysSaved", "1", "Config");
  }
  // 3. and 4.
  WriteKeyFileValue("LastProfile", "2.0", "Config");
  SetCaption("2.0");
  // Refilled so the list and the hot key field show the restored keys.
  RefillLists();
}

bool CDefineKeys::CopyProfile(const std::string& from, const std::string& to, std::string* why) {
  // The whole source is read into memory before the target is touched.
  std::ifstream in(from, std::ios::binary);
  if (!in) {
    *why = from + ": " + std::strerror(errno ? errno : ENOENT);
    return false;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    *why = from + ": " + std::strerror(EIO);
    return false;
  }
  // Written beside the target and renamed over it, so a failed copy leaves
  // the old file whole.
  const std::string temp = to + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *why = to + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  // write may write less than asked or be interrupted; the loop resumes after EINTR and stops on
  // any other error or a zero return.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // A zero return may leave errno at zero, so a short write is then reported as ENOSPC.
  const int writeError = done == bytes.size() ? 0 : (errno ? errno : ENOSPC);
  // fsync runs only after a complete write, so the data is on disk before the rename makes it the
  // target.
  const bool synced = writeError == 0 && ::fsync(fd) == 0;
  const int syncError = synced ? 0 : errno;
  ::close(fd);
  if (writeError || !synced) {
    ::unlink(temp.c_str());
    *why = to + ": " + std::strerror(writeError ? writeError : syncError);
    return false;
  }
  // rename replaces the target in one step; on failure the temporary file is removed and the
  // target stays as it was.
  if (::rename(temp.c_str(), to.c_str()) != 0) {
    *why = to + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

void CDefineKeys::ReportFailedCopy(const std::string& path, const std::string& why) {
  (void)path;
  // Only the reason is shown; it already starts with the path that failed.
  prompts::ShowMessage(this, why, UiTexts[210], wxOK | wxICON_ERROR);
}

bool CDefineKeys::ReplaceExisting(const std::string& path) {
  std::string question = UiTexts[306];
  // Only the file name, not its folder, goes into the question.
  if (const size_t at = question.find("%s"); at != std::string::npos)
    question.replace(at, 2, FileNameOf(path));
  // Only Yes allows the replacement.
  return prompts::ShowMessage(this, question, UiTexts[210], wxYES_NO | wxICON_QUESTION) == wxYES;
}

void CDefineKeys::SaveKeyProfile() {
  // 1.
  const std::string folder = DataFolder + "Profiles/";
  std::error_code ignored;
  // The Profiles folder is created when needed so the file dialog can start there; a failure is
  // ignored.
  std::filesystem::create_directories(folder, ignored);
  std::string chosen = prompts::ChooseSaveFile(this, UiTexts[240], folder, "", ProfileWildcard());
  // An empty result ends the save with nothing written.
  if (chosen.empty()) return;
  // The file dialog asked about the name typed; the name written gets the
  // extension, and a file of that name is replaced only when the reader says so.
  if (FileNameOf(chosen).find('.') == std::string::npos) {
    // A name like "mine" becomes "mine.kbd"; "mine.txt" keeps its own extension and is not asked
    // about here.
    chosen += ".kbd";
    if (std::filesystem::exists(chosen, ignored) && !ReplaceExisting(chosen)) return;
  }
  // 2. A failed copy changes nothing and says why.
  std::string why;
  if (!CopyProfile(KeyFilePath, chosen, &why)) {
    ReportFailedCopy(chosen, why);
    return;
  }
  const std::string name = FileNameOf(chosen);
  // LastProfile keeps only the file name, the same text the title shows.
  WriteKeyFileValue("LastProfile", name, "Config");
  SetCaption(name);
}

void CDefineKeys::LoadKeyProfile() {
  // 1.
  const std::string folder = DataFolder + "Profiles/";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::string chosen = prompts::ChooseOpenFile(this, UiTexts[241], folder, "", ProfileWildcard());
  if (chosen.empty()) return;
  // 2.
  std::string why;
  // The chosen file is copied over the key file the dialog edits; a failed copy leaves that file
  // as it was.
  if (!CopyProfile(chosen, KeyFilePath, &why)) {
    ReportFailedCopy(chosen, why);
    return;
  }
  const std::string name = FileNameOf(chosen);
  WriteKeyFileValue("LastProfile", name, "Config");
  SetCaption(name);
  // The lists are refilled because any key may have changed.
  RefillLists();
}

void CDefineKeys::OnCharHook(wxKeyEvent& event) {
  // The key field takes every key it can hold before the dialog sees it
  // (Alt+letter would otherwise press a button by its mnemonic).
  wxWindow* focus = wxWindow::FindFocus();
  // When HandleKey consumes the key, the event stops here; otherwise Skip lets the dialog's normal
  // handling proceed.
  if (m_hotKey && focus == m_hotKey && m_hotKey->HandleKey(event)) return;
  event.Skip();
}
