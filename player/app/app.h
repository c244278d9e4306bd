#pragma once
// CFennick2App: the application object. Its start-up sets the process-wide
// values (ProgramFolder, DataFolder, KeyFilePath, the modifier-key names),
// lets only one player run per user, and runs the main window for the whole
// life of the process. A second start tells the user (always in German),
// restores or raises the running player's window and ends without a window or
// a file of its own. GUI thread only.
#include <wx/app.h>

#include <memory>
#include <string>

class SingleInstanceLock;

// The names of the three modifier keys for the key labels of the menus.
extern std::string CtrlKeyName;
extern std::string AltKeyName;
extern std::string ShiftKeyName;

class CFennick2App : public wxApp {
 public:
  CFennick2App();
  ~CFennick2App() override;

  // The start-up; false ends the process at once (second instance, or the
  // window's resources missing), with ExitCode() as its status.
  bool OnInit() override;
  // After the main window has closed: the single-instance lock goes.
  int OnExit() override;
  // A failure that escaped a handler is told on stderr and the player goes
  // on: one command that failed must not take the reader's book away.
  bool OnExceptionInMainLoop() override;
  int ExitCode() const { return m_exitCode; }

 private:
  void RunSecondInstance();
  // The second start's steps 2 and 3 through the X display alone; showFound:
  // the box is shown again when the window is found.
  void BringBackOnX11(bool showFound);
  std::unique_ptr<SingleInstanceLock> m_lock;
  int m_exitCode = 0;
};

// The caption of the main window, by which a second start finds it.
inline constexpr const char* kMainWindowCaption = "KEL - KEL Orvane";
// The name of the single-instance lock.
inline constexpr const char* kMutexName = "KEL KEL Orvane.exe";

// Reads CtrlKeyName, AltKeyName and ShiftKeyName from the desktop.
void ReadModifierKeyNames();
// A key name in the form of the menus: the first character as it is, the rest
// in lower case ("STRG" -> "Strg"); one character or none stays as it is.
std::string KeyNameCase(const std::string& name);
// The folder of the running program file, ending in "/".
std::string FindProgramFolder();
// The per-user data folder: XDG_DATA_HOME (else ~/.local/share) + "KEL Orvane/",
// made when missing; programFolder when it cannot be made. Ends in "/".
std::string FindDataFolder(const std::string& programFolder);
