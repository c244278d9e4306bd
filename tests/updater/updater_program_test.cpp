// The real updater program under Xvfb, in an installation folder of the
// test's own, against the test's update server: its command line, the wait
// for the host process, the keys during an install and the restart of the
// host. What the status line showed comes from KEL_ORVANE_STATUS_LOG.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/x11_windows.h"
#include "support/gui_program.h"
#include "support/gui_program_runner.h"
#include "support/gui_screen_reader.h"
#include "support/temp_folder.h"
#include "support/update_fixtures.h"
#include "updater/update_client.h"

namespace {

namespace fs = std::filesystem;

const char kStartFromHostGerman[] = "Bitte Updater aus der Host-Anwendung starten!";

// An installation folder: a copy of the built updater (it works in the folder
// of its own file), its resources, and a host "KOV" that notes its start.
class Installation {
 public:
  Installation() {
    const std::string program = ProgramSession::ProgramFolder();
    fs::copy_file(program + "Updater", Path() + "Updater");
    fs::create_directory_symlink(program + "xrc", Path() + "xrc");
    fs::create_directory_symlink(program + "icons", Path() + "icons");
    // The note appears whole (written aside, then renamed), so a test that
    // sees it never reads it half written.
    m_folder.Write("KOV",
                   "#!/bin/sh\nd=$(dirname \"$0\")\n{ pwd; echo \"$#\"; } > \"$d/kov-started.part\"\n"
                   "mv \"$d/kov-started.part\" \"$d/kov-started\"\n");
    chmod((Path() + "KOV").c_str(), 0755);
  }
  const std::string& Path() const { return m_folder.Path(); }
  void WriteIni(const std::string& text) const { m_folder.Write("Updater.ini", text); }
  std::string Read(const std::string& name) const { return m_folder.Read(name); }
  bool Has(const std::string& name) const { return fs::exists(Path() + name); }
  // A script that starts the updater with these switches.
  std::string Launcher(const std::string& switches) const {
    const std::string path = m_folder.Write("launch-" + std::to_string(m_launchers++) + ".sh",
                                            "#!/bin/sh\nexec \"" + Path() + "Updater\" " + switches + "\n");
    chmod(path.c_str(), 0755);
    return path;
  }

 private:
  TempFolder m_folder;
  mutable int m_launchers = 0;
};

class UpdaterProgramTest : public testing::Test {
 protected:
  // With the session's AT-SPI bus, for a screen reader, when atSpi.
  explicit UpdaterProgramTest(bool atSpi = false) : session(atSpi) {}

  void SetUp() override {
    ASSERT_TRUE(server.Running()) << "the test's update server did not start";
    install.WriteIni("[Config]\nUpdateHost=" + server.Address() + "\nUpdatePublicKey=" + key.PublicHex() +
                     "\nLastUpdateID=5\n");
    server.Put("KOV-UID.txt", "5\r\n");
  }

