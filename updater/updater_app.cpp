// The updater's entry point and application object: one status window,
// run until it closes.
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>

#include "updater/update_client.h"
#include "updater/updater_dialog.h"

namespace {

void AssertToStderr(const wxString& file, int line, const wxString& func, const wxString& cond,
                    const wxString& msg) {
  fprintf(stderr, "Updater: %s:%d %s: %s %s\n", file.utf8_str().data(), line, func.utf8_str().data(),
          cond.utf8_str().data(), msg.utf8_str().data());
}

class CUpdaterApp : public wxApp {
 public:
  explicit CUpdaterApp(std::string commandLine) : m_commandLine(std::move(commandLine)) {}

  bool OnInit() override {
    delete wxLog::SetActiveTarget(new wxLogStderr);
    auto* dialog = new CUpdaterDlg(m_commandLine);
    if (!dialog->IsOk()) {
      fprintf(stderr, "Updater: the window's resources are missing in %sxrc/\n", UpdaterFolder.c_str());
      dialog->Destroy();
      m_exitCode = 1;
      return false;
    }
    SetTopWindow(dialog);
    dialog->Show();
    dialog->OnInitDialog();
    return true;
  }
  int ExitCode() const { return m_exitCode; }

 private:
  std::string m_commandLine;
  int m_exitCode = 0;
};

}  // namespace

int main(int argc, char** argv) {
  wxSetAssertHandler(AssertToStderr);
  // The switches as the program was given them, before wx reads argv.
  auto* app = new CUpdaterApp(update::CommandLineText(argc, argv));
  wxApp::SetInstance(app);
  // wx gets no arguments: the switches ("/app" ...) are ours alone.
  int wxArgc = 1;
  char* wxArgv[] = {argv[0], nullptr};
  if (!wxEntryStart(wxArgc, wxArgv)) {
    fprintf(stderr, "Updater: no display to show the window on.\n");
    return 2;
  }
  int status;
  if (wxTheApp->CallOnInit()) {
    status = wxTheApp->OnRun();
    wxTheApp->OnExit();
  } else {
    status = app->ExitCode();
  }
  wxEntryCleanup();
  return status;
}
