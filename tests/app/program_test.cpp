// The built program as a user and other programs meet it, each case on a
// display, a session bus and folders of its own: the window it shows, the
// interface it answers on the bus, the second start, the ways it ends, and
// starts in a bad environment.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "platform/x11_windows.h"
#include "support/gui_program.h"
#include "support/temp_folder.h"

// Last: its macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

namespace {

constexpr unsigned kFocusTextView = 0x534B0000u | 1004;
constexpr unsigned kFocusCurrentText = 0x534B0000u | 1046;
const char* const kCaption = "KEL - KEL Orvane";

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// Polls done() for up to ms milliseconds.
template <typename F>
bool Eventually(F done, int ms = 5000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// A plain mapped window of another client, on top when it is made.
class OtherWindow {
 public:
  explicit OtherWindow(const std::string& display) {
    m_display = XOpenDisplay(display.c_str());
    m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 200, 200, 0, 0, 0);
    XMapRaised(m_display, m_window);
    XFlush(m_display);
  }
  ~OtherWindow() { XCloseDisplay(m_display); }
  unsigned long Id() const { return m_window; }

 private:
  ::Display* m_display;
  Window m_window;
};

// Whether a stands below b in the stacking order.
bool StandsBelow(X11TopLevels& x11, unsigned long a, unsigned long b) {
  const auto order = x11.StackingOrder();
  const auto ia = std::find(order.begin(), order.end(), a), ib = std::find(order.begin(), order.end(), b);
  return ia != order.end() && ib != order.end() && ia < ib;
}

std::string FocusTextViewCall(ProgramSession& session) { return session.AskPlayer("FocusTextView"); }

}  // namespace

TEST(Program, ShowsTheMaximisedMainWindowAndAnswersOnTheBus) {
  ProgramSession session;
  auto player = session.Start();
  ASSERT_TRUE(session.WaitForMainWindow()) << player->Stderr();
  X11TopLevels x11(session.Display().c_str());
  const auto windows = x11.FindAllByCaption(kCaption);
  ASSERT_EQ(windows.size(), 1u);
  // The whole screen: shown maximised (the size may follow the first map a moment later).
  std::string geometry;
  EXPECT_TRUE(Eventually(
      [&] {
        geometry = session.Run("xdotool getwindowgeometry " + std::to_string(windows[0]));
        return geometry.find("Geometry: 1280x1024") != std::string::npos;
      },
      20000))
      << "the window was not maximised within 20 s: " << geometry;
  // The text view has the focus after the start.
  EXPECT_EQ(session.QueryFocus(), kFocusTextView);
  EXPECT_NE(FocusTextViewCall(session).find("(uint32 0,)"), std::string::npos);
  // The data folder is made in XDG_DATA_HOME.
  EXPECT_TRUE(Exists(session.DataFolder()));
  x11.RequestClose(windows[0]);
  EXPECT_EQ(player->WaitExit(15000), 0) << player->Stderr();
}

TEST(Program, QueryFocusFollowsTheFocusIntoTheCurrentTextField) {
  ProgramSession session;
  auto player = session.Start();
  ASSERT_TRUE(session.WaitForMainWindow()) << player->Stderr();
  X11TopLevels x11(session.Display().c_str());
  const auto window = x11.FindByCaption(kCaption);
  // A click into the current-text field (the bottom of the window) focuses
  // it. The window takes the whole screen only after it is shown, and a busy
  // machine lays it out late: until then the click may land elsewhere, so it
  // is given again until the field has the focus.
  EXPECT_TRUE(Eventually(
      [&] {
        session.Run("xdotool mousemove --window " + std::to_string(window) + " 400 1000 click 1");
        return Eventually([&] { return session.QueryFocus() == kFocusCurrentText; }, 1000);
      },
      20000))
      << "the current-text field focused by a click within 20 s, the focus is " << std::hex
      << session.QueryFocus().value_or(0);
  // FocusTextView moves it back to the text view and answers 0.
  EXPECT_NE(FocusTextViewCall(session).find("(uint32 0,)"), std::string::npos);
  EXPECT_TRUE(Eventually([&] { return session.QueryFocus() == kFocusTextView; }));
  x11.RequestClose(window);
  EXPECT_EQ(player->WaitExit(15000), 0);
}