  std::unique_ptr<ProgramProcess> Start(const std::string& switches) {
    std::error_code ec;
    fs::remove(StatusLog(), ec);
    return session.Start({{"KEL_ORVANE_STATUS_LOG", StatusLog()}}, install.Launcher(switches));
  }
  std::string StatusLog() const { return session.Folder().Path() + "status.log"; }
  std::vector<std::string> Statuses() const {
    std::vector<std::string> lines;
    std::ifstream in(StatusLog());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  bool WaitForStatuses(std::size_t count, int ms = 30000) {
    return WaitUntil([&] { return Statuses().size() >= count; }, ms);
  }
  bool WaitForStatus(const std::string& text, int ms = 30000) {
    return WaitUntil(
        [&] {
          const auto lines = Statuses();
          return std::find(lines.begin(), lines.end(), text) != lines.end();
        },
        ms);
  }
  // The mapped window captioned "Updater" (the toolkit's hidden leader
  // window bears the program's name too).
  unsigned long Window() {
    unsigned long id = 0;
    WaitUntil(
        [&] {
          for (unsigned long w : display->FindAllByCaption("Updater"))
            if (!display->IsMinimised(w)) id = w;
          return id != 0;
        },
        20000);
    return id;
  }
  void Keys(unsigned long window, const std::string& keys) {
    session.Run("xdotool windowfocus --sync " + std::to_string(window) + " key --delay 80 " + keys +
                " >/dev/null 2>&1");
  }
  // A genuine package holding these entries, offered as id.
  void Offer(const std::string& id, const std::vector<ZipEntry>& entries, bool genuine = true) {
    const std::string package = MakeZip(entries);
    server.Put("KOV-UID.txt", id + "\r\n");
    server.Put("KOV-UZIP.zip", package);
    server.Put("KOV-UZIP.zip.sig", SignPackage(genuine ? key : MakeTestKey(9), id, package));
  }

  ProgramSession session;
  std::unique_ptr<X11TopLevels> display = std::make_unique<X11TopLevels>(session.Display().c_str());
  UpdateServer server;
  Installation install;
  TestKey key = MakeTestKey(1);
};

struct SwitchCase {
  const char* name;
  const char* switches;
  std::vector<std::string> statuses;  // every text the line showed, in order
  bool asksTheServer;
};

TEST_F(UpdaterProgramTest, CommandLineCases) {
  const SwitchCase cases[] = {
      {"NoSwitchesAtAll", "", {kStartFromHostGerman}, false},
      {"EnglishWithoutId",
       "/lang 1 /app KOV",
       {"Waiting, till KOV terminates...", "No update available!"},
       true},
      {"GermanByDefault", "/app KOV", {"Warten, bis KOV endet...", "Kein Update verfügbar!"}, true},
      {"OtherLanguageShowsEmptyTexts", "/lang 6 /app KOV", {"", ""}, true},
      {"AppWithoutValue", "/app /id 12", {kStartFromHostGerman}, false},
      {"SwitchInCapitals", "/APP KOV", {kStartFromHostGerman}, false},
      {"ProcessThatDoesNotExist",
       "/app KOV /id 999999999 /lang 1",
       {"Waiting, till KOV terminates...", "No update available!"},
       true},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t requestsBefore = server.Requests().size();
    auto updater = Start(c.switches);
    ASSERT_TRUE(WaitForStatuses(c.statuses.size())) << updater->Stderr();
    const unsigned long window = Window();
    ASSERT_NE(window, 0u) << "no window captioned \"Updater\"";
    // The window stays with its message until the user closes it.
    EXPECT_TRUE(updater->Running());
    EXPECT_EQ(server.Requests().size() - requestsBefore, c.asksTheServer ? 1u : 0u);
    Keys(window, "alt+F4");
    EXPECT_EQ(updater->WaitExit(20000), 0);
    EXPECT_EQ(Statuses(), c.statuses);
    EXPECT_FALSE(install.Has("kov-started"));
  }
}

TEST_F(UpdaterProgramTest, WaitsForTheHostProcessToEnd) {
  const pid_t host = fork();
  if (host == 0) {
    execlp("sleep", "sleep", "300", nullptr);
    _exit(127);
  }
  ASSERT_GT(host, 0);
  auto updater = Start("/app KOV /id " + std::to_string(host) + " /lang 1");
  ASSERT_TRUE(WaitForStatus("Waiting, till KOV terminates...")) << updater->Stderr();
  ASSERT_NE(Window(), 0u);
  // The window is up and answering while the host runs: nothing is asked yet.
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(Statuses().size(), 1u);
  kill(host, SIGTERM);
  waitpid(host, nullptr, 0);
  EXPECT_TRUE(WaitForStatus("No update available!")) << updater->Stderr();
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_TRUE(updater->Running());
  Keys(Window(), "alt+F4");
  EXPECT_EQ(updater->WaitExit(20000), 0);
}

TEST_F(UpdaterProgramTest, AnOlderReleaseIsNotTakenWhenNoUpdateWasRecorded) {
  // A genuine package of an earlier release, offered to an installation that
  // has never recorded an update: the program's own release is newer.
  install.WriteIni("[Config]\nUpdateHost=" + server.Address() + "\nUpdatePublicKey=" + key.PublicHex() +
                   "\n");
  Offer(std::to_string(update::BuildReleaseId() - 1), {{"payload.txt", "old files", 0644}});
  auto updater = Start("/app KOV /lang 1");
  ASSERT_TRUE(WaitForStatus("No update available!")) << updater->Stderr();
  EXPECT_EQ(Statuses(),
            (std::vector<std::string>{"Waiting, till KOV terminates...", "No update available!"}));
  EXPECT_EQ(server.Requests().size(), 1u) << "the package was asked for";
  EXPECT_FALSE(install.Has("payload.txt"));
  EXPECT_EQ(update::ReadLastUpdateId(install.Path() + "Updater.ini"), "");
  Keys(Window(), "Escape");
  EXPECT_EQ(updater->WaitExit(20000), 0);
}

// Files the download may leave in the installation folder.
std::vector<std::string> DownloadLeftovers(const Installation& install) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(install.Path())) {
    const std::string name = entry.path().filename().string();
    if (name.find("UZIP") != std::string::npos || name == "payload.bin") found.push_back(name);
  }
  return found;
}

