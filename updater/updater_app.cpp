// The updater's entry point and application object: one status window,
// run until it closes.
#include <wx/app.h>
#include <wx/log.h>

#include <cstdio>

#include "platform/wx_entry.h"
#include "updater/update_client.h"
#include "updater/updater_dialog.h"

namespace {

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
  // The switches as the program was given them, before wx reads argv.
  auto* app = new CUpdaterApp(update::CommandLineText(argc, argv));
  wx_entry::Program program;
  program.name = "Updater";
  program.noDisplay = [] { fprintf(stderr, "Updater: no display to show the window on.\n"); };
  program.initFailedStatus = [app] { return app->ExitCode(); };
  // wx gets no arguments: the switches ("/app" ...) are ours alone.
  char* wxArgv[] = {argv[0], nullptr};
  return wx_entry::Run(app, 1, wxArgv, program);
}
