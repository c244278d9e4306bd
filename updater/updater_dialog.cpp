#include "updater/updater_dialog.h"

#include <unistd.h>
#include <wx/button.h>
#include <wx/icon.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <climits>
#include <cstdlib>
#include <fstream>

#include "platform/atk_name.h"
#include "updater/host_process.h"
#include "updater/update_client.h"
#include "updater/update_id_request.h"
#include "updater/update_install.h"
#include "updater/updater_messages.h"

std::string UpdaterFolder;
std::string UpdaterIniPath;
std::string DownloadFolder;
std::string ApplicationId;
std::string NewUpdateId;
std::atomic<bool> WorkerRunning{false};
std::atomic<bool> InstallSucceeded{false};

namespace {

constexpr int kWaitTimerId = 1;
constexpr int kWaitPollMs = 100;
// The updater's own question for the id: it has no reader waiting on it
// to listen on, but a window that stays answering.
constexpr std::chrono::seconds kIdRequestDeadline{30};

std::string ExecutableFolder() {
  char buffer[PATH_MAX + 1] = {};
  const ssize_t length = readlink("/proc/self/exe", buffer, PATH_MAX);
  if (length <= 0) return "./";
  const std::string path(buffer, static_cast<size_t>(length));
  return path.substr(0, path.rfind('/') + 1);
}

wxIcon ProgramIcon() {
  wxIcon icon;
  icon.LoadFile(wxString::FromUTF8(UpdaterFolder + "icons/128.png"), wxBITMAP_TYPE_PNG);
  return icon;
}

}  // namespace

CUpdaterDlg::CUpdaterDlg(const std::string& commandLine)
    : m_commandLine(commandLine), m_waitTimer(this, kWaitTimerId) {
  // The folder is known before anything is loaded from it.
  UpdaterFolder = ExecutableFolder();
  wxXmlResource::Get()->InitAllHandlers();
  if (!wxXmlResource::Get()->Load(wxString::FromUTF8(UpdaterFolder + "xrc/updater.xrc"))) return;
  if (!wxXmlResource::Get()->LoadDialog(this, nullptr, "IDD_UPDATER_DIALOG")) return;
  m_status = XRCCTRL(*this, "IDC_STATUS", wxTextCtrl);
  if (!m_status) return;
  SetIcon(ProgramIcon());
  Bind(wxEVT_CHAR_HOOK, &CUpdaterDlg::OnCharHook, this);
  Bind(wxEVT_CLOSE_WINDOW, &CUpdaterDlg::OnClose, this);
  Bind(wxEVT_TIMER, &CUpdaterDlg::OnWaitTimer, this, kWaitTimerId);
  m_loaded = true;
}

CUpdaterDlg::~CUpdaterDlg() {
  m_waitTimer.Stop();
  m_idRequest.reset();
  // Only a cancel makes a worker end soon; a running extraction is waited for.
  m_control.Cancel();
  if (m_worker.joinable()) m_worker.join();
}

bool CUpdaterDlg::OnInitDialog() {
  // 1-3: the window, its icon; the about box is on F1.
  // 4. The folders; the updater works in its own.
  if (chdir(UpdaterFolder.c_str()) != 0) {
    // The folder of a running program exists; nothing to do if it went.
  }
  UpdaterIniPath = update::IniPath(UpdaterFolder);
  // 5. The run starts once the window is on screen.
  CallAfter([this] { StartUpdate(); });
  m_status->SetFocus();
  return true;
}

void CUpdaterDlg::SetStatusText(const std::string& text) {
  m_status->ChangeValue(wxString::FromUTF8(text));
  // The line is named by what it says: a screen reader speaks the new name
  // of the field that has the focus as it comes, so each new status is
  // heard, the download's percentages once, as the one status they are.
  const std::string name = StatusWithoutProgress(text);
  for (void* widget :
       {static_cast<void*>(m_status->GetHandle()), static_cast<void*>(m_status->GetConnectWidget())})
    atk_name::Set(atk_name::AccessibleOfWidget(widget), name);
  // What the line showed, for whoever watches the run (the tests).
  if (const char* log = std::getenv("KEL_ORVANE_STATUS_LOG"); log && *log) {
    std::ofstream out(log, std::ios::app);
    out << text << '\n';
  }
}

std::string CUpdaterDlg::StatusText() const { return m_status->GetValue().utf8_string(); }

void CUpdaterDlg::StartUpdate() {
  // 1.
  InstallSucceeded = false;
  const update::CommandLine line = update::ParseCommandLine(m_commandLine);
  // 2.
  if (line.lang == 0)
    LoadGermanMessages();
  else if (line.lang == 1)
    LoadEnglishMessages();
  // 3.
  if (line.app.empty()) {
    SetStatusText(UpdaterMessages[kMsgStartFromHost]);
    return;
  }
  ApplicationId = line.app;
  // 4.
  SetStatusText(WaitingMessage(line.app));
  // 5. The host's end is watched without stopping the window.
  m_host = std::make_unique<update::ProcessWatch>(line.id);
  if (!m_host->Ended()) {
    m_waitTimer.Start(kWaitPollMs);
    return;
  }
  CheckAndInstall();
}

