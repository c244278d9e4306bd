#pragma once
// The real main window inside a test process, for every GUI test.
//
//   MainWindowFixture fx;                 // wx started, folders set, window up
//   CFennick2Dlg& w = fx.Window();
//   fx.SendCommand(kCmdGerman);           // a menu command, as the menu or a shortcut sends it
//   fx.ClickButton(kIdButtonPlay);        // a button of the button bar
//   fx.SendKey(WXK_F6);                   // a key to the focused control (or fx.SendKey('O', wxMOD_CONTROL))
//   PumpUntil([&] { return ...; }, 5000); // let timers, GStreamer and WebKit run
//
// The fixture sets ProgramFolder to the built program folder (KEL_PROGRAM_DIR
// + "/"), DataFolder to a fresh TempFolder (KeyFilePath inside it), LanguageIndex
// 0 with the German texts, and the current folder to ProgramFolder, as the
// start-up does; then it creates CFennick2Dlg and runs OnInitDialog. The
// destructor ends the window through ExitPlayer (so the settings are written
// into the temporary data folder) unless the test ended it already, and pumps
// until it is gone. Message boxes and file dialogs are answered through
// prompts::QueueAnswer; the fixture resets the prompts before and after.
//
// Keys: SendKey() delivers a char hook to the frame, then key-down, char and
// key-up to the focused window, the way wx hands on a key press; what the
// frame's char hook or the control does with the key runs. The toolkit's
// accelerator table is not consulted on this path: send the shortcut's command
// with SendCommand(), or press real keys with xdotool on the started program.
#include <memory>
#include <string>

#include "temp_folder.h"

class CFennick2Dlg;
class wxWindow;

class MainWindowFixture {
 public:
  MainWindowFixture();
  ~MainWindowFixture();
  MainWindowFixture(const MainWindowFixture&) = delete;
  MainWindowFixture& operator=(const MainWindowFixture&) = delete;

  CFennick2Dlg& Window() { return *m_window; }
  // Whether the window still exists (ExitPlayer destroys it).
  bool WindowAlive() const;
  const TempFolder& Data() const { return m_data; }

  // Sends a menu command (wxEVT_MENU with the command id) to the window.
  void SendCommand(int id);
  // Clicks a button of the button bar (wxEVT_BUTTON from that button).
  void ClickButton(int id);
  // Sends a key to the focused window (or the window when nothing has the focus).
  // modifiers: wxMOD_CONTROL, wxMOD_ALT, wxMOD_SHIFT, or-ed.
  void SendKey(int keyCode, int modifiers = 0);
  // Raises the main window (or another top-level window) and gives its X
  // window the keyboard focus, so that real key presses (wxUIActionSimulator,
  // XTest) reach its focused control.
  void TakeKeyboardFocus(wxWindow* top = nullptr);
  // A reader who has closed a book before (the position file exists; with
  // none at all a book opens at no heading until the reader picks one), with
  // the reading options a first run without a settings file has: automatic
  // playback, volume 50, the phrase marked by an orange background. False
  // when the position file cannot be written.
  bool SeedReturningReader();

 private:
  TempFolder m_data;
  CFennick2Dlg* m_window = nullptr;
  std::shared_ptr<bool> m_alive;
};
