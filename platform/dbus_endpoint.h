#pragma once
// DBusEndpoint: the main window's interface for other programs (screen-reader
// scripts and the like), on the session bus:
//
//   bus name  org.kelorvane.Player     object  /org/kelorvane/Player
//   interface org.kelorvane.Player
//     QueryFocus()    -> u   0x534B0000 or-ed with the id of the focused control
//     FocusTextView() -> u   0, after moving the focus to the text view
//     Command(u id)           runs the window's command of that id, as a menu
//                             item, a key or a button sends it; answers at once
//                             and the command runs afterwards; an id the window
//                             does not take is an error
//     Present(s token) -> u   brings the window back for a second start: it
//                             is restored when minimised, else brought to the
//                             top when busy with a modal dialog, else left as
//                             it is; answers 1, 2 or 0 for these. token: the
//                             second start's activation token ("" for none)
//
// The object is exported on the connection as soon as Start() runs; the
// well-known name is requested and may belong to another player (several
// windows in one test session): then the object is still there under this
// connection's unique name. No session bus at all leaves the player without
// the interface; nothing is reported.
//
// Calls arrive on the GLib default main context, which wxGTK's event loop
// runs: the handlers run on the GUI thread, between events.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class DBusEndpoint {
 public:
  static constexpr const char* kBusName = "org.kelorvane.Player";
  static constexpr const char* kObjectPath = "/org/kelorvane/Player";
  static constexpr const char* kInterface = "org.kelorvane.Player";

  DBusEndpoint();
  ~DBusEndpoint();
  DBusEndpoint(const DBusEndpoint&) = delete;
  DBusEndpoint& operator=(const DBusEndpoint&) = delete;

  // Exports the object and asks for the name; false when there is no bus or
  // the object could not be exported.
  bool Start();
  // Whether this endpoint owns the well-known name now.
  bool OwnsName() const;
  // This connection's unique name (":1.42"), "" without a bus.
  std::string UniqueName() const;

  std::function<uint32_t()> OnQueryFocus;
  std::function<void()> OnFocusTextView;
  // Takes a command to run later; false with the reason when it is not taken.
  std::function<bool(uint32_t id, std::string& error)> OnCommand;
  // Brings the window back; what was done (0 left, 1 restored, 2 raised).
  std::function<uint32_t(const std::string& activationToken)> OnPresent;
  // The D-Bus error names of a refused command.
  static constexpr const char* kErrorUnknownCommand = "org.kelorvane.Player.Error.UnknownCommand";

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// The other end, for a second start of the player: the running player's
// interface on the session bus (never a bus started for the purpose).
// Blocking calls with a time limit; one thread.
class RunningPlayer {
 public:
  RunningPlayer();
  ~RunningPlayer();
  RunningPlayer(const RunningPlayer&) = delete;
  RunningPlayer& operator=(const RunningPlayer&) = delete;

  // Whether a player holds the bus name and its process answers.
  bool Answers(int timeoutMs = 5000);
  // Calls Present; what the player did, or -1 when it gave no answer.
  int Present(const std::string& activationToken, int timeoutMs = 15000);

 private:
  void* m_connection = nullptr;  // GDBusConnection
};
