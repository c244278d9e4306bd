#pragma once
// What the benchmarks of the real main window share: wx started on the
// display, the window made and initialised as the program does it, the event
// loop turned as the program turns it until a condition holds, and the
// timing helpers.
#include <unistd.h>
#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/wx.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "player/app/main_window.h"
#include "player/app/ui_texts.h"
#include "player/book/folders.h"

namespace main_window_bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The value below which the fraction p (0 to 1) of the values lies; -1 for none.
inline double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(p * (values.size() - 1))];
}

class App : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// The program's main window on the display, its data in dataFolder.
class Session {
 public:
  // Starts wx and makes the window; on failure says why on stderr and
  // window() is null.
  Session(const char* name, const std::string& dataFolder) {
    static char* argv[] = {const_cast<char*>(name), nullptr};
    int argc = 1;
    wxApp::SetInstance(new App);
    if (!wxEntryStart(argc, argv)) {
      std::fprintf(stderr, "no display\n");
      return;
    }
    wxTheApp->CallOnInit();
    delete wxLog::SetActiveTarget(new wxLogStderr);
    m_loop = new wxGUIEventLoop;
    wxEventLoopBase::SetActive(m_loop);

    ProgramFolder = ProgramFolderOfBuild();
    DataFolder = dataFolder;
    std::filesystem::create_directories(DataFolder);
    KeyFilePath = DataFolder + "Active.kbd";
    LoadGermanTexts();
    if (chdir(ProgramFolder.c_str()) != 0) {
      std::fprintf(stderr, "no program folder %s\n", ProgramFolder.c_str());
      return;
    }
    auto* window = new CFennick2Dlg;
    if (!window->IsOk()) {
      std::fprintf(stderr, "no window resources in %sxrc/\n", ProgramFolder.c_str());
      return;
    }
    wxTheApp->SetTopWindow(window);
    window->OnInitDialog();
    m_window = window;
  }

  CFennick2Dlg* window() const { return m_window; }

  // Turns the event loop as the program's main loop does (events, pending
  // events, idle time) until done() holds or timeoutMs have passed; answers
  // done().
  bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
      if (Clock::now() >= deadline) return done();
      m_loop->DispatchTimeout(2);
      wxTheApp->ProcessPendingEvents();
      wxTheApp->ProcessIdle();
    }
    return true;
  }

  void PumpFor(int ms) {
    PumpUntil([] { return false; }, ms);
  }

  // Sends a menu command to the window, as its menu or a shortcut does.
  void Command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(m_window);
    m_window->GetEventHandler()->ProcessEvent(event);
  }

  // The window saves and goes; its last events are let through.
  void End() {
    if (!m_window) return;
    m_window->ExitPlayer();
    PumpFor(300);
  }

 private:
  // The built program folder: KEL_PROGRAM_DIR, else build/program beside build/bench.
  static std::string ProgramFolderOfBuild() {
    if (const char* dir = std::getenv("KEL_PROGRAM_DIR")) return std::string(dir) + "/";
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    return (exe.parent_path().parent_path() / "program").string() + "/";
  }

  wxGUIEventLoop* m_loop = nullptr;
  CFennick2Dlg* m_window = nullptr;
};

}  // namespace main_window_bench
