// The update check on the real player, run from a program folder of the
// test's own (a copy of the player, its resources, an "Updater.ini" naming
// the test's update server on 127.0.0.1): the silent check at start, the
// check from the menu, the question, and the hand-over to the updater, after
// which the player comes back with the book where it was.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/x11_windows.h"
#include "support/book_spoken_fixture.h"
#include "support/gui_audio_fixtures.h"
#include "support/gui_program_runner.h"
#include "support/temp_folder.h"
#include "support/update_fixtures.h"
#include "updater/update_client.h"
#include "updater/update_id_request.h"

namespace {

namespace fs = std::filesystem;
using spoken_fixture::SpokenBook;

const char kMainCaption[] = "KEL - KEL Orvane";
// The keys the tests use: Ctrl+O opens a book, Alt+L the last one, F9 checks
// for updates, Alt+F4 ends the player.
const char kKeyProfile[] = "[Keys]\r\n32774=79\\2\r\n32780=76\\4\r\n33056=120\\0\r\n32772=115\\4\r\n";

// An English reader with automatic playback, the focus into the heading tree
// once a book is open (which starts a book never read); checkAtStart: the
// update check at start.
std::vector<std::string> Settings(const PlayerRun& run, bool checkAtStart) {
  return {
      "50", "1.000000", "0", "0", "0", "0",       "1",  // volume, rate, skips, automatic playback
      "1",  "#ff8000",  "0", "0", "0", "#ff8000",       // the highlight
      "1",                                              // English
      "0",  "1",        "0", "0", "1", "3",       "1", run.DataPath("ZipTemp/"), checkAtStart ? "1" : "0"};
}

// A program folder of the test's own: a copy of the player (it finds its
// folder from its own file), "KOV" beside it, the resources of the built
// folder, and an "Updater" that notes how it was started ("pid args") and
// then runs a copy of the real updater.
class ProgramCopy {
 public:
  ProgramCopy() {
    const std::string built = ProgramSession::ProgramFolder();
    for (const auto& entry : fs::directory_iterator(built)) {
      const std::string name = entry.path().filename().string();
      if (name == "KEL Orvane" || name == "KOV" || name == "Updater" || name == "Updater.ini") continue;
      fs::create_symlink(entry.path(), Path() + name);
    }
    fs::copy_file(built + "KEL Orvane", Player());
    fs::create_symlink("KEL Orvane", Path() + "KOV");
    fs::copy_file(built + "Updater", Path() + "Updater.real");
    m_folder.Write("Updater", "#!/bin/sh\necho \"$$ $*\" > \"" + Path() + "updater-started\"\nexec \"" +
                                  Path() + "Updater.real\" \"$@\"\n");
    chmod((Path() + "Updater").c_str(), 0755);
  }
  const std::string& Path() const { return m_folder.Path(); }
  std::string Player() const { return Path() + "KEL Orvane"; }
  void WriteIni(const std::string& text) const { m_folder.Write("Updater.ini", text); }
  std::string Read(const std::string& name) const { return m_folder.Read(name); }
  bool Has(const std::string& name) const { return fs::exists(Path() + name); }

 private:
  TempFolder m_folder;
};

class UpdateCheckProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Running()) << "the test's update server did not start";
    program.WriteIni("[Config]\r\nUpdateHost=" + server.Address() + "\r\nUpdatePublicKey=" + key.PublicHex() +
                     "\r\nLastUpdateID=5\r\n");
    server.Put("KOV-UID.txt", "5\r\n");
    run.SetProgram(program.Player());
    std::ofstream(run.DataPath("Active.kbd"), std::ios::binary) << kKeyProfile;
  }
  bool Start(bool checkAtStart, std::string* why) {
    if (!run.WriteDataFile("Settings.rv", Settings(run, checkAtStart))) return false;
    return run.Start({{"KEL_ORVANE_STATUS_LOG", run.Session().Folder().Path() + "status.log"}}, why);
  }
  // The prompts shown so far, as "kind\tcaption\ttext".
  std::vector<std::string> Prompts() { return run.Session().Prompts(); }
  bool WaitForPrompts(std::size_t count) {
    return WaitUntil([&] { return Prompts().size() >= count; }, 30000);
  }

  UpdateServer server;
  ProgramCopy program;
  TestKey key = MakeTestKey(1);
  PlayerRun run;
};