TEST(Program, ABusNameAlreadyTakenDoesNotStopASecondPlayer) {
  // Two players of two users' runtime folders on one bus (as the tests run
  // their windows): the second waits for the name and works meanwhile.
  ProgramSession session;
  auto first = session.Start();
  ASSERT_TRUE(session.WaitForMainWindow()) << "the first player's window and bus name\n" << first->Stderr();
  TempFolder otherRuntime;
  chmod(otherRuntime.Path().c_str(), 0700);
  auto second = session.Start({{"XDG_RUNTIME_DIR", otherRuntime.Path()}});
  X11TopLevels x11(session.Display().c_str());
  ASSERT_TRUE(Eventually([&] { return x11.FindAllByCaption(kCaption).size() == 2; }, 20000))
      << "the second player's window within 20 s\n"
      << second->Stderr();
  EXPECT_TRUE(second->Running());
  EXPECT_TRUE(session.QueryFocus().has_value()) << "the first player answers on the bus";
  // The first one goes; the name passes to the second, which answers.
  unsigned long firstWindow = 0;
  for (auto w : x11.FindAllByCaption(kCaption))
    if (x11.ProcessId(w) == first->Pid()) firstWindow = w;
  ASSERT_NE(firstWindow, 0u) << "the first player's window by its process id";
  x11.RequestClose(firstWindow);
  EXPECT_EQ(first->WaitExit(15000), 0) << "the first player's end within 15 s of its close\n"
                                       << first->Stderr();
  EXPECT_TRUE(second->Running());
  EXPECT_TRUE(Eventually([&] { return session.QueryFocus().has_value(); }, 15000))
      << "the second player answering on the bus within 15 s of the first one's end\n"
      << second->Stderr();
  const auto secondWindows = x11.FindAllByCaption(kCaption);
  ASSERT_EQ(secondWindows.size(), 1u) << "the second player's window alone";
  x11.RequestClose(secondWindows.front());
  EXPECT_EQ(second->WaitExit(15000), 0) << "the second player's end within 15 s of its close\n"
                                        << second->Stderr();
}

TEST(Program, EveryButtonAndFieldIsReachedFromTheKeyboard) {
  ProgramSession session;
  auto player = session.Start();
  ASSERT_TRUE(session.WaitForMainWindow()) << player->Stderr();
  X11TopLevels x11(session.Display().c_str());
  const auto window = x11.FindByCaption(kCaption);
  session.Run("xdotool windowfocus --sync " + std::to_string(window));
  std::set<unsigned> reached;
  auto press = [&](const char* key) {
    session.Run(std::string("xdotool key ") + key + " sleep 0.1");
    if (auto focus = session.QueryFocus()) reached.insert(*focus & 0xFFFFu);
  };
  // Tab from the text view along the focus ring to the first button ...
  for (int i = 0; i < 8 && !reached.count(32774); ++i) press("Tab");
  ASSERT_TRUE(reached.count(32774)) << "Tab never reached the button bar";
  // ... the arrow keys along the button bar, round to the first again ...
  for (int i = 0; i < 19; ++i) press("Right");
  EXPECT_EQ(session.QueryFocus(), 0x534B0000u | 32774);
  // ... and Tab on round the ring, back to the text view.
  reached.erase(1004);
  for (int i = 0; i < 30 && !reached.count(1004); ++i) press("Tab");
  for (int id : {1004, 1046, 1073, 32774, 1045, 1047,  1049, 1048, 1062, 1058, 1053,
                 1054, 1050, 1052, 1051,  1055, 32775, 1056, 1057, 1059, 1060, 1061})
    EXPECT_TRUE(reached.count(id)) << "never reached: " << id;
  x11.RequestClose(window);
  EXPECT_EQ(player->WaitExit(15000), 0);
}

// The second start asks the running player over the bus; without a bus it
// finds the window on the X display itself.
struct SecondStartWay {
  const char* name;
  std::map<std::string, std::string> env;
};
void PrintTo(const SecondStartWay& c, std::ostream* os) { *os << c.name; }
class SecondStart : public ::testing::TestWithParam<SecondStartWay> {};

