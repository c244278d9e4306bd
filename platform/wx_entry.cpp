#include "platform/wx_entry.h"

#include <wx/app.h>
#include <wx/init.h>

#include <clocale>
#include <cstdio>
#include <string>

namespace wx_entry {
namespace {

const char* g_name = "";

void AssertToStderr(const wxString& file, int line, const wxString& func, const wxString& cond,
                    const wxString& msg) {
  fprintf(stderr, "%s: %s:%d %s: %s %s\n", g_name, file.utf8_str().data(), line, func.utf8_str().data(),
          cond.utf8_str().data(), msg.utf8_str().data());
}

}  // namespace

int Run(wxApp* app, int argc, char** argv, const Program& program) {
  g_name = program.name;
  // GTK's own words (its buttons, its file dialogs, the roles it tells a
  // screen reader) in the desktop's language, as every GTK program has them:
  // the toolkit keeps GTK from setting the locale itself. Only the messages:
  // numbers and the handling of text and file names stay as they were.
  // A desktop without a language of its own (C, C.UTF-8, POSIX) keeps the
  // program as it always ran.
  const char* messages = std::setlocale(LC_MESSAGES, "");
  if (!messages || messages[0] == 'C' || std::string(messages) == "POSIX") std::setlocale(LC_MESSAGES, "C");
  wxSetAssertHandler(AssertToStderr);
  wxApp::SetInstance(app);
  if (!wxEntryStart(argc, argv)) {
    if (program.noDisplay) program.noDisplay();
    return 2;
  }
  int status;
  if (wxTheApp->CallOnInit()) {
    status = wxTheApp->OnRun();
    wxTheApp->OnExit();
  } else {
    status = program.initFailedStatus ? program.initFailedStatus() : 1;
  }
  wxEntryCleanup();
  return status;
}

}  // namespace wx_entry