TEST_F(UpdaterProgramTest, EscOrTheCloseBoxCancelsADownloadAndTheNextEscCloses) {
  for (const bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "the close box" : "Esc");
    // A download of a byte a second: minutes, were it not canceled.
    Offer(NewerThanRelease(), {{"payload.bin", std::string(400, 'x'), 0644}});
    server.Spoil("KOV-UZIP.zip", "trickle");
    auto updater = Start("/app KOV /lang 1");
    ASSERT_TRUE(WaitForStatus("Update- download running... (0%)")) << updater->Stderr();
    const unsigned long window = Window();
    ASSERT_NE(window, 0u);
    ASSERT_FALSE(DownloadLeftovers(install).empty()) << "the download has no file";
    std::chrono::steady_clock::time_point sent;
    if (closeBox) {
      display->RequestClose(window);
      sent = std::chrono::steady_clock::now();
    } else {
      Keys(window, "Escape");
      sent = std::chrono::steady_clock::now();
    }
    // The line says so at once (within a second; polled every 20 ms).
    const bool canceled = WaitUntil(
        [&] {
          const auto lines = Statuses();
          return !lines.empty() && lines.back() == "Update canceled!";
        },
        1000, 20);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent)
            .count();
    EXPECT_TRUE(canceled) << testing::PrintToString(Statuses());
    EXPECT_LE(took, 1000);
    // Nothing of the download stays; the window stays with its text.
    EXPECT_TRUE(WaitUntil([&] { return DownloadLeftovers(install).empty(); }, 20000))
        << testing::PrintToString(DownloadLeftovers(install));
    EXPECT_TRUE(updater->Running());
    EXPECT_EQ(Statuses().back(), "Update canceled!");
    EXPECT_EQ(update::ReadLastUpdateId(install.Path() + "Updater.ini"), "5");
    Keys(window, "Escape");
    EXPECT_EQ(updater->WaitExit(20000), 0);
    EXPECT_TRUE(DownloadLeftovers(install).empty());
    EXPECT_FALSE(install.Has("kov-started"));
    server.Remove("KOV-UZIP.zip.mode");
  }
}

TEST_F(UpdaterProgramTest, StartsTheHostFromItsFolderAfterACompleteInstall) {
  const std::string id = NewerThanRelease();
  Offer(id, {{"payload.txt", "new files", 0644}, {"Documents/Manuals/new.html", "<p>new</p>", 0644}});
  auto updater = Start("/app KOV /id 0 /lang 0");
  const auto status = updater->WaitExit(60000);
  ASSERT_TRUE(status) << "the updater did not end after the install";
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(Statuses().back(), "Update abgeschlossen!");
  EXPECT_EQ(install.Read("payload.txt"), "new files");
  EXPECT_EQ(update::ReadLastUpdateId(install.Path() + "Updater.ini"), id);
  ASSERT_TRUE(WaitUntil([&] { return install.Read("kov-started").find('\n') != std::string::npos; }, 20000))
      << "KOV was not started";
  std::string folder = install.Path();
  folder.pop_back();
  // Started from the updater's folder, with no arguments.
  EXPECT_EQ(install.Read("kov-started"), fs::canonical(folder).string() + "\n0\n");
}

TEST_F(UpdaterProgramTest, F1ShowsTheAboutBox) {
  auto updater = Start("/lang 1");
  ASSERT_TRUE(WaitForStatuses(1)) << updater->Stderr();
  const unsigned long window = Window();
  ASSERT_NE(window, 0u);
  Keys(window, "F1");
  unsigned long about = 0;
  EXPECT_TRUE(WaitUntil([&] { return (about = display->FindByCaption("Info über Updater")) != 0; }, 20000));
  if (about) {
    Keys(about, "Return");
    EXPECT_TRUE(WaitUntil([&] { return display->FindByCaption("Info über Updater") == 0; }, 20000));
  }
  EXPECT_TRUE(updater->Running());
  Keys(window, "Escape");
  EXPECT_EQ(updater->WaitExit(20000), 0);
}

