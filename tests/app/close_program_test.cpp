// Closing the real program at any moment of the main road: right after the
// last book is asked for (while it is read and its title clip plays) and at
// moments well into playback, by the close box and by Alt+F4, with every
// core of the machine kept busy; and after a menu was opened from the
// keyboard and closed again. Each run must end on the first request, by
// itself, with status 0, having stored the reading state.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/book_spoken_book.h"
#include "support/gui_program_runner.h"
#include "support/temp_folder.h"

namespace {

// Keeps every core busy for as long as it lives.
class BusyCores {
 public:
  BusyCores() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i)
      m_threads.emplace_back([this] {
        unsigned long spin = 0;
        while (!m_stop.load(std::memory_order_relaxed)) spin = spin * 31 + 7;
        m_sink += spin;
      });
  }
  ~BusyCores() {
    m_stop = true;
    for (auto& thread : m_threads) thread.join();
  }

 private:
  std::atomic<bool> m_stop{false};
  std::atomic<unsigned long> m_sink{0};
  std::vector<std::thread> m_threads;
};

// A real book when the shared books are there, else one written here.
std::string BookFolder() {
  const std::string real = std::string(KEL_SHARED_BOOKS_DIR) + "/mountains-skip-en-win1252/";
  if (std::filesystem::exists(real + "ncc.html")) return real;
  return spoken_book::SharedStandardBook().folder;
}

enum class How { kCloseBox, kAltF4 };

struct Moment {
  How how;
  int afterMs;  // after the keys that open the last book were sent
};

std::string Name(const testing::TestParamInfo<Moment>& info) {
  return std::string(info.param.how == How::kCloseBox ? "CloseBox" : "AltF4") + "_" +
         std::to_string(info.param.afterMs) + "msAfterAltL";
}

void PrintTo(const Moment& m, std::ostream* os) { *os << Name({m, 0}); }

class CloseProgram : public testing::TestWithParam<Moment> {};

TEST_P(CloseProgram, EndsOnTheFirstRequestWithTheReadingStateStored) {
  const Moment moment = GetParam();
  const std::string book = BookFolder();
  PlayerRun run;
  SeededReader reader;
  reader.lastBook = book;
  ASSERT_NO_FATAL_FAILURE(SeedReader(run, reader));
  const auto settingsBefore = std::filesystem::last_write_time(run.DataPath("Settings.rv"));

  std::string why;
  ASSERT_TRUE(run.Start({}, &why)) << why;
  // From the open command on, every core is busy (the start itself is not
  // what this test is about, and other such tests may load the machine too).
  BusyCores load;
  ASSERT_TRUE(run.Keys("alt+l"));
  // The moment of the close is what this case is about.
  std::this_thread::sleep_for(std::chrono::milliseconds(moment.afterMs));
  if (moment.how == How::kCloseBox) {
    run.AskToClose();
  } else {
    ASSERT_TRUE(run.Keys("alt+F4")) << "the window was gone before Alt+F4";
  }
  // One request only: the player must end by itself.
  const std::optional<int> status = run.Process()->WaitExit(60000);
  ASSERT_TRUE(status.has_value()) << "the player did not end within 60 s of one close request\n"
                                  << run.Diagnosis();
  EXPECT_EQ(*status, 0) << run.Stderr();

  // The reading state: the book was open, so its folder, its position and
  // the settings were written.
  const std::vector<std::string> last = run.ReadDataFile("Letztes.rv");
  ASSERT_EQ(last.size(), 1u) << run.Stderr();
  EXPECT_EQ(last[0], book);
  const std::vector<std::string> positions = run.ReadDataFile("AResume.rv");
  ASSERT_EQ(positions.size(), 9u) << "no position record stored\n" << run.Stderr();
  EXPECT_GE(std::atoi(positions[6].c_str()), 0) << positions[6];
  EXPECT_GE(std::atoi(positions[8].c_str()), 0) << positions[8];
  EXPECT_GT(std::filesystem::last_write_time(run.DataPath("Settings.rv")), settingsBefore);
}

