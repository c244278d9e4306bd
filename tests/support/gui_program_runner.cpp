/*
 * Drives the real player through whole journeys. PipeAudioCapture makes a named pipe and gives the
 * player its path as a GStreamer sink. A background thread copies whatever arrives into a file,
 * and Samples, SampleCount and Clear reach that file under one shared mutex. PlayerRun owns a
 * ProgramSession, the capture and a long-lived X connection. Start ends any earlier player, adds
 * the sink to the environment, can wrap the player in an unshare script, and waits for the main
 * window. Later calls send keys, close or kill the process, or use nsenter to change the data
 * folder inside the player's namespace.
 */
#include "support/gui_program_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/x11_windows.h"
#include "player/app/control_ids.h"
#include "player/app/settings_file.h"
#include "player/book/scrambled_file.h"
#include "support/gui_audio_fixtures.h"

namespace {

const char* const kCaption = "KEL - KEL Orvane";

// Wraps s in single quotes for sh, and each embedded quote becomes '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'. The nsenter calls below quote an already quoted folder a
// second time, which works because the inner quotes are escaped the same way.
std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

PipeAudioCapture::PipeAudioCapture(const std::string& folder)
    : m_pipe(folder + "audio.pipe"), m_file(folder + "audio.raw") {
  mkfifo(m_pipe.c_str(), 0600);
  // Read and write: the pipe then never reports an end while no player
  // has it open, between two starts or after a kill.
  m_pipeFd = open(m_pipe.c_str(), O_RDWR | O_NONBLOCK);
  // O_APPEND makes each write land at the file's current end, so after Clear truncates the file
  // the next bytes start at offset 0 instead of the old offset behind a run of zeros.
  m_fileFd = open(m_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
  if (pipe(m_stopFd) != 0) m_stopFd[0] = m_stopFd[1] = -1;
  // The thread starts only after every descriptor it reads has been set.
  m_thread = std::thread([this] { Drain(); });
}

PipeAudioCapture::~PipeAudioCapture() {
  // One byte on the stop pipe wakes poll in Drain, which then returns, so join can finish. The
  // descriptors are closed only after the join, so the thread never reads a closed one.
  if (m_stopFd[1] >= 0) {
    const char c = 0;
    (void)!write(m_stopFd[1], &c, 1);
  }
  if (m_thread.joinable()) m_thread.join();
  for (int fd : {m_pipeFd, m_fileFd, m_stopFd[0], m_stopFd[1]})
    if (fd >= 0) close(fd);
}

void PipeAudioCapture::Drain() {
  // Runs on its own thread until the destructor writes to the stop pipe.
  std::vector<char> buffer(1 << 16);
  for (;;) {
    pollfd fds[2] = {{m_pipeFd, POLLIN, 0}, {m_stopFd[0], POLLIN, 0}};
    // A failed poll is retried. The stop pipe is checked before the data, so bytes still in the
    // pipe at shutdown are left unread.
    if (poll(fds, 2, 200) < 0) continue;
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const ssize_t n = read(m_pipeFd, buffer.data(), buffer.size());
    // The test holds a write end, so read never reports end of file. With O_NONBLOCK a read that
    // finds nothing returns -1, and the loop just polls again.
    if (n <= 0) continue;
    std::lock_guard<std::mutex> lock(m_mutex);
    (void)!write(m_fileFd, buffer.data(), static_cast<size_t>(n));
  }
}

// The caps force mono S16LE at kCaptureRate, so SampleCount's bytes divided by 2 are samples.
// sync=true paces the writes by the pipeline clock, so one second of sound arrives over about one
// second.
std::string PipeAudioCapture::Sink() const {
  // Unbuffered, so what was played is in the file a moment later.
  return "audioconvert ! audioresample ! audio/x-raw,format=S16LE,channels=1,rate=" +
         std::to_string(audio_fixtures::kCaptureRate) +
         " ! filesink buffer-mode=unbuffered sync=true location=\"" + m_pipe + "\"";
}

std::vector<int16_t> PipeAudioCapture::Samples() const {
  std::string bytes;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::ifstream in(m_file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    bytes = out.str();
  }
  // Samples are read little-endian: the bytes 0x34,0x12 give 0x1234 (4660). An odd trailing byte
  // from a write cut mid-sample is dropped by the division.
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                      (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  return samples;
}

size_t PipeAudioCapture::SampleCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  struct stat st {};
  // fstat on the open write descriptor gives the size without reopening the file, for example
  // 32000 bytes is 16000 samples. If fstat fails the count is 0.
  return fstat(m_fileFd, &st) == 0 ? static_cast<size_t>(st.st_size) / 2 : 0;
}

void PipeAudioCapture::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  (void)!ftruncate(m_fileFd, 0);
}

// Members are built in declaration order. The session comes first, because the capture's folder
// and the X connection's display both come from it.
PlayerRun::PlayerRun(bool in_own_mount_namespace, bool with_accessibility)
    : m_session(with_accessibility),
      m_audio(m_session.Folder().Path()),
      m_ownNamespace(in_own_mount_namespace),
      m_x11(std::make_unique<X11TopLevels>(m_session.Display().c_str())) {
  // Makes the data folder so files can be seeded before the first start. A folder that already
  // exists is left as it is.
  mkdir(m_session.DataFolder().c_str(), 0700);
}

PlayerRun::~PlayerRun() {
  if (m_process && m_process->Running()) Kill();
}

void PlayerRun::SetAnswers(const std::vector<std::string>& answers) {
  std::ofstream out(m_session.AnswersFile(), std::ios::trunc);
  for (const auto& a : answers) out << a << "\n";
}

bool PlayerRun::Start(const std::map<std::string, std::string>& env, std::string* why) {
  if (m_process && m_process->Running()) Kill();
  // A new process maps a new window, so the cached id is dropped.
  m_window = 0;
  auto full = env;
  // emplace keeps a KEL_ORVANE_AUDIO_SINK the caller passed, so a test can replace the capture
  // sink.
  full.emplace("KEL_ORVANE_AUDIO_SINK", m_audio.Sink());
  std::string program = m_program;
  if (m_ownNamespace) {
    // unshare execs the player, so the pid stays the player's.
    program = m_session.Folder().Write("player-in-namespace.sh",
                                       "#!/bin/sh\nexec unshare --mount --propagation private -- " +
                                           Quoted(ProgramSession::ProgramFolder() + "KEL Orvane") + "\n");
    chmod(program.c_str(), 0700);
  }
  m_process = m_session.Start(full, program);
  const bool up = m_session.WaitForMainWindow(60000);
  if (!up && why) *why = "the main window did not show within 60 s\n" + Diagnosis();
  return up;
}

unsigned long PlayerRun::Window() {
  // Only a nonzero id is cached, so each call looks again until the window exists.
  if (!m_window) m_window = m_x11->FindByCaption(kCaption);
  return m_window;
}

bool PlayerRun::Keys(const std::string& keys) { return KeysToWindow(Window(), keys); }

bool PlayerRun::KeysTo(const std::string& caption, const std::string& keys) {
  return KeysToWindow(m_x11->FindByCaption(caption), keys);
}

bool PlayerRun::KeysToWindow(unsigned long window, const std::string& keys) {
  if (!window || !Running()) return false;
  int status = 1;
  // windowfocus --sync waits until X reports the window focused, then the keys go out 80 ms apart.
  // timeout 60 ends a hung xdotool with a nonzero status, and status starts at 1 so an unset
  // status also counts as failure.
  m_session.Run("timeout 60 xdotool windowfocus --sync " + std::to_string(window) + " key --delay 80 " +
                    keys + " >/dev/null 2>&1",
                &status);
  return status == 0;
}

std::optional<int> PlayerRun::Close(int timeoutMs) {
  if (!m_process) return std::nullopt;
  AskToClose();
  return m_process->WaitExit(timeoutMs);
}

void PlayerRun::AskToClose() {
  if (const unsigned long window = Window()) m_x11->RequestClose(window);
}

bool PlayerRun::Kill() {
  if (!m_process) return false;
  kill(m_process->Pid(), SIGKILL);
  const auto status = m_process->WaitExit(10000);
  // WaitExit reports death by a signal as -1000 - signal, so SIGKILL (9) gives -1009. Any other
  // status, including a normal exit that came before the kill, gives false.
  return status && *status == -1000 - SIGKILL;
}

bool PlayerRun::Running() { return m_process && m_process->Running(); }

// Any answer counts, whichever control holds the focus.
bool PlayerRun::Answers() { return m_session.QueryFocus().has_value(); }

std::string PlayerRun::Stderr() const { return m_process ? m_process->Stderr() : std::string(); }

std::string PlayerRun::Diagnosis() {
  std::string text = Stderr();
  if (!Running() || access("/usr/bin/gdb", X_OK) != 0) return text;
  int status = 0;
  // gdb attaches to the live pid in batch mode and prints up to 30 frames of each thread. grep
  // keeps only the thread headers and frame lines.
  text += "\nthe player's threads:\n" +
          m_session.Run("timeout 60 /usr/bin/gdb -p " + std::to_string(m_process->Pid()) +
                            " -batch -nx -ex 'thread apply all bt 30' 2>&1 | grep -E '^(Thread|#)'",
                        &status);
  return text;
}

bool PlayerRun::WaitForAudio(double seconds, int timeoutMs) {
  // Callers may work out the time left from a moment already past.
  if (seconds <= 0) return true;
  // The target is counted from the samples already captured. For example, with 1000 captured,
  // seconds 2.0 and a rate of 16000, it waits for 33000.
  const size_t wanted = m_audio.SampleCount() + static_cast<size_t>(seconds * audio_fixtures::kCaptureRate);
  return WaitUntil([&] { return m_audio.SampleCount() >= wanted; }, timeoutMs);
}

bool AudioStops(PlayerRun& run, int timeoutMs) {
  size_t last = run.Audio().SampleCount();
  int still = 0;
  return WaitUntil(
      [&] {
        const size_t now = run.Audio().SampleCount();
        // WaitUntil polls every 50 ms, so 8 polls in a row without growth are about 0.4 s of
        // silence. Any growth resets the count.
        still = now == last ? still + 1 : 0;
        last = now;
        return still >= 8;
      },
      timeoutMs);
}

bool FocusIs(ProgramSession& session, int id, int timeoutMs) {
  // The bus answer is kQueryFocusTag ORed with the control's id. A nullopt answer never equals a
  // value, so the wait continues.
  return WaitUntil([&] { return session.QueryFocus() == (kQueryFocusTag | static_cast<unsigned>(id)); },
                   timeoutMs);
}

std::string PlayerRun::DataPath(const std::string& name) const { return m_session.DataFolder() + name; }

std::vector<std::string> PlayerRun::ReadDataFile(const std::string& name) const {
  return ReadScrambledLines(DataPath(name));
}

bool PlayerRun::WriteDataFile(const std::string& name, const std::vector<std::string>& lines) const {
  return WriteScrambledLines(DataPath(name), lines);
}

bool PlayerRun::DataFileExists(const std::string& name) const {
  struct stat st {};
  // This stats the path as the test sees it, not through the player's mount namespace.
  return stat(DataPath(name).c_str(), &st) == 0;
}

bool PlayerRun::MakeDataFolderReadOnly() {
  if (!m_ownNamespace || !Running()) return false;
  const std::string folder = Quoted(m_session.DataFolder());
  int status = 1;
  // nsenter joins the player's mount namespace and bind-mounts the folder onto itself. A remount
  // can only set read-only on a mount point, so the bind comes first. Because the namespace is
  // private, only the player sees the change.
  m_session.Run("nsenter -t " + std::to_string(m_process->Pid()) + " -m -- sh -c " +
                    Quoted("mount --bind " + folder + " " + folder + " && mount -o remount,bind,ro " +
                           folder + " " + folder) +
                    " >/dev/null 2>&1",
                &status);
  return status == 0;
}

bool PlayerRun::LimitDataFolderSpace(size_t free_bytes) {
  if (!m_ownNamespace || !Running()) return false;
  const std::string folder = Quoted(m_session.DataFolder());
  const std::string kept = Quoted(m_session.Folder().Path() + "data-kept");
  // The size of what the folder holds, in pages, plus the room left.
  const std::string script =
      "set -e; rm -rf " + kept + "; cp -a " + folder + " " + kept + "; used=$(du -sk --apparent-size " +
      kept + " | cut -f1); size=$(( (used + 64) * 1024 + " + std::to_string(free_bytes) +
      " )); mount -t tmpfs -o size=$size tmpfs " + folder + "; cp -a " + kept + "/. " + folder +
      "; used=$(df -B1 --output=avail " + folder + " | tail -1); fill=$(( used - " +
      std::to_string(free_bytes) + " )); if [ $fill -gt 0 ]; then head -c $fill /dev/zero > " + folder +
      "/.filler || true; fi";
  int status = 1;
  m_session.Run("nsenter -t " + std::to_string(m_process->Pid()) + " -m -- sh -c " + Quoted(script) +
                    " >/dev/null 2>&1",
                &status);
  return status == 0;
}

std::string PlayerRun::AsPlayerSees(const std::string& path) const {
  if (!m_process) return path;
  // /proc/<pid>/root resolves the path through the player's root and mounts, so the test sees the
  // tmpfs or read-only folder the player sees. Without a process the path comes back unchanged.
  return "/proc/" + std::to_string(m_process->Pid()) + "/root" + path;
}

bool CallPlayer(PlayerRun& run, const std::string& method, const std::string& argument) {
  int status = 1;
  // The answer text is discarded, and only gdbus's exit status counts.
  run.Session().AskPlayer(method, argument, &status);
  return status == 0;
}

void SeedReader(const std::string& dataFolder, const SeededReader& reader) {
  std::filesystem::create_directories(dataFolder);
  SettingsValues values;
  // Starts from the program's own defaults for this folder and overrides only the fields below.
  SetSettingsDefaults(values, dataFolder);
  values.options.PlaybackVolume = 50;
  values.options.PlaybackRate = reader.rate;
  values.options.AutoPlay = reader.autoPlay;
  if (!reader.treeDocked) values.global.AlwaysShowTree = 0;
  if (!reader.headingSounds) values.global.SoundOnHeadingChange = values.global.SoundOnSubLevels = 0;
  values.global.OpenCdBookAtStart = 0;
  values.global.CheckUpdatesAtStart = 0;
  // ASSERT_TRUE returns from this void function on failure, so the files after it are not written.
  ASSERT_TRUE(SaveSettingsFile(values, dataFolder)) << dataFolder;
  if (reader.positionFile) {
    // An empty position file. Letztes.rv below holds the book folder as its only line.
    ASSERT_TRUE(WriteScrambledLines(dataFolder + "AResume.rv", {}));
  }
  if (!reader.lastBook.empty()) {
    ASSERT_TRUE(WriteScrambledLines(dataFolder + "Letztes.rv", {reader.lastBook}));
  }
}