void CUpdaterDlg::OnWaitTimer(wxTimerEvent&) {
  if (m_idRequest) {
    if (!m_idRequest->Done()) return;
    m_waitTimer.Stop();
    const std::string fetched = m_idRequest->Id();
    m_idRequest.reset();
    OnUpdateIdFetched(fetched);
    return;
  }
  if (!m_host || !m_host->Ended()) return;
  m_waitTimer.Stop();
  m_host.reset();
  CheckAndInstall();
}

void CUpdaterDlg::CheckAndInstall() {
  // 6. The server is asked on a thread of its own; the timer looks for its answer.
  m_idRequest = std::make_unique<update::UpdateIdRequest>(ApplicationId, UpdaterIniPath, kIdRequestDeadline);
  m_waitTimer.Start(kWaitPollMs);
}

void CUpdaterDlg::OnUpdateIdFetched(const std::string& fetched) {
  const std::string recorded = update::ReadLastUpdateId(UpdaterIniPath);
  // 7.
  DownloadFolder = UpdaterFolder;
  // 8. Newer than what is installed, the program's own release included.
  if (update::IsNewerThanInstalled(fetched, recorded)) {
    NewUpdateId = fetched;
    WorkerRunning = true;
    m_worker = std::thread(UpdateWorkerProc, this);
    return;
  }
  // 9.
  SetStatusText(UpdaterMessages[kMsgNoUpdate]);
}

void CUpdaterDlg::UpdateWorkerProc(CUpdaterDlg* dialog) {
  // Worker thread: the window cannot close while WorkerRunning is set, so
  // the dialog outlives every CallAfter queued here.
  const update::InstallJob job{UpdaterFolder, DownloadFolder, ApplicationId, NewUpdateId, UpdaterIniPath};
  const bool done = update::InstallUpdate(
      job,
      [dialog](const std::string& text) {
        dialog->CallAfter([dialog, text] { dialog->OnWorkerStatus(text); });
      },
      &dialog->m_control);
  InstallSucceeded = done;
  dialog->CallAfter([dialog] { dialog->OnWorkerEnded(); });
}

void CUpdaterDlg::OnWorkerStatus(const std::string& text) {
  // After a cancel the line keeps saying so, whatever the worker was at.
  if (!m_canceled) SetStatusText(text);
}

void CUpdaterDlg::OnWorkerEnded() {
  if (m_worker.joinable()) m_worker.join();
  WorkerRunning = false;
  if (InstallSucceeded) {
    RestartHost();
    Destroy();
    return;
  }
  if (m_closeWhenDone) Destroy();
}

void CUpdaterDlg::CancelOrCloseLater() {
  if (m_canceled) {
    m_closeWhenDone = true;
    return;
  }
  // Once the extraction has begun it runs to its end.
  if (!m_control.Cancel()) return;
  m_canceled = true;
  SetStatusText(UpdaterMessages[kMsgCanceled]);
}

void CUpdaterDlg::RestartHost() {
  // Not checked: the updater ends in any case.
  update::StartProgram(UpdaterFolder + update::HostExecutableName(ApplicationId), {});
}

void CUpdaterDlg::OnCharHook(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (key == WXK_F1 && !event.HasAnyModifiers()) {
    if (!WorkerRunning) ShowAboutBox();
    return;
  }
  // Alt+F4 reaches the window itself when no window manager takes it.
  if ((key == WXK_F4 && event.GetModifiers() == wxMOD_ALT) ||
      (key == WXK_ESCAPE && !event.HasAnyModifiers())) {
    if (WorkerRunning)
      CancelOrCloseLater();
    else
      Close();
    return;
  }
  // Enter does not close the window.
  if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) return;
  event.Skip();
}

void CUpdaterDlg::OnClose(wxCloseEvent& event) {
  // The window stays while the worker runs: the close cancels the download.
  if (WorkerRunning && event.CanVeto()) {
    event.Veto();
    CancelOrCloseLater();
    return;
  }
  m_waitTimer.Stop();
  m_idRequest.reset();
  Destroy();
}

void CUpdaterDlg::ShowAboutBox() {
  CAboutDlg about(this);
  if (about.IsOk()) about.ShowModal();
}

CAboutDlg::CAboutDlg(wxWindow* parent) {
  if (!wxXmlResource::Get()->LoadDialog(this, parent, "IDD_ABOUTBOX")) return;
  if (auto* icon = XRCCTRL(*this, "IDC_ABOUT_ICON", wxStaticBitmap)) {
    wxBitmap bitmap;
    if (bitmap.LoadFile(wxString::FromUTF8(UpdaterFolder + "icons/128.png"), wxBITMAP_TYPE_PNG))
      icon->SetBitmap(bitmap);
  }
  m_loaded = true;
}
