/*
 * Runs Orca with a silent speech-dispatcher on a ProgramSession's display and bus, and reads back
 * what Orca logged. Start writes a speech-dispatcher config whose only module runs "true", waits
 * for the dispatcher's socket, then starts Orca through a headless Python wrapper and waits until
 * the log says "Screen reader on.". Each query reads and parses the whole log again. Mark returns
 * the current line count, so a later query given that number sees only newer lines. The Wait
 * methods repeat a query every 50 ms until a line holds the text or the time runs out.
 */
#include "gui_screen_reader.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "gui_processes.h"
#include "gui_program.h"

namespace {

using Clock = std::chrono::steady_clock;

void WriteAll(const std::string& path, const std::string& text) {
  // Parent folders are made first, since the config files sit in folders that do not exist yet.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

using test_process::Alive;
using test_process::ReadOutput;
using test_process::SetVar;
using test_process::Spawn;
using test_process::Stop;

// Whether one of the lines holds part.
bool AnyHolds(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

template <typename F>
bool Poll(F done, int ms) {
  // Unlike WaitUntil, this counts against a steady-clock deadline, so slow checks use up the time.
  // done() runs at least once, even for ms of 0.
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// The quoted text of a log line after its tag: SPEECH OUTPUT: 'text'{voice},
// SPEECH OUTPUT: 'key ' {voice} or BRAILLE LINE:  'text'.
bool QuotedAfter(const std::string& line, const char* tag, std::string& text) {
  const size_t at = line.find(tag);
  if (at == std::string::npos) return false;
  // For SPEECH OUTPUT: 'Play button' {'voice'...}, the text runs from the first quote after the
  // tag to the last quote before "{'", which gives Play button. Without a voice part, the last
  // quote on the line ends the text.
  const size_t open = line.find('\'', at);
  if (open == std::string::npos) return false;
  size_t end = line.size();
  const size_t voice = line.rfind("{'");
  if (voice != std::string::npos && voice > open) end = voice;
  // Searching from end - 1 stops before the brace, so the quote right after it is not taken as the
  // closing one.
  const size_t close = line.rfind('\'', end - 1);
  if (close == std::string::npos || close <= open) return false;
  text = line.substr(open + 1, close - open - 1);
  return true;
}

// The text of SSML as Orca sends it: <speak><mark name="0:3"/>KEL ...</speak>.
std::string PlainText(const std::string& ssml) {
  std::string text;
  bool inTag = false;
  for (char c : ssml) {
    if (c == '<')
      inTag = true;
    else if (c == '>')
      inTag = false;
    else if (!inTag)
      text += c;
  }
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : kEntities)
    for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
      text.replace(at, std::strlen(entity), plain);
  return text;
}

// speech-dispatcher's config: libao output, and the silent module (the sd_generic program driven
// by silent.conf) as the only and default voice.
const char kSpeechConfig[] =
    "LogLevel 3\n"
    "AudioOutputMethod \"libao\"\n"
    "AddModule \"silent\" \"sd_generic\" \"silent.conf\"\n"
    "DefaultModule \"silent\"\n";
// A voice that says nothing: the command that would speak does nothing.
const char kSilentModule[] =
    "GenericExecuteSynth \"true\"\n"
    "GenericLanguage \"en\" \"en\" \"utf-8\"\n"
    "GenericLanguage \"de\" \"de\" \"utf-8\"\n"
    "AddVoice \"en\" \"MALE1\" \"silent\"\n"
    "AddVoice \"de\" \"MALE1\" \"silent\"\n";

}  // namespace

// The screen reader's files live under the session's folder, so tests running in parallel keep
// apart.
ScreenReader::ScreenReader(ProgramSession& session)
    : m_session(session),
      m_folder(session.Folder().Path() + "screen-reader/"),
      m_log(m_folder + "orca.log") {}

ScreenReader::~ScreenReader() {
  // Orca is stopped before the speech server it talks to.
  Stop(m_orca);
  Stop(m_speech);
  // Orca's whole log kept for a look after the test, when asked for.
  if (const char* keep = std::getenv("KEL_KEEP_ORCA_LOGS");
      keep && *keep && access(m_log.c_str(), R_OK) == 0) {
    // The pid and a per-process counter keep copies apart. Errors go into error, so a failed copy
    // throws nothing and is ignored.
    static int count = 0;
    std::error_code error;
    std::filesystem::create_directories(keep, error);
    std::filesystem::copy_file(
        m_log,
        std::string(keep) + "/orca-" + std::to_string(getpid()) + "-" + std::to_string(++count) + ".log",
        std::filesystem::copy_options::overwrite_existing, error);
  }
}

bool ScreenReader::Installed() {
  // Only these fixed paths are checked. Start needs all three.
  return access("/usr/bin/orca", X_OK) == 0 && access("/usr/bin/speech-dispatcher", X_OK) == 0 &&
         access("/usr/lib/speech-dispatcher-modules/sd_generic", X_OK) == 0;
}

bool ScreenReader::Start(std::string* why) {
  const auto fail = [&](const std::string& what) {
    if (why)
      *why = what + "\nOrca's output:\n" + ReadOutput(m_folder + "orca.out") + "\nspeech-dispatcher's:\n" +
             ReadOutput(m_folder + "speech.out");
    return false;
  };
  // The session's run folder becomes XDG_RUNTIME_DIR, where speech-dispatcher makes its socket at
  // the path awaited below.
  const std::string run = m_session.Folder().Path() + "run";
  WriteAll(m_folder + "speech/speechd.conf", kSpeechConfig);
  WriteAll(m_folder + "speech/modules/silent.conf", kSilentModule);
  std::filesystem::create_directories(m_folder + "speech-log");
  std::filesystem::create_directories(m_folder + "prefs");
  std::filesystem::create_directories(m_folder + "home");
  std::vector<std::string> env = test_process::CurrentEnvironment();
  SetVar(env, "DISPLAY", m_session.Display());
  SetVar(env, "DBUS_SESSION_BUS_ADDRESS", m_session.BusAddress());
  SetVar(env, "XDG_RUNTIME_DIR", run);
  // HOME and the XDG folders point into the screen reader's own folder, so no settings from the
  // machine's user are read.
  SetVar(env, "HOME", m_folder + "home");
  SetVar(env, "XDG_CONFIG_HOME", m_folder + "home/.config");
  SetVar(env, "XDG_DATA_HOME", m_folder + "home/.local/share");
  SetVar(env, "XDG_CACHE_HOME", m_folder + "home/.cache");
  // With WAYLAND_DISPLAY unset, the processes use the X display set above.
  SetVar(env, "WAYLAND_DISPLAY", test_process::kUnset);
  // Orca's own words in English, whatever the machine's language.
  SetVar(env, "LANG", "C.UTF-8");
  SetVar(env, "LANGUAGE", test_process::kUnset);
  SetVar(env, "LC_ALL", test_process::kUnset);
  // NO_AT_BRIDGE=1 keeps GTK's accessibility bridge out of these processes.
  SetVar(env, "NO_AT_BRIDGE", "1");
  SetVar(env, "GTK_MODULES", test_process::kUnset);

  m_speech = Spawn({"speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir",
                    m_folder + "speech", "--log-dir", m_folder + "speech-log"},
                   env, m_folder + "speech.out");
  const std::string socket = run + "/speech-dispatcher/speechd.sock";
  // The wait also ends when speech-dispatcher dies. The second Alive check then turns that early
  // end into a failure.
  if (!Poll([&] { return access(socket.c_str(), F_OK) == 0 || !Alive(m_speech); }, 30000) || !Alive(m_speech))
    return fail("speech-dispatcher did not open " + socket + " within 30 s");

  m_orca = Spawn({"/usr/bin/python3", KEL_SOURCE_DIR "/tests/support/orca_headless.py", m_log, "--user-prefs",
                  m_folder + "prefs"},
                 env, m_folder + "orca.out");
  // Each poll parses the whole log again through Spoken.
  const bool on = Poll(
      [&] {
        for (const std::string& said : Spoken())
          if (said == "Screen reader on.") return true;
        return !Alive(m_orca);
      },
      60000);
  if (!on || !Alive(m_orca)) return fail("Orca did not say \"Screen reader on.\" within 60 s");
  return true;
}

std::vector<std::string> ScreenReader::Lines(size_t from) const {
  std::vector<std::string> lines;
  std::istringstream in(ReadOutput(m_log));
  size_t number = 0;
  // from counts lines from the start of the log, as Mark returns them. A from of 0 gives every
  // line.
  for (std::string line; std::getline(in, line); ++number)
    if (number >= from) lines.push_back(line);
  return lines;
}

size_t ScreenReader::Mark() const {
  std::istringstream in(ReadOutput(m_log));
  size_t count = 0;
  for (std::string line; std::getline(in, line);) ++count;
  return count;
}

std::vector<std::string> ScreenReader::Spoken(size_t from) const {
  std::vector<std::string> said;
  std::string text;
  for (const std::string& line : Lines(from))
    if (QuotedAfter(line, "SPEECH OUTPUT: ", text)) said.push_back(text);
  return said;
}

std::vector<std::string> ScreenReader::Braille(size_t from) const {
  std::vector<std::string> shown;
  std::string text;
  for (const std::string& line : Lines(from))
    if (QuotedAfter(line, "BRAILLE LINE: ", text)) shown.push_back(text);
  return shown;
}

std::vector<std::string> ScreenReader::Voiced(size_t from) const {
  // SPEECH DISPATCHER: Speaking '<speak>...</speak>'
  std::vector<std::string> said;
  for (const std::string& line : Lines(from)) {
    const size_t at = line.find("SPEECH DISPATCHER: Speaking '");
    if (at == std::string::npos) continue;
    const size_t open = line.find('\'', at);
    const size_t close = line.rfind('\'');
    if (close > open) said.push_back(PlainText(line.substr(open + 1, close - open - 1)));
  }
  return said;
}

std::vector<ScreenReader::Key> ScreenReader::KeysPressed(size_t from) const {
  // vvvvv PROCESS ATSPI_KEY_PRESSED_EVENT: 'p' (33) vvvvv, then what Orca
  // meant to do with it (CONSUME:) and, where that changed, what it did
  // (CONSUMED:).
  std::vector<Key> keys;
  bool inKey = false;
  for (const std::string& line : Lines(from)) {
    // A key press opens with a vvvvv line. CONSUME and CONSUMED lines up to its ^^^^^ line set
    // kept, and a later line overrides an earlier one. Lines before the first key press are
    // skipped.
    const size_t at = line.find("vvvvv PROCESS ATSPI_KEY_PRESSED_EVENT: '");
    if (at != std::string::npos) {
      const size_t begin = line.find('\'', at) + 1;
      const size_t end = line.find("' (", begin);
      // Without "' (" the name runs to the end of the line.
      keys.push_back({line.substr(begin, end == std::string::npos ? std::string::npos : end - begin), false});
      inKey = true;
      continue;
    }
    if (!inKey) continue;
    // The closing line is still checked for tags before the key is left.
    if (line.find("^^^^^ PROCESS ATSPI_KEY_PRESSED_EVENT") != std::string::npos) inKey = false;
    for (const char* tag : {"CONSUME:  ", "CONSUMED: "}) {
      const size_t where = line.find(tag);
      if (where != std::string::npos)
        keys.back().kept = line.compare(where + std::strlen(tag), 4, "True") == 0;
    }
  }
  return keys;
}

std::vector<std::string> ScreenReader::Logged(const std::string& part, size_t from) const {
  std::vector<std::string> found;
  for (const std::string& line : Lines(from))
    if (line.find(part) != std::string::npos) found.push_back(line);
  return found;
}

bool ScreenReader::WaitForSpoken(const std::string& part, size_t from, int ms) const {
  return Poll([&] { return AnyHolds(Spoken(from), part); }, ms);
}

bool ScreenReader::WaitForBraille(const std::string& part, size_t from, int ms) const {
  return Poll([&] { return AnyHolds(Braille(from), part); }, ms);
}

bool ScreenReader::WaitForVoiced(const std::string& part, size_t from, int ms) const {
  return Poll([&] { return AnyHolds(Voiced(from), part); }, ms);
}

bool ScreenReader::WaitForLogged(const std::string& part, size_t from, int ms) const {
  return Poll([&] { return AnyHolds(Lines(from), part); }, ms);
}

bool ScreenReader::WaitForKey(const std::string& name, size_t from, int ms) const {
  return Poll(
      [&] {
        for (const Key& key : KeysPressed(from))
          if (key.name == name) return true;
        return false;
      },
      ms);
}

// A short account for failure messages: each spoken text, braille line, key press and consumed
// key, then the path of the full log.
std::string ScreenReader::Report(size_t from) const {
  std::string text;
  std::string quoted;
  for (const std::string& line : Lines(from)) {
    if (QuotedAfter(line, "SPEECH OUTPUT: ", quoted))
      text += "spoken:  " + quoted + "\n";
    else if (QuotedAfter(line, "BRAILLE LINE: ", quoted))
      text += "braille: " + quoted + "\n";
    else if (line.find("PROCESS ATSPI_KEY_PRESSED_EVENT: ") != std::string::npos &&
             line.find("vvvvv") != std::string::npos)
      text += "key:     " + line.substr(line.find("EVENT: ") + 7) + "\n";
    else if (line.find("CONSUME") != std::string::npos && line.find("True") != std::string::npos)
      text += "         " + line + "\n";
  }
  return text + "(Orca's whole log: " + m_log + ")\n";
}
