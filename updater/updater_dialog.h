#pragma once
// CUpdaterDlg: the updater's status window (dialog 102), alive for the whole
// run, and CAboutDlg, its about box (dialog 100, one modal run each).
//
// The window shows one read-only line of status text. Once it is on screen
// it runs StartUpdate: it reads the command line, waits for the host process
// to end, asks the update server for its id and, when that is newer than the
// recorded one and than the program's own release, runs the install on one
// worker thread. The server is asked off the window's thread too, so the
// window answers throughout. While the worker downloads, Esc, Alt+F4 and the
// close box cancel the install (the line says so at once; the worker leaves
// nothing behind); a second one closes the window, as soon as the worker has
// ended. Once the extraction has begun they do nothing. The worker's status
// texts reach the line through CallAfter. After a complete install the host
// is started again and the window closes; otherwise it stays with its last
// text until the user closes it. F1 opens the about box (the title-bar menu
// belongs to the window manager).
//
// GUI thread, but for the worker (UpdateWorkerProc), which touches only the
// values set before it started and m_control, and hands its texts over with
// CallAfter. The window never goes while the worker runs, so those calls
// always find it.
#include <wx/dialog.h>
#include <wx/timer.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "updater/update_install.h"

class wxTextCtrl;
class wxKeyEvent;
class wxCloseEvent;
namespace update {
class ProcessWatch;
class UpdateIdRequest;
}  // namespace update

// The run's process-wide values.
extern std::string UpdaterFolder;   // the updater's own folder, ending in "/"
extern std::string UpdaterIniPath;  // UpdaterFolder + "Updater.ini"
extern std::string DownloadFolder;  // receives the package
extern std::string ApplicationId;   // the "/app" value
extern std::string NewUpdateId;     // the fetched id when it is newer
extern std::atomic<bool> WorkerRunning;
extern std::atomic<bool> InstallSucceeded;

class CUpdaterDlg : public wxDialog {
 public:
  // commandLine: the switches as CommandLineText gives them.
  explicit CUpdaterDlg(const std::string& commandLine);
  ~CUpdaterDlg() override;
  bool IsOk() const { return m_loaded; }

  // Sets the folders and posts the start of the update run.
  bool OnInitDialog();
  // The update run, once (posted by OnInitDialog).
  void StartUpdate();
  // Puts text into the status line. GUI thread; the worker goes through CallAfter.
  void SetStatusText(const std::string& text);
  std::string StatusText() const;
  void ShowAboutBox();

 private:
  void OnCharHook(wxKeyEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnWaitTimer(wxTimerEvent& event);
  // StartUpdate from step 6 on, once the host has ended: asks the server.
  void CheckAndInstall();
  // Steps 6 to 9 once the server has answered.
  void OnUpdateIdFetched(const std::string& fetched);
  static void UpdateWorkerProc(CUpdaterDlg* dialog);
  void OnWorkerStatus(const std::string& text);
  void OnWorkerEnded();
  void RestartHost();
  // Esc, Alt+F4 or the close box while the worker runs.
  void CancelOrCloseLater();

  bool m_loaded = false;
  std::string m_commandLine;
  wxTextCtrl* m_status = nullptr;
  wxTimer m_waitTimer;
  std::unique_ptr<update::ProcessWatch> m_host;
  std::unique_ptr<update::UpdateIdRequest> m_idRequest;
  std::thread m_worker;
  update::InstallControl m_control;
  bool m_canceled = false;       // the line says so: the worker's texts are not shown any more
  bool m_closeWhenDone = false;  // closed again after the cancel: goes once the worker has ended
};

class CAboutDlg : public wxDialog {
 public:
  explicit CAboutDlg(wxWindow* parent);
  bool IsOk() const { return m_loaded; }

 private:
  bool m_loaded = false;
};
