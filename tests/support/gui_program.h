#pragma once
// The real program "KEL Orvane" started as a process, for tests of what a user
// or another program sees. Each ProgramSession has its own X display (a private
// Xvfb), its own session D-Bus (a private dbus-daemon) and its own XDG
// folders, so tests that run in parallel never see each other's windows,
// bus names or files.
//
//   ProgramSession session;                    // display + bus + folders
//   auto player = session.Start();             // the built program
//   ASSERT_TRUE(session.WaitForMainWindow());  // "KEL - KEL Orvane" is mapped
//   session.Run("xdotool key alt+F4");         // any tool, on this display and bus
//   EXPECT_EQ(player->WaitExit(10000), 0);
//
// Message boxes of the program are answered from an answers file and logged
// (KEL_ORVANE_ANSWERS, KEL_ORVANE_PROMPT_LOG); the audio goes to a fake sink.
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.h"

// Polls done() every everyMs milliseconds until it holds or ms milliseconds
// of waiting between the polls have gone by (the polls' own time not counted,
// so a slow check is given as many tries).
template <typename F>
bool WaitUntil(F done, int ms = 10000, int everyMs = 50) {
  for (int waited = 0;; waited += everyMs) {
    if (done()) return true;
    if (waited >= ms) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
  }
}

// An accessible object as a screen reader finds it over AT-SPI.
struct AccessibleNode {
  std::string role, name, description;
};

class ProgramProcess {
 public:
  ProgramProcess(int pid, std::string stdoutPath, std::string stderrPath);
  ~ProgramProcess();  // kills the process when it still runs
  int Pid() const { return m_pid; }
  bool Running();
  // The exit status; -1000 - signal when killed by a signal; nullopt on timeout.
  std::optional<int> WaitExit(int timeoutMs);
  std::string Stdout() const;
  std::string Stderr() const;

 private:
  int m_pid;
  std::optional<int> m_status;
  std::string m_stdout, m_stderr;
};

class ProgramSession {
 public:
  // with_accessibility: starts an AT-SPI bus in the session and lets the
  // program register with it (slower; only for the screen-reader tests).
  // screen: the display's size, "WIDTHxHEIGHT".
  explicit ProgramSession(bool with_accessibility = false, const std::string& screen = "1280x1024");
  ~ProgramSession();
  ProgramSession(const ProgramSession&) = delete;
  ProgramSession& operator=(const ProgramSession&) = delete;

  // Starts a program (default: the built player) with the session's
  // environment plus env (a value of "\x01" removes the variable).
  std::unique_ptr<ProgramProcess> Start(const std::map<std::string, std::string>& env = {},
                                        const std::string& program = "");
  // Runs a shell command on this display and bus; returns its stdout, and its
  // exit status in *status.
  std::string Run(const std::string& command, int* status = nullptr);
  // Waits until a mapped top-level window captioned "KEL - KEL Orvane" exists
  // and the player answers on the bus.
  bool WaitForMainWindow(int timeoutMs = 60000);
  // What a screen reader finds of the player over AT-SPI (with_accessibility
  // only): its accessible objects in tree order (tests/app/atspi_dump.py).
  std::vector<AccessibleNode> AccessibleTree();
  // Calls one of the running player's methods on the session bus, as another
  // program would ("Command", "1052" clicks the stop button); returns the
  // answer as gdbus prints it, errors included, and gdbus's exit status in
  // *status (0: the player answered without an error).
  std::string AskPlayer(const std::string& method, const std::string& argument = "", int* status = nullptr);
  // QueryFocus over D-Bus; nullopt when there is no answer.
  std::optional<unsigned> QueryFocus();

  const std::string& Display() const { return m_display; }
  const std::string& BusAddress() const { return m_bus; }
  const TempFolder& Folder() const { return m_folder; }
  std::string DataHome() const { return m_folder.Path() + "data/"; }
  // The player's data folder in this session.
  std::string DataFolder() const { return DataHome() + "KEL Orvane/"; }
  std::string AnswersFile() const { return m_folder.Path() + "answers.txt"; }
  std::string PromptLog() const { return m_folder.Path() + "prompts.log"; }
  // The prompt lines logged so far.
  std::vector<std::string> Prompts() const;
  // The built program folder (KEL_PROGRAM_DIR + "/").
  static std::string ProgramFolder();

 private:
  TempFolder m_folder;
  std::string m_display;
  std::string m_bus;
  int m_xvfb = -1;
  int m_dbus = -1;
  int m_atspi = -1;
  bool m_accessibility;
};
