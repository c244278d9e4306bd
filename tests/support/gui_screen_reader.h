#pragma once
// The screen reader Orca (Debian's orca) running headless in a test's own
// ProgramSession, as a blind reader runs it beside the player: it follows
// the player over the session's AT-SPI bus and hears its keys. Its speech goes
// to a speech-dispatcher of the test's own whose only voice says nothing;
// with no braille display, Orca still builds its braille line. Orca's debug
// log tells what it spoke, what the braille line showed and which keys it
// kept for itself; the test waits for lines of it.
//
//   ProgramSession session{true};            // with the AT-SPI bus
//   auto player = session.Start();
//   ASSERT_TRUE(session.WaitForMainWindow());
//   ScreenReader orca(session);
//   if (!ScreenReader::Installed()) GTEST_SKIP() << ...;
//   ASSERT_TRUE(orca.Start(&why)) << why;
//   const size_t from = orca.Mark();
//   session.Run("xdotool key Tab");
//   EXPECT_TRUE(orca.WaitForSpoken("Aktuelle Textzeile", from)) << orca.Report(from);
//
// Orca's settings are its defaults, kept in a folder of the session's own.
#include <string>
#include <vector>

class ProgramSession;

class ScreenReader {
 public:
  explicit ScreenReader(ProgramSession& session);
  ~ScreenReader();  // ends Orca and its speech-dispatcher
  ScreenReader(const ScreenReader&) = delete;
  ScreenReader& operator=(const ScreenReader&) = delete;

  // Orca and speech-dispatcher are installed on this machine.
  static bool Installed();
  // Starts speech-dispatcher and Orca and waits until Orca has said that it
  // runs; false (and what was awaited, with Orca's output) when it did not.
  bool Start(std::string* why = nullptr);

  // The number of lines of Orca's log so far: the start of what a later
  // call looks at.
  size_t Mark() const;
  // What Orca spoke (key echo included), shown on the braille line, and the
  // keys it was given, from line `from` of its log on.
  std::vector<std::string> Spoken(size_t from = 0) const;
  std::vector<std::string> Braille(size_t from = 0) const;
  // Everything Orca gave its speech server to say, its say-all included
  // (which Spoken does not hold), as plain text.
  std::vector<std::string> Voiced(size_t from = 0) const;
  struct Key {
    std::string name;  // as Orca names it: "p", "Tab", "t" (Alt+T: "t" with Alt held)
    bool kept;         // Orca consumed it: the player never got it
  };
  std::vector<Key> KeysPressed(size_t from = 0) const;
  // The lines of Orca's log from line `from` on that hold `part` (say
  // "Changing locusOfFocus", where Orca follows a focus).
  std::vector<std::string> Logged(const std::string& part, size_t from = 0) const;

  // Wait until something spoken (or a braille line) from line `from` on
  // holds `part`; false after ms.
  bool WaitForSpoken(const std::string& part, size_t from, int ms = 30000) const;
  bool WaitForBraille(const std::string& part, size_t from, int ms = 30000) const;
  bool WaitForVoiced(const std::string& part, size_t from, int ms = 30000) const;
  // Waits until Orca has handled a press of a key of that name.
  bool WaitForKey(const std::string& name, size_t from, int ms = 30000) const;
  // Wait until a line of Orca's own log from line `from` on holds `part`
  // (what it did, as "Setting active script: ... WebKitGtk"); false after ms.
  bool WaitForLogged(const std::string& part, size_t from, int ms = 30000) const;

  // What Orca spoke and showed and the keys it got from line `from` on, one
  // a line, for a failure message.
  std::string Report(size_t from = 0) const;
  std::string LogPath() const { return m_log; }

 private:
  std::vector<std::string> Lines(size_t from) const;
  ProgramSession& m_session;
  std::string m_folder, m_log;
  int m_speech = -1;
  int m_orca = -1;
};
