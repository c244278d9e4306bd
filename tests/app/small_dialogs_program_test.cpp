// The small dialogs of the started player as a screen reader meets them:
// the page dialog, the search-term dialog, the busy notice and the about box,
// shown for real (no scripted answers) and read over AT-SPI, the busy notice
// from what the screen reader is told while the search keeps the player busy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/x11_windows.h"
#include "player/app/control_ids.h"
#include "support/book_spoken_book.h"
#include "support/gui_program.h"
#include "support/gui_program_runner.h"
#include "support/temp_folder.h"

namespace {

struct Accessible {
  std::string role, name;
};

// What the screen reader sees of the window with that caption: the objects
// below its frame, in tree order (empty when there is no such window).
std::vector<AccessibleNode> WindowObjects(ProgramSession& session, const std::string& caption) {
  std::vector<AccessibleNode> objects;
  bool inside = false;
  static const std::set<std::string> windows = {"frame", "dialog", "alert", "window"};
  for (const AccessibleNode& a : session.AccessibleTree()) {
    if (windows.count(a.role)) {
      if (inside) break;
      inside = a.name == caption;
      continue;
    }
    if (inside) objects.push_back(a);
  }
  return objects;
}

bool Contains(const std::vector<AccessibleNode>& objects, const Accessible& wanted) {
  for (const AccessibleNode& a : objects)
    if (a.role == wanted.role && a.name == wanted.name) return true;
  return false;
}

// The player of a reader whose last book is the paged one (German texts, as
// by default), with its real dialogs (nothing answered for them), that book
// opened with Alt+L once the player is registered over AT-SPI.
struct OpenedPlayer {
  std::unique_ptr<ProgramProcess> process;
  unsigned long window = 0;
};
void OpenLastBook(ProgramSession& session, OpenedPlayer& player) {
  const spoken_book::Written& book = spoken_book::SharedPagedBook();
  SeedReader(session.DataFolder(), {.lastBook = book.folder});
  player.process = session.Start({{"KEL_ORVANE_ANSWERS", "\x01"}});
  ASSERT_TRUE(session.WaitForMainWindow()) << player.process->Stderr();
  X11TopLevels x11(session.Display().c_str());
  player.window = x11.FindByCaption("KEL - KEL Orvane");
  ASSERT_TRUE(WaitUntil([&] { return !WindowObjects(session, "KEL - KEL Orvane").empty(); }, 30000))
      << "registered over AT-SPI";
  session.Run("xdotool windowfocus --sync " + std::to_string(player.window) + " key alt+l");
}

TEST(SmallDialogsProgram, EveryControlHasANameAndRoleAndTheBusyNoticeIsToldToTheScreenReader) {
  ProgramSession session(true);
  OpenedPlayer opened;
  ASSERT_NO_FATAL_FAILURE(OpenLastBook(session, opened));
  const auto& player = opened.process;
  const unsigned long window = opened.window;
  X11TopLevels x11(session.Display().c_str());

  // What the screen reader is told from here on.
  const std::string events = session.Folder().Path() + "events.txt";
  const std::string listening = session.Folder().Path() + "listening.txt";
  const std::string listener =
      session.Run("/usr/bin/python3 '" KEL_SOURCE_DIR "/tests/app/atspi_events.py' 240 >'" + events +
                  "' 2>'" + listening + "' & echo $!");
  struct StopListener {
    ProgramSession& session;
    std::string pid;
    ~StopListener() {
      if (std::atoi(pid.c_str()) > 0) session.Run("kill " + std::to_string(std::atoi(pid.c_str())));
    }
  } stopListener{session, listener};
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(listening).find("listening") != std::string::npos; }, 20000))
      << "the event listener";

  const std::string searchPrompt = "Bitte geben Sie hier einen Suchbegriff ein...";
  const std::string pagePrompt =
      "Bitte geben Sie eine Seitenzahl ein und drücken Sie Enter oder ESC zum Abbrechen.";
  struct DialogCase {
    const char* what;
    int command;
    std::string caption;
    std::vector<Accessible> controls;  // every object of the window that is not a mere container
    Accessible focused;                // what has the focus when it opens
    std::string typed;                 // into it before the key that closes it
    std::string key;
  } cases[] = {
      {"the page dialog",
       kCmdGoToPage,
       "Gehe zu Seite...",
       {{"label", pagePrompt}, {"text", pagePrompt}, {"push button", "OK"}, {"push button", "Abbrechen"}},
       {"text", pagePrompt},
       "",
       "Escape"},
      {"the about box",
       kCmdAbout,
       "Kel Orvane v 1.0",
       {{"label", "Kel Orvane v 1.0"}, {"push button", "OK"}},
       {"push button", "OK"},
       "",
       "Return"},
      // Closed by a search through the book, which shows the busy notice.
      {"the search-term dialog",
       kCmdSearchBook,
       "Suche...",
       {{"panel", searchPrompt},
        {"label", searchPrompt},
        {"text", searchPrompt},
        {"push button", "OK"},
        {"push button", "Abbrechen"}},
       {"text", searchPrompt},
       "Page",
       "Return"},
  };
  // A container without a name, and the about box's picture, say nothing.
  static const std::set<std::string> silent = {"filler", "panel", "icon"};
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<AccessibleNode> objects;
    // The book's menus come once it is open: until then the command is refused.
    ASSERT_TRUE(WaitUntil(
        [&] {
          session.AskPlayer("Command", std::to_string(c.command));
          return WaitUntil(
              [&] {
                objects = WindowObjects(session, c.caption);
                return objects.size() >= c.controls.size();
              },
              3000);
        },
        30000))
        << "the dialog over AT-SPI";
    for (const Accessible& control : c.controls)
      EXPECT_TRUE(Contains(objects, control)) << control.role << " \"" << control.name << "\"";
    for (const AccessibleNode& a : objects) {
      EXPECT_FALSE(a.role.empty() || a.role == "unknown") << a.name;
      if (!silent.count(a.role)) {
        EXPECT_FALSE(a.name.empty()) << "a " << a.role << " without a name";
      }
    }
    EXPECT_TRUE(WaitUntil([&] {
      return ReadFile(events).find("object:state-changed:focused\t" + c.focused.role + "\t" + c.focused.name +
                                   "\n") != std::string::npos;
    })) << "the focus told: "
        << ReadFile(events);
    if (!c.typed.empty()) session.Run("xdotool type --delay 100 '" + c.typed + "'");
    session.Run("xdotool key " + c.key);
    EXPECT_TRUE(WaitUntil([&] { return WindowObjects(session, c.caption).empty(); }, 20000)) << "closed";
  }

  // The busy notice stood while the search ran: the screen reader was told
  // its window and its text, although the player answered nothing then.
  const std::string notice = "Suche läuft. Bitte warten...";
  EXPECT_TRUE(WaitUntil([&] {
    const std::string told = ReadFile(events);
    return told.find("window:activate\tframe\t" + notice + "\n") != std::string::npos &&
           told.find("object:state-changed:focused\ttext\t" + notice + "\n") != std::string::npos;
  })) << ReadFile(events);
  // The search's result comes in a message box.
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(events).find("window:create\talert\t") != std::string::npos; }))
      << "the result's message";
  session.Run("xdotool key Return");
  x11.RequestClose(window);
  EXPECT_EQ(player->WaitExit(20000), 0) << player->Stderr();
}