TEST_P(SecondStart, TellsTheUserAndRestoresTheMinimisedPlayer) {
  ProgramSession session;
  auto first = session.Start();
  ASSERT_TRUE(session.WaitForMainWindow()) << first->Stderr();
  X11TopLevels x11(session.Display().c_str());
  const auto window = x11.FindByCaption(kCaption);
  x11.Minimise(window);
  ASSERT_TRUE(Eventually([&] { return x11.IsMinimised(window); }));

  // The second start has data folders of its own, to show it touches none.
  TempFolder second_data;
  auto env = GetParam().env;
  env["XDG_DATA_HOME"] = second_data.Path() + "data";
  auto second = session.Start(env);
  ASSERT_EQ(second->WaitExit(15000), 0) << second->Stderr();
  const auto prompts = session.Prompts();
  ASSERT_EQ(prompts.size(), 2u);
  for (const auto& line : prompts) EXPECT_EQ(line, "message\tKEL Orvane\tKEL Orvane ist bereits aktiv.");
  EXPECT_TRUE(Eventually([&] { return !x11.IsMinimised(window); }));
  EXPECT_EQ(x11.FindAllByCaption(kCaption).size(), 1u);
  EXPECT_FALSE(Exists(second_data.Path() + "data"));
  EXPECT_TRUE(first->Running());
  x11.RequestClose(window);
  EXPECT_EQ(first->WaitExit(15000), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, SecondStart,
                         ::testing::Values(SecondStartWay{"OverTheBus", {}},
                                           SecondStartWay{
                                               "OnTheXDisplayWithoutABus",
                                               {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Program, SecondStartLeavesAPlayerInNormalUseWhereItIs) {
  ProgramSession session;
  auto first = session.Start();
  ASSERT_TRUE(session.WaitForMainWindow()) << first->Stderr();
  X11TopLevels x11(session.Display().c_str());
  const auto window = x11.FindByCaption(kCaption);
  // Another program's window above the player.
  OtherWindow other(session.Display());
  ASSERT_TRUE(Eventually([&] { return StandsBelow(x11, window, other.Id()); }));
  auto second = session.Start();
  ASSERT_EQ(second->WaitExit(15000), 0) << second->Stderr();
  EXPECT_EQ(session.Prompts().size(), 2u);
  // Not raised, not restored: as it was.
  EXPECT_TRUE(StandsBelow(x11, window, other.Id()));
  EXPECT_FALSE(x11.IsMinimised(window));
  // What the player answers a second start: it left the window (0).
  EXPECT_EQ(session.AskPlayer("Present", "''"), "(uint32 0,)\n");
  EXPECT_TRUE(StandsBelow(x11, window, other.Id()));
  x11.RequestClose(window);
  EXPECT_EQ(first->WaitExit(15000), 0);
}

TEST(Program, SecondStartRaisesAPlayerBusyWithAModalBox) {
  ProgramSession session;
  // The first player shows real boxes: the about box, opened from the keyboard.
  auto first = session.Start({{"KEL_ORVANE_ANSWERS", "\x01"}, {"KEL_ORVANE_PROMPT_LOG", "\x01"}});
  ASSERT_TRUE(session.WaitForMainWindow()) << first->Stderr();
  X11TopLevels x11(session.Display().c_str());
  const auto window = x11.FindByCaption(kCaption);
  session.Run("xdotool windowfocus --sync " + std::to_string(window) +
              " key F10 sleep 0.3 key Left sleep 0.3 key Down sleep 0.2 key Down sleep 0.2 key Return");
  unsigned long box = 0;
  ASSERT_TRUE(Eventually([&] { return (box = x11.FindByCaption("Kel Orvane v 1.0")) != 0; }));
  ASSERT_TRUE(Eventually([&] { return x11.IsDisabled(window); }));
  OtherWindow other(session.Display());
  ASSERT_TRUE(Eventually([&] { return StandsBelow(x11, window, other.Id()); }));

  auto second = session.Start();
  ASSERT_EQ(second->WaitExit(15000), 0) << second->Stderr();
  EXPECT_EQ(session.Prompts().size(), 2u);
  // The player comes to the top, its box still above it.
  EXPECT_TRUE(StandsBelow(x11, other.Id(), window));
  EXPECT_TRUE(StandsBelow(x11, window, box));
}

TEST(Program, EnterAndEscapeNeverCloseIt) {
  ProgramSession session;
  auto player = session.Start();
  ASSERT_TRUE(session.WaitForMainWindow()) << player->Stderr();
  X11TopLevels x11(session.Display().c_str());
  const auto window = x11.FindByCaption(kCaption);
  // In the text view, then in the current-text field.
  session.Run("xdotool windowfocus --sync " + std::to_string(window) +
              " key Escape Return KP_Enter sleep 0.3 key Tab sleep 0.2 key Escape Return KP_Enter sleep 0.5");
  EXPECT_TRUE(player->Running());
  EXPECT_EQ(x11.FindAllByCaption(kCaption).size(), 1u);
  x11.RequestClose(window);
  EXPECT_EQ(player->WaitExit(15000), 0);
}

// The ways a reader ends the player; each runs the exit routine and ends the process.
struct WayToEnd {
  const char* name;
  const char* keys;  // xdotool keys on the focused window; "" for the close box
};
void PrintTo(const WayToEnd& c, std::ostream* os) { *os << c.name; }
class ProgramEnds : public ::testing::TestWithParam<WayToEnd> {};

TEST_P(ProgramEnds, ThroughTheExitRoutine) {
  ProgramSession session;
  auto player = session.Start();
  ASSERT_TRUE(session.WaitForMainWindow()) << player->Stderr();
  X11TopLevels x11(session.Display().c_str());
  const auto window = x11.FindByCaption(kCaption);
  if (*GetParam().keys)
    session.Run("xdotool windowfocus --sync " + std::to_string(window) + " " + GetParam().keys);
  else
    x11.RequestClose(window);
  EXPECT_EQ(player->WaitExit(15000), 0) << player->Stderr();
  // The exit routine wrote the settings.
  EXPECT_TRUE(Exists(session.DataFolder() + "Settings.rv"));
  // The lock is gone with it: the next start runs.
  auto next = session.Start();
  EXPECT_TRUE(session.WaitForMainWindow()) << next->Stderr();
  EXPECT_TRUE(session.Prompts().empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, ProgramEnds,
                         ::testing::Values(WayToEnd{"CloseBox", ""}, WayToEnd{"AltF4", "key alt+F4"},
                                           // DAISY > Beenden, the last item, from the keyboard
                                           WayToEnd{"ExitFromTheMenu",
                                                    "key F10 sleep 0.3 key Up sleep 0.2 key Return"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Program, AfterThePlayerHasEndedTheNextStartRuns) {
  ProgramSession session;
  {
    auto first = session.Start();
    ASSERT_TRUE(session.WaitForMainWindow()) << first->Stderr();
    X11TopLevels x11(session.Display().c_str());
    x11.RequestClose(x11.FindByCaption(kCaption));
    ASSERT_EQ(first->WaitExit(15000), 0);
  }
  auto next = session.Start();
  EXPECT_TRUE(session.WaitForMainWindow()) << next->Stderr();
  EXPECT_TRUE(session.Prompts().empty());
}

TEST(Program, DataFilesGoToTheProgramFolderWhenNoDataFolderCanBeMade) {
  ProgramSession session;
  // A program folder of its own, so the files it gets are this test's.
  const std::string program = session.Folder().Path() + "program/";
  int status = 1;
  session.Run("cp -a '" + ProgramSession::ProgramFolder() + ".' '" + program + "'", &status);
  ASSERT_EQ(status, 0);
  // XDG_DATA_HOME is a file: no folder can be made in it.
  session.Folder().Write("not-a-folder", "");
  auto player =
      session.Start({{"XDG_DATA_HOME", session.Folder().Path() + "not-a-folder"}}, program + "KEL Orvane");
  ASSERT_TRUE(session.WaitForMainWindow()) << player->Stderr();
  X11TopLevels x11(session.Display().c_str());
  x11.RequestClose(x11.FindByCaption(kCaption));
  EXPECT_EQ(player->WaitExit(15000), 0) << player->Stderr();
  // The key profile and the settings are beside the program.
  EXPECT_TRUE(Exists(program + "Active.kbd"));
  EXPECT_TRUE(Exists(program + "Settings.rv"));
}

TEST(Program, WithoutADisplayItSaysSoAndFails) {
  ProgramSession session;
  auto player = session.Start({{"DISPLAY", "\x01"}, {"WAYLAND_DISPLAY", "\x01"}});
  const auto status = player->WaitExit(15000);
  ASSERT_TRUE(status.has_value());
  EXPECT_GT(*status, 0) << "exit status (negative: killed by a signal)";
  EXPECT_NE(player->Stderr().find("no display"), std::string::npos) << player->Stderr();
  EXPECT_FALSE(Exists(session.DataFolder()));
}
