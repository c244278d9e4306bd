#include "player/app/app.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/log.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/dbus_endpoint.h"
#include "platform/desktop_window.h"
#include "platform/guarded_call.h"
#include "platform/modifier_key_names.h"
#include "platform/prompts.h"
#include "platform/single_instance.h"
#include "platform/x11_windows.h"
#include "player/app/main_window.h"
#include "player/app/ui_texts.h"
#include "player/book/folders.h"

std::string CtrlKeyName;
std::string AltKeyName;
std::string ShiftKeyName;

namespace {

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes every missing folder of an absolute path, private to the user.
void MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (!part.empty() && !IsFolder(part)) mkdir(part.c_str(), 0700);
    if (slash == std::string::npos) break;
  }
}

}  // namespace

std::string KeyNameCase(const std::string& name) {
  // Characters, not bytes: "ÄLT" keeps its whole first letter.
  if (name.empty() || !g_utf8_validate(name.c_str(), static_cast<gssize>(name.size()), nullptr)) return name;
  const char* rest = g_utf8_next_char(name.c_str());
  if (!*rest) return name;
  gchar* lower = g_utf8_strdown(rest, -1);
  std::string result = std::string(name.c_str(), rest) + lower;
  g_free(lower);
  return result;
}

void ReadModifierKeyNames() {
  CtrlKeyName = KeyNameCase(DesktopModifierKeyName(ModifierKey::kCtrl));
  AltKeyName = KeyNameCase(DesktopModifierKeyName(ModifierKey::kAlt));
  ShiftKeyName = KeyNameCase(DesktopModifierKeyName(ModifierKey::kShift));
}

std::string FindProgramFolder() {
  char buffer[PATH_MAX + 1] = {};
  const ssize_t length = readlink("/proc/self/exe", buffer, PATH_MAX);
  if (length <= 0) return "./";
  std::string path(buffer, static_cast<size_t>(length));
  return path.substr(0, path.rfind('/') + 1);
}

std::string FindDataFolder(const std::string& programFolder) {
  // XDG_DATA_HOME names the folder; a relative value is to be ignored.
  std::string base;
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && dataHome[0] == '/') {
    base = dataHome;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return programFolder;
    base = home;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    base += "/.local/share";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // A base folder that does not exist yet is made, private to the user, as
  // the desktop's rules for it say; then the player's own folder in it.
  MakeFolders(base);
  const std::string folder = base + "/KEL Orvane";
  if (!IsFolder(folder)) mkdir(folder.c_str(), 0700);
  return IsFolder(folder) ? folder + "/" : programFolder;
}

CFennick2App::CFennick2App() = default;
CFennick2App::~CFennick2App() = default;

bool CFennick2App::OnInit() {
  // There is no log: what wx would report goes to stderr, never into a box.
  delete wxLog::SetActiveTarget(new wxLogStderr);

  // 1. The current-text field needs nothing loaded here.
  // 2. German texts; the saved language follows with the settings.
  LanguageIndex = 0;
  LoadGermanTexts();
  // 3. Only one player per user.
  m_lock = std::make_unique<SingleInstanceLock>(kMutexName);
  if (m_lock->Acquire() == SingleInstanceLock::Result::kAlreadyRunning) {
    m_lock.reset();
    RunSecondInstance();
    m_exitCode = 0;
    return false;
  }
  // 4, 5. The toolkit and the hosted controls need no set-up of their own.
  // 6.
  ReadModifierKeyNames();
  // 7. The program's folder, also the current folder.
  ProgramFolder = FindProgramFolder();
  DataFolder = ProgramFolder;
  if (chdir(ProgramFolder.c_str()) != 0) {
    // The folder of a running program exists; nothing to do if it went.
  }
  // 8, 9.
  DataFolder = FindDataFolder(ProgramFolder);
  KeyFilePath = DataFolder + "Active.kbd";
  // 10. The main window, for the rest of the run.
  auto* window = new CFennick2Dlg;
  if (!window->IsOk()) {
    fprintf(stderr, "KEL Orvane: the main window's resources are missing in %sxrc/\n", ProgramFolder.c_str());
    window->Destroy();
    m_exitCode = 1;
    return false;
  }
  SetTopWindow(window);
  window->OnInitDialog();
  return true;
}

bool CFennick2App::OnExceptionInMainLoop() {
  GuardedCall("KEL Orvane: a command failed", [] { throw; });
  return true;
}

int CFennick2App::OnExit() {
  // 11. The main window has closed: a new player may start.
  m_lock.reset();
  return wxApp::OnExit();
}

void CFennick2App::RunSecondInstance() {
  // The texts are the German ones here: no settings have been read.
  const std::string text = UiTexts[238];
  const std::string caption = GetAppName().utf8_string();
  // 1.
  prompts::ShowMessage(nullptr, text, caption, wxOK);
  // 2. and 3. The running player's own interface first: the window itself
  // knows whether it is minimised or busy, on any desktop (a Wayland
  // compositor shows no other program its windows). It restores a
  // minimised window, brings a busy one to the top and leaves one in
  // normal use alone.
  RunningPlayer player;
  if (player.Answers()) {
    prompts::ShowMessage(nullptr, text, caption, wxOK);
    if (player.Present(StartActivationToken()) >= 0) return;
    // It gave no answer (gone, or stuck): the window on the X display, if any.
    BringBackOnX11(false);
    return;
  }
  // No interface (no session bus): the window on the X display.
  BringBackOnX11(true);
}

void CFennick2App::BringBackOnX11(bool showFound) {
  X11TopLevels display;
  const X11TopLevels::WindowId window = display.FindByCaption(kMainWindowCaption);
  if (!window) return;
  if (showFound) prompts::ShowMessage(nullptr, UiTexts[238], GetAppName().utf8_string(), wxOK);
  if (display.IsMinimised(window))
    display.Restore(window);
  else if (display.IsDisabled(window))
    display.Raise(window);
}