TEST(SmallDialogsProgram, ASearchTermOfBlanksLeavesOkGreyed) {
  ProgramSession session(true);
  OpenedPlayer opened;
  ASSERT_NO_FATAL_FAILURE(OpenLastBook(session, opened));
  const auto& player = opened.process;
  const unsigned long window = opened.window;
  X11TopLevels x11(session.Display().c_str());
  // The heading search's term dialog, once the book's menus are there.
  ASSERT_TRUE(WaitUntil(
      [&] {
        session.AskPlayer("Command", std::to_string(kCmdSearchHeadings));
        return WaitUntil([&] { return !WindowObjects(session, "Suche...").empty(); }, 3000);
      },
      30000))
      << "the search-term dialog over AT-SPI";
  // OK as the screen reader finds it: "enabled" among its states or not.
  const auto okEnabled = [&] {
    const std::string states =
        session.Run("/usr/bin/python3 '" KEL_SOURCE_DIR "/tests/app/atspi_named.py' OK 2>/dev/null");
    return states.find("push button\t") != std::string::npos && states.find("enabled") != std::string::npos;
  };
  // Typed one key after the other; each state waited for as the reader hears it.
  struct Step {
    const char* key;
    bool enabled;  // after the key
  } steps[] = {{"space", false}, {"space", false}, {"a", false}, {"b", true}, {"BackSpace", false}};
  std::string typed;
  for (const Step& step : steps) {
    typed += std::string(" ") + step.key;
    session.Run(std::string("xdotool key ") + step.key);
    EXPECT_TRUE(WaitUntil([&] { return okEnabled() == step.enabled; }, 10000))
        << "after" << typed << " OK should be " << (step.enabled ? "enabled" : "greyed");
  }
  session.Run("xdotool key Escape");
  EXPECT_TRUE(WaitUntil([&] { return WindowObjects(session, "Suche...").empty(); }, 20000)) << "closed";
  x11.RequestClose(window);
  EXPECT_EQ(player->WaitExit(20000), 0) << player->Stderr();
}

}  // namespace