INSTANTIATE_TEST_SUITE_P(Moments, CloseProgram,
                         testing::Values(Moment{How::kCloseBox, 0}, Moment{How::kAltF4, 0},
                                         Moment{How::kCloseBox, 300}, Moment{How::kAltF4, 300},
                                         Moment{How::kCloseBox, 900}, Moment{How::kAltF4, 900},
                                         Moment{How::kCloseBox, 1500}, Moment{How::kAltF4, 1500},
                                         Moment{How::kCloseBox, 2500}, Moment{How::kAltF4, 2500},
                                         Moment{How::kCloseBox, 4000}, Moment{How::kAltF4, 4000},
                                         Moment{How::kCloseBox, 7000}, Moment{How::kAltF4, 7000}),
                         Name);

// A close request after the menu bar was used from the keyboard: the menu
// closed again and the reader back in the page, the close box must end the
// player as it does before any menu was opened.
struct MenuPath {
  const char* name;
  const char* keys;       // sent to the window, each after the one before was handled
  bool book;              // a book open and playing
  const char* then = "";  // then xdotool's steps, to whichever window has the focus
};

void PrintTo(const MenuPath& m, std::ostream* os) { *os << m.name; }

class CloseAfterAMenu : public testing::TestWithParam<MenuPath> {};

TEST_P(CloseAfterAMenu, EndsOnTheFirstRequestWithTheReadingStateStored) {
  const MenuPath path = GetParam();
  const std::string book = BookFolder();
  PlayerRun run;
  SeededReader reader;
  if (path.book) reader.lastBook = book;
  reader.treeDocked = false;
  ASSERT_NO_FATAL_FAILURE(SeedReader(run, reader));
  const auto settingsBefore = std::filesystem::last_write_time(run.DataPath("Settings.rv"));
  std::string why;
  ASSERT_TRUE(run.Start({}, &why)) << why;
  if (path.book) {
    ASSERT_TRUE(run.Keys("alt+l"));
    ASSERT_TRUE(run.WaitForAudio(0.5)) << "the book did not play\n" << run.Diagnosis();
  }
  const std::optional<int> focus = run.Session().QueryFocus();
  ASSERT_TRUE(focus.has_value());
  ASSERT_TRUE(run.Keys(path.keys));
  if (*path.then) run.Session().Run(std::string("xdotool ") + path.then);
  // The player answers with the focus where it was. (An open menu does not
  // move the window's focus: only the end of the program shows that the
  // menu is closed.)
  ASSERT_TRUE(FocusIs(run.Session(), *focus)) << "the focus moved\n" << run.Diagnosis();
  run.AskToClose();
  const std::optional<int> status = run.Process()->WaitExit(20000);
  ASSERT_TRUE(status.has_value()) << "the player did not end within 20 s of one close request\n"
                                  << run.Diagnosis();
  EXPECT_EQ(*status, 0) << run.Stderr();
  EXPECT_GT(std::filesystem::last_write_time(run.DataPath("Settings.rv")), settingsBefore);
  if (path.book) {
    const std::vector<std::string> last = run.ReadDataFile("Letztes.rv");
    ASSERT_EQ(last.size(), 1u) << run.Stderr();
    EXPECT_EQ(last[0], book);
    EXPECT_EQ(run.ReadDataFile("AResume.rv").size(), 9u) << "no position record stored\n" << run.Stderr();
  }
}

// The keys of a path: F6 opens the heading panel (the tree is not docked)
// and F6 in it goes back to the page; a space pauses the book first.
INSTANTIATE_TEST_SUITE_P(
    Paths, CloseAfterAMenu,
    testing::Values(MenuPath{"F10EscEscWithABook", "F10 Escape Escape", true},
                    MenuPath{"F10EscWithABook", "F10 Escape", true},
                    MenuPath{"AltTEscWithABook", "alt+t Escape", true},
                    MenuPath{"PausedF10EscEscInTurnWithABook", "space F10", true,
                             "sleep 0.5 key Escape sleep 0.3 key Escape"},
                    MenuPath{"PanelThenF10EscEscWithABook", "F6", true,
                             "sleep 1 key F6 sleep 1 key F10 sleep 0.5 key Escape sleep 0.3 key Escape"},
                    MenuPath{"F10EscEscWithoutABook", "F10 Escape Escape", false},
                    MenuPath{"AltTEscWithoutABook", "alt+t Escape", false}),
    [](const testing::TestParamInfo<MenuPath>& info) { return info.param.name; });

}  // namespace
