#pragma once
// The real player run the way a reader runs it, for tests of whole journeys
// (open a book, listen, end, start again): a ProgramSession (display, bus and
// folders of its own) plus what such a test drives and watches.
//
//   PlayerRun run;
//   run.SetAnswers({book + "ncc.html"});     // the file dialog's answer
//   ASSERT_TRUE(run.Start());                 // window mapped, bus answers
//   run.Keys("ctrl+o");                       // sent to the player's window
//   run.WaitForAudio(2.0);                    // two seconds of sound heard
//   EXPECT_EQ(run.Close(), 0);                // the close box: ExitPlayer
//   auto lines = run.ReadDataFile("AResume.rv");
//
// What the player plays (book audio, title clip, sound prompts) is captured
// as mono 16-bit samples at audio_fixtures::kCaptureRate, through a named
// pipe that a thread of the test empties into a file: a pipe, because a file
// sink would empty its file at every flushing seek, and the player's sinks
// cannot be handed a descriptor across exec. The capture spans every start of
// the player in one PlayerRun.
//
// The player may be started inside a mount namespace of its own, so that a
// test can turn its DataFolder read-only while it runs (root ignores file
// modes); MakeDataFolderReadOnly() says when the machine does not allow it.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/gui_program.h"

class X11TopLevels;

class PipeAudioCapture {
 public:
  // Makes the pipe and the file in folder (ending in "/").
  explicit PipeAudioCapture(const std::string& folder);
  ~PipeAudioCapture();
  PipeAudioCapture(const PipeAudioCapture&) = delete;
  PipeAudioCapture& operator=(const PipeAudioCapture&) = delete;

  // A sink description for KEL_ORVANE_AUDIO_SINK, paced in real time.
  std::string Sink() const;
  std::vector<int16_t> Samples() const;
  size_t SampleCount() const;
  // Starts the capture over.
  void Clear();

 private:
  void Drain();
  std::string m_pipe, m_file;
  int m_pipeFd = -1;
  int m_fileFd = -1;
  int m_stopFd[2] = {-1, -1};
  mutable std::mutex m_mutex;
  std::thread m_thread;
};

class PlayerRun {
 public:
  // in_own_mount_namespace: the player runs in a private mount namespace
  // (needed for MakeDataFolderReadOnly); with_accessibility: the session has
  // an AT-SPI bus the player registers with (see ProgramSession).
  explicit PlayerRun(bool in_own_mount_namespace = false, bool with_accessibility = false);
  ~PlayerRun();

  ProgramSession& Session() { return m_session; }
  ProgramProcess* Process() { return m_process.get(); }
  PipeAudioCapture& Audio() { return m_audio; }

  // The answers the next start gives its dialogs and message boxes, one a
  // line (see platform/prompts.h); replaced by each call.
  void SetAnswers(const std::vector<std::string>& answers);
  // The program the next starts run instead of the built player: a copy of
  // it in a program folder of the test's own ("" for the built one).
  void SetProgram(const std::string& path) { m_program = path; }
  // Starts the player and waits for its main window; false (and the
  // program's stderr in *why) when it did not come up.
  bool Start(const std::map<std::string, std::string>& env = {}, std::string* why = nullptr);
  // The main window's X id, 0 when there is none.
  unsigned long Window();
  // Sends xdotool key names ("alt+l", "p", "shift+p") to the main window,
  // one after the other; false when the window is gone.
  bool Keys(const std::string& keys);
  // The same to the player's top-level window captioned caption (a panel, a
  // dialog), once the X input focus is there: the player may give the focus
  // to a control of a window that the X server has not given it to yet.
  // False when there is no such window.
  bool KeysTo(const std::string& caption, const std::string& keys);
  // Asks the window to close as the close box does, then waits for the end:
  // the exit status, nullopt when it did not end in time.
  std::optional<int> Close(int timeoutMs = 20000);
  // Asks the window to close and returns at once.
  void AskToClose();
  // Ends the player at once with SIGKILL; true when it ended so.
  bool Kill();
  bool Running();
  // The player still answers on the bus.
  bool Answers();
  std::string Stderr() const;
  // For a failure where the player may hang: its stderr and, while it runs,
  // what each of its threads is doing (gdb's backtraces, when gdb is there).
  std::string Diagnosis();

  // Waits until at least seconds of audio more than at the call were
  // captured (false on timeout); none at all for seconds of 0 or below.
  bool WaitForAudio(double seconds, int timeoutMs = 60000);

  // The player's data files, by name within its DataFolder.
  std::string DataPath(const std::string& name) const;
  std::vector<std::string> ReadDataFile(const std::string& name) const;
  bool WriteDataFile(const std::string& name, const std::vector<std::string>& lines) const;
  bool DataFileExists(const std::string& name) const;

  // Turns the running player's DataFolder read-only (a read-only bind mount
  // in its namespace); false when the machine does not allow it.
  bool MakeDataFolderReadOnly();
  // Puts the running player's DataFolder, with what it holds, on a file
  // system of its own that has only about free_bytes left, so that a save
  // larger than that fails for want of space; false when not allowed.
  bool LimitDataFolderSpace(size_t free_bytes);
  // A path as the running player sees it (through its mount namespace).
  std::string AsPlayerSees(const std::string& path) const;

 private:
  ProgramSession m_session;
  PipeAudioCapture m_audio;
  bool m_ownNamespace;
  // Held open for the run: an X server whose last client goes away resets
  // and refuses connections for a moment, which a quick restart would meet.
  std::unique_ptr<X11TopLevels> m_x11;
  bool KeysToWindow(unsigned long window, const std::string& keys);

  std::unique_ptr<ProgramProcess> m_process;
  unsigned long m_window = 0;
  std::string m_program;
};

// A reader who has used the player before, as the program tests seed one
// before the first start: settings with volume 50 and speed 1.0, no book
// looked for on a drive at start, no update check at start.
struct SeededReader {
  bool autoPlay = true;
  bool treeDocked = true;     // the heading tree docked in the window, else in the panel
  bool positionFile = true;   // an empty position file is there (AResume.rv)
  std::string lastBook;       // the folder Alt+L opens (Letztes.rv); "" for none
  bool headingSounds = true;  // the sounds at a change of heading and for sub-headings
  double rate = 1.0;          // the reading speed
};
// Writes what reader holds into dataFolder; fails the calling test when a
// file cannot be written.
void SeedReader(const std::string& dataFolder, const SeededReader& reader = {});
inline void SeedReader(PlayerRun& run, const SeededReader& reader = {}) {
  SeedReader(run.DataPath(""), reader);
}

// Calls one of the running player's methods on the session bus, as another
// program would ("Command", "1052" clicks the stop button); true when the
// player answered without an error.
bool CallPlayer(PlayerRun& run, const std::string& method, const std::string& argument = "");

// Waits until the capture stops growing: the player paused or stopped (0.4 s
// without a sample).
bool AudioStops(PlayerRun& run, int timeoutMs = 10000);

// Waits until the player's keyboard focus, as it answers on the bus, is the
// control with that id.
bool FocusIs(ProgramSession& session, int id, int timeoutMs = 10000);