// The updater with the screen reader Orca beside it, as a blind reader
// starts it from the player: the status line is spoken as it changes, each
// new status by itself while the focus stays on the line, in either language.
class UpdaterScreenReaderTest : public UpdaterProgramTest {
 protected:
  UpdaterScreenReaderTest() : UpdaterProgramTest(true) {}
  ScreenReader orca{session};
};

TEST_F(UpdaterScreenReaderTest, EachNewStatusIsSpokenAsItComes) {
  if (!ScreenReader::Installed())
    GTEST_SKIP() << "Orca and speech-dispatcher are not installed (scripts/setup)";
  std::string why;
  ASSERT_TRUE(orca.Start(&why)) << why;
  struct StatusCase {
    const char* name;
    int lang;
    bool offered;  // a newer update whose package comes without its length: not taken
    const char* waiting;
    const char* result;
  } cases[] = {
      {"no update, German", 0, false, "Warten, bis KOV endet...", "Kein Update verfügbar!"},
      {"no update, English", 1, false, "Waiting, till KOV terminates...", "No update available!"},
      {"download refused, German", 0, true, "Warten, bis KOV endet...",
       "Dateien können nicht heruntergeladen werden!"},
      {"download refused, English", 1, true, "Waiting, till KOV terminates...",
       "Files could not be downloaded!"},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.name);
    server.Put("KOV-UID.txt", "5\r\n");
    if (c.offered) {
      Offer(NewerThanRelease(), {{"payload.txt", "new files", 0644}});
      server.Spoil("KOV-UZIP.zip", "no-length");
    }
    // The player it waits for, until the test ends it: ended on every way
    // out of the case, and holding none of the test's output, whose end
    // the test runner waits for.
    struct Host {
      pid_t pid = fork();
      Host() {
        if (pid != 0) return;
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        execlp("sleep", "sleep", "300", nullptr);
        _exit(127);
      }
      void End() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
      }
      ~Host() { End(); }
    } host;
    ASSERT_GT(host.pid, 0);
    size_t from = orca.Mark();
    auto updater = Start("/app KOV /id " + std::to_string(host.pid) + " /lang " + std::to_string(c.lang));
    ASSERT_TRUE(WaitForStatus(c.waiting)) << updater->Stderr();
    const unsigned long window = Window();
    ASSERT_NE(window, 0u);
    // Given the focus once its line is on the bus (its window's activation
    // is lost to a screen reader before).
    ASSERT_TRUE(WaitUntil(
        [&] {
          return !session
                      .Run("timeout 20 /usr/bin/python3 '" KEL_SOURCE_DIR "/tests/app/atspi_named.py' '" +
                           std::string(c.waiting) + "' Updater 2>/dev/null")
                      .empty();
        },
        30000, 200));
    // The window, and its line named by what it says. On a busy machine the
    // screen reader may miss the focus event: the focus is given again.
    // Bounded: --sync waits for the focus to arrive, which a busy X server
    // may never report.
    bool spoken = false;
    for (int attempt = 0; attempt < 3 && !spoken; ++attempt) {
      session.Run("timeout 20 xdotool windowfocus --sync " + std::to_string(window));
      spoken = orca.WaitForSpoken(c.waiting, from, 15000);
    }
    ASSERT_TRUE(spoken) << orca.Report(from);
    from = orca.Mark();
    host.End();
    ASSERT_TRUE(WaitForStatus(c.result)) << testing::PrintToString(Statuses()) << updater->Stderr();
    EXPECT_TRUE(orca.WaitForSpoken(c.result, from)) << orca.Report(from);
    // Said as news of the line that keeps the focus: no window or field
    // announced anew.
    for (const std::string& said : orca.Spoken(from)) {
      EXPECT_EQ(said.find("dialog"), std::string::npos) << said;
      EXPECT_EQ(said.find("text"), std::string::npos) << said;
    }
    Keys(window, "alt+F4");
    EXPECT_EQ(updater->WaitExit(20000), 0);
  }
}

}  // namespace