TEST_F(UpdateCheckProgramTest, TheSilentCheckAtStartShowsNothingWithoutAnUpdate) {
  struct Case {
    const char* name;
    std::string host;
    std::size_t requests;
  } cases[] = {
      {"TheSameIdAsInstalled", server.Address(), 1},
      {"NoServerListening", "127.0.0.1:" + std::to_string(FreePort()), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    program.WriteIni("[Config]\r\nUpdateHost=" + c.host + "\r\nLastUpdateID=5\r\n");
    const std::size_t before = server.Requests().size();
    std::string why;
    ASSERT_TRUE(Start(/*checkAtStart=*/true, &why)) << why;
    ASSERT_TRUE(WaitUntil([&] { return server.Requests().size() >= before + c.requests; }, 30000));
    // The answer comes at once; the check is handled a moment later.
    ASSERT_TRUE(WaitUntil([&] { return run.Answers(); }, 30000));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(Prompts().empty()) << testing::PrintToString(Prompts());
    EXPECT_EQ(run.Close(), 0) << run.Stderr();
    EXPECT_FALSE(program.Has("updater-started"));
  }
}

TEST_F(UpdateCheckProgramTest, TheMenuCheckSaysWhenThereIsNoUpdate) {
  struct Case {
    const char* name;
    std::string recorded;  // "" for no LastUpdateID at all
    std::string offered;
  } cases[] = {
      {"TheRecordedId", "5", "5"},
      // An install that never recorded an update is its own release: an
      // earlier release's id is not newer.
      {"AnOlderReleaseWithNothingRecorded", "", std::to_string(update::BuildReleaseId() - 1)},
      {"ASmallIdWithNothingRecorded", "", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    program.WriteIni("[Config]\r\nUpdateHost=" + server.Address() + "\r\n" +
                     (c.recorded.empty() ? "" : "LastUpdateID=" + c.recorded + "\r\n"));
    server.Put("KOV-UID.txt", c.offered + "\r\n");
    const std::size_t before = server.Requests().size();
    std::error_code ec;
    fs::remove(run.Session().PromptLog(), ec);
    std::string why;
    ASSERT_TRUE(Start(/*checkAtStart=*/false, &why)) << why;
    // Nothing is asked at start when the settings say so.
    ASSERT_TRUE(run.Answers());
    EXPECT_EQ(server.Requests().size(), before);
    ASSERT_TRUE(run.Keys("F9"));
    ASSERT_TRUE(WaitForPrompts(1)) << run.Stderr();
    EXPECT_EQ(Prompts(), std::vector<std::string>{"message\tKEL Orvane\tNo available updates!"});
    ASSERT_EQ(server.Requests().size(), before + 1);
    EXPECT_EQ(server.Requests().back(), "GET\t/updates/KOV-UID.txt\tUpdater\t*/*");
    EXPECT_EQ(run.Close(), 0) << run.Stderr();
    EXPECT_FALSE(program.Has("updater-started"));
  }
}

// QueryFocus over the session bus from the test's own connection, so that
// what is timed is the player's answer, not the start of a tool.
class BusClient {
 public:
  explicit BusClient(const std::string& address) {
    m_connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
  }
  ~BusClient() {
    if (m_connection) g_object_unref(m_connection);
  }
  bool Connected() const { return m_connection != nullptr; }
  // The answer's time in milliseconds; nullopt when there was no answer.
  std::optional<double> TimeQueryFocus() { return Call("QueryFocus", nullptr); }
  bool Command(unsigned id) { return Call("Command", g_variant_new("(u)", id)).has_value(); }
  // The process id of the bus daemon, 0 when it does not say.
  int DaemonPid() {
    GVariant* reply = g_dbus_connection_call_sync(
        m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetConnectionUnixProcessID", g_variant_new("(s)", "org.freedesktop.DBus"), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
    if (!reply) return 0;
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    return static_cast<int>(pid);
  }

 private:
  std::optional<double> Call(const char* method, GVariant* parameters) {
    const auto start = std::chrono::steady_clock::now();
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        m_connection, "org.kelorvane.Player", "/org/kelorvane/Player", "org.kelorvane.Player", method,
        parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!reply) {
      g_clear_error(&error);
      return std::nullopt;
    }
    g_variant_unref(reply);
    return ms;
  }
  GDBusConnection* m_connection = nullptr;
};

// A server that sends the id file a byte a second: the check gives up at its
// deadline, and the player answers throughout.
TEST_F(UpdateCheckProgramTest, ASlowServerDoesNotHoldUpTheWindow) {
  server.Put("KOV-UID.txt", NewerThanRelease() + "\r\n");
  server.Spoil("KOV-UID.txt", "trickle");
  std::string why;
  ASSERT_TRUE(Start(/*checkAtStart=*/false, &why)) << why;
  // What is timed is the player's answer, not the machine's other work: the
  // three threads on the way (this one with its bus thread, made after it,
  // the bus daemon, the player's window thread) go before other programs
  // where the machine allows it (root).
  setpriority(PRIO_PROCESS, 0, -10);
  BusClient bus(run.Session().BusAddress());
  ASSERT_TRUE(bus.Connected());
  if (const int daemon = bus.DaemonPid(); daemon > 0) setpriority(PRIO_PROCESS, daemon, -10);
  setpriority(PRIO_PROCESS, run.Process()->Pid(), -10);
  // The player's own start is over (the start page loads a moment after
  // the window shows): it answers quickly ten times in a row.
  int quick = 0;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const std::optional<double> ms = bus.TimeQueryFocus();
        quick = ms && *ms <= 100 ? quick + 1 : 0;
        return quick >= 10;
      },
      30000, 20));
  // How slow the idle player's answers get on this machine now: a busy
  // machine delays one now and then by a little over 100 ms, check or none.
  double idleSlowest = 0;
  for (int i = 0; i < 150; ++i) {
    const std::optional<double> ms = bus.TimeQueryFocus();
    ASSERT_TRUE(ms);
    idleSlowest = std::max(idleSlowest, *ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const double bound = std::max(100.0, idleSlowest);
  // The menu item, sent by another program as any other command.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(bus.Command(33056)) << "the update check was not taken as a command";
  ASSERT_TRUE(WaitUntil([&] { return !server.Requests().empty(); }, 30000));
  std::vector<double> slow;
  std::string slowAt;
  int calls = 0;
  while (Prompts().empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
    const std::optional<double> ms = bus.TimeQueryFocus();
    ASSERT_TRUE(ms) << "no answer on the bus during the check";
    ++calls;
    if (*ms > bound) {
      slow.push_back(*ms);
      slowAt += " " + std::to_string(static_cast<int>(*ms)) + " ms at " +
                std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count()) +
                " ms;";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  // Every answer within 100 ms (or the idle player's slowest, when the
  // machine makes that slower); a check on the window's thread would hold
  // them for seconds.
  EXPECT_TRUE(slow.empty()) << slow.size() << " of " << calls << " answers took over " << bound
                            << " ms:" << slowAt;
  EXPECT_GT(calls, 20);
  // Given up at the deadline (the trickle takes 12 s), with room for a slow machine.
  ASSERT_EQ(Prompts(), std::vector<std::string>{"message\tKEL Orvane\tNo available updates!"});
  EXPECT_GE(took, update::kCheckDeadline);
  EXPECT_LT(took, update::kCheckDeadline + std::chrono::seconds(5));
  EXPECT_EQ(run.Close(), 0) << run.Stderr();
  EXPECT_FALSE(program.Has("updater-started"));
}

TEST_F(UpdateCheckProgramTest, AltF4DuringTheCheckEndsThePlayerAtOnce) {
  for (const bool atStart : {false, true}) {
    SCOPED_TRACE(atStart ? "the silent check at start" : "the menu check");
    server.Put("KOV-UID.txt", NewerThanRelease() + "\r\n");
    server.Spoil("KOV-UID.txt", "stall-head");
    const std::size_t before = server.Requests().size();
    std::string why;
    ASSERT_TRUE(Start(atStart, &why)) << why;
    if (!atStart) {
      ASSERT_TRUE(run.Keys("F9"));
    }
    ASSERT_TRUE(WaitUntil([&] { return server.Requests().size() > before; }, 30000));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(run.Keys("alt+F4"));
    EXPECT_EQ(run.Process()->WaitExit(30000), 0) << run.Diagnosis();
    const auto took = std::chrono::steady_clock::now() - start;
    // Not held up by the server, which would not answer before the check's deadline.
    EXPECT_LT(took, update::kCheckDeadline) << run.Stderr();
    EXPECT_TRUE(Prompts().empty()) << testing::PrintToString(Prompts());
    EXPECT_FALSE(program.Has("updater-started"));
  }
}

TEST_F(UpdateCheckProgramTest, ANewerIdAsksAndNoGoesOnPlayingOnlyUnderAutomaticPlayback) {
  TempFolder books;
  const SpokenBook book = spoken_fixture::WriteStandard(books.Path() + "spoken/");
  server.Put("KOV-UID.txt", NewerThanRelease() + "\r\nnew help files\r\n");
  for (const bool autoPlay : {true, false}) {
    SCOPED_TRACE(autoPlay ? "automatic playback" : "no automatic playback");
    run.SetAnswers({book.Ncc(), "no"});
    auto settings = Settings(run, /*checkAtStart=*/false);
    settings[6] = autoPlay ? "1" : "0";
    ASSERT_TRUE(run.WriteDataFile("Settings.rv", settings));
    std::string why;
    ASSERT_TRUE(run.Start({}, &why)) << why;
    ASSERT_TRUE(run.Keys("ctrl+o"));
    ASSERT_TRUE(run.WaitForAudio(book.written.clips[0][0].End() + 1.0)) << run.Stderr();
    ASSERT_TRUE(run.Keys("F9"));
    ASSERT_TRUE(WaitForPrompts(2)) << run.Stderr();
    EXPECT_EQ(Prompts()[1], "message\tKEL Orvane\tUpdate is available. Continue?");
    if (autoPlay) {
      EXPECT_TRUE(run.WaitForAudio(1.5)) << "playback did not go on after No";
    } else {
      // Paused for the question, and it stays so: a few seconds bring no sound.
      EXPECT_FALSE(run.WaitForAudio(0.5, 4000)) << "playback went on after No";
    }
    EXPECT_TRUE(run.Running());
    EXPECT_EQ(run.Close(), 0) << run.Stderr();
    EXPECT_FALSE(program.Has("updater-started"));
    std::error_code ec;
    fs::remove(run.Session().PromptLog(), ec);
  }
}

// The place of the book in the position file: heading, seconds, row.
std::optional<std::array<double, 3>> StoredPlace(const PlayerRun& run, const SpokenBook& book) {
  const auto records = spoken_fixture::Records(run.ReadDataFile("AResume.rv"), 9);
  const auto* record = spoken_fixture::FindRecord(records, book.KeyLines());
  if (!record || record->size() != 9) return std::nullopt;
  return std::array<double, 3>{std::atof((*record)[6].c_str()), std::atof((*record)[7].c_str()),
                               std::atof((*record)[8].c_str())};
}

// Where, in seconds after the title clip, the book is heard from the stored
// place on (-1: not within a minute). The phrase's file goes on past the
// phrase, so what follows the stored time in the file is what is heard.
double StoredPlaceHeardAt(PlayerRun& run, const SpokenBook& book, const std::array<double, 3>& place) {
  const int rate = audio_fixtures::kCaptureRate;
  const spoken_book::Clip* clip = nullptr;
  for (size_t h = 0; h < book.written.clips.size() && !clip; ++h)
    for (size_t p = 0; p < book.written.clips[h].size() && !clip; ++p)
      if (book.written.ParRow(static_cast<int>(h), static_cast<int>(p)) == static_cast<int>(place[2]))
        clip = &book.written.clips[h][p];
  if (!clip) return -1;
  const double snippet = 0.3;
  const std::vector<int16_t> source =
      audio_fixtures::Quartered(spoken_book::SourceSamples(book.written, clip->audio, rate));
  const double fileEnd = static_cast<double>(source.size()) / (rate / 4);
  const double from = std::max(0.0, std::min(place[1], fileEnd - snippet - 0.05));
  const size_t title = static_cast<size_t>((book.written.clips[0][0].End() + 0.3) * rate);
  double at = -1;
  WaitUntil(
      [&] {
        const std::vector<int16_t> all = run.Audio().Samples();
        if (all.size() <= title + static_cast<size_t>(rate)) return false;
        const std::vector<int16_t> heard = audio_fixtures::Quartered(all, title, all.size());
        const double within = static_cast<double>(all.size() - title) / rate - snippet;
        at = audio_fixtures::SnippetHeardAt(heard, source, from, within, rate / 4, snippet);
        return at >= 0;
      },
      60000, 250);
  return at;
}

TEST_F(UpdateCheckProgramTest, YesHandsOverToTheUpdaterAndThePlayerComesBackAtTheSamePlace) {
  // The test adopts what the player leaves behind (the updater, the new player).
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  TempFolder books;
  const SpokenBook book = spoken_fixture::WriteStandard(books.Path() + "spoken/");
  const std::string package = MakeZip({{"payload.txt", "new files", 0644}});
  const std::string id = NewerThanRelease();
  server.Put("KOV-UID.txt", id + "\r\n");
  server.Put("KOV-UZIP.zip", package);
  server.Put("KOV-UZIP.zip.sig", SignPackage(key, id, package));
  run.SetAnswers({book.Ncc(), "yes"});
  std::string why;
  ASSERT_TRUE(Start(/*checkAtStart=*/false, &why)) << why;
  const int playerPid = run.Process()->Pid();
  ASSERT_TRUE(run.Keys("ctrl+o"));
  const double titleLength = book.written.clips[0][0].End();
  ASSERT_TRUE(run.WaitForAudio(titleLength + 3.2)) << run.Stderr();

  // Yes: the state is saved, the player ends and starts the updater.
  ASSERT_TRUE(run.Keys("F9"));
  ASSERT_EQ(run.Process()->WaitExit(30000), 0) << run.Stderr();
  EXPECT_EQ(Prompts().back(), "message\tKEL Orvane\tUpdate is available. Continue?");
  const auto stored = StoredPlace(run, book);
  ASSERT_TRUE(stored) << "the book's place was not saved";
  EXPECT_GT((*stored)[2], 0) << "the book was not read past its title";
  ASSERT_TRUE(
      WaitUntil([&] { return program.Read("updater-started").find('\n') != std::string::npos; }, 30000))
      << "the updater was not started";
  const std::string started = program.Read("updater-started");
  const int updaterPid = std::atoi(started.c_str());
  EXPECT_EQ(started.substr(started.find(' ') + 1),
            "/app KOV /id " + std::to_string(playerPid) + " /lang 1\n");

  // The updater installs the package and starts the player again.
  const auto updaterEnd = [&] {
    int status = -1;
    return waitpid(updaterPid, &status, WNOHANG) == updaterPid;
  };
  ASSERT_TRUE(WaitUntil(updaterEnd, 60000)) << run.Session().Folder().Read("status.log");
  EXPECT_EQ(program.Read("payload.txt"), "new files");
  EXPECT_EQ(update::ReadLastUpdateId(program.Path() + "Updater.ini"), id);
  ASSERT_TRUE(run.Session().WaitForMainWindow(30000)) << "the player did not come back";
  X11TopLevels display(run.Session().Display().c_str());
  const unsigned long window = display.FindByCaption(kMainCaption);
  ASSERT_NE(window, 0u);
  const long newPlayer = display.ProcessId(window);
  ASSERT_GT(newPlayer, 0);
  EXPECT_NE(newPlayer, playerPid);

  // The last book, where it was left: the same heading, from the same phrase
  // and time on. It is closed only once that place is heard (a close while
  // the title still plays rightly keeps the phrase's begin, not the time).
  run.Audio().Clear();
  run.Session().Run("xdotool windowfocus --sync " + std::to_string(window) + " key --delay 80 alt+l");
  // Heard soon after the title and its heading's sounds (0.4-0.8 s here);
  // from the book's start it would come seconds later.
  const double heardAt = StoredPlaceHeardAt(run, book, *stored);
  EXPECT_GE(heardAt, 0) << "the book was not heard where it was left";
  EXPECT_LT(heardAt, 1.5) << "the stored place came late: the book went on from elsewhere";
  display.RequestClose(window);
  const auto newPlayerEnd = [&] {
    int status = -1;
    return waitpid(static_cast<pid_t>(newPlayer), &status, WNOHANG) == newPlayer;
  };
  ASSERT_TRUE(WaitUntil(newPlayerEnd, 30000)) << "the player that came back did not end";
  const auto again = StoredPlace(run, book);
  ASSERT_TRUE(again);
  // Where it is kept now lies on from the place it came back at (the reading
  // may have gone on into the next heading before the close).
  EXPECT_GE((*again)[0], (*stored)[0]) << "an earlier heading";
  EXPECT_GE((*again)[2], (*stored)[2]) << "it began before the stored phrase";
  if ((*again)[2] == (*stored)[2]) {
    EXPECT_GE((*again)[1], (*stored)[1] - 0.5) << "it began before the stored position";
  }
}

}  // namespace
