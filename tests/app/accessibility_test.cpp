// What a screen reader finds in the running player over AT-SPI, and what the
// keyboard reaches: the buttons' names, the menus, every button and field.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <sstream>
#include <thread>

#include "platform/x11_windows.h"
#include "support/gui_program.h"

namespace {

const char* const kCaption = "KEL - KEL Orvane";
const std::string kBookNcc = std::string(KEL_SHARED_BOOKS_DIR) + "/mountains-skip-en-win1252/ncc.html";

std::string OpenMenu(ProgramSession& session) {
  std::string name =
      session.Run("/usr/bin/python3 '" KEL_SOURCE_DIR "/tests/app/atspi_menu_state.py' 2>/dev/null");
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

class AccessiblePlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    // A file dialog gets a real book's ncc.html.
    m_session.Folder().Write("answers.txt", kBookNcc + "\n");
    m_player = m_session.Start();
    ASSERT_TRUE(m_session.WaitForMainWindow()) << m_player->Stderr();
    // The player registers with the accessibility bus shortly after it shows.
    for (int i = 0; i < 100 && m_session.AccessibleTree().size() < 10; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  void TearDown() override {
    X11TopLevels x11(m_session.Display().c_str());
    x11.RequestClose(x11.FindByCaption(kCaption));
    EXPECT_EQ(m_player->WaitExit(15000), 0);
  }
  ProgramSession m_session{true};
  std::unique_ptr<ProgramProcess> m_player;
};

}  // namespace

TEST_F(AccessiblePlayer, ButtonsAreNamedByTheirTooltipTexts) {
  std::vector<AccessibleNode> buttons;
  for (const auto& a : m_session.AccessibleTree())
    if (a.role == "push button") buttons.push_back(a);
  ASSERT_EQ(buttons.size(), 19u);
  for (const auto& b : buttons) {
    EXPECT_FALSE(b.name.empty());
    // The name a screen reader speaks is the tooltip's text.
    EXPECT_EQ(b.name, b.description);
  }
}

// The roles under which a name stands in the dump ("" when none has it).
std::set<std::string> RolesNamed(const std::vector<AccessibleNode>& nodes, const std::string& name) {
  std::set<std::string> roles;
  for (const auto& a : nodes)
    if (a.name == name) roles.insert(a.role);
  return roles;
}

TEST_F(AccessiblePlayer, TheTextViewTheTreeAndTheFieldCarryTheirCaptionsInTheCurrentLanguage) {
  struct Expected {
    std::string name, role;
  };
  auto check = [&](const std::vector<Expected>& wanted) {
    const std::vector<AccessibleNode> nodes = m_session.AccessibleTree();
    for (const Expected& e : wanted) {
      const std::set<std::string> roles = RolesNamed(nodes, e.name);
      std::string seen;
      for (const auto& role : roles) seen += " " + role;
      EXPECT_TRUE(roles.count(e.role)) << "no " << e.role << " named \"" << e.name << "\"; named so:" << seen;
    }
  };
  check({{"Ebenen", "tree table"}, {"Textansicht", "document frame"}, {"Aktuelle Textzeile", "text"}});
  // DAISY > Sprache > English: the names follow the language.
  X11TopLevels x11(m_session.Display().c_str());
  m_session.Run("xdotool windowfocus --sync " + std::to_string(x11.FindByCaption(kCaption)) +
                " key F10 sleep 0.3 key Up sleep 0.2 key Up sleep 0.2 key Right sleep 0.3 key Return");
  bool english = false;
  for (int i = 0; i < 100 && !english; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    english = !RolesNamed(m_session.AccessibleTree(), "Headings").empty();
  }
  ASSERT_TRUE(english) << "the tree was not renamed on the switch to English";
  check({{"Headings", "tree table"}, {"Text view", "document frame"}, {"Current text", "text"}});
}

// The menus met when moving along the menu bar from the keyboard: F10, then
// Right until the first one comes round again.
std::vector<std::string> WalkMenuBar(ProgramSession& session) {
  X11TopLevels x11(session.Display().c_str());
  session.Run("xdotool windowfocus --sync " + std::to_string(x11.FindByCaption(kCaption)) +
              " key F10 sleep 0.3");
  std::vector<std::string> reached = {OpenMenu(session)};
  for (int i = 0; i < 9; ++i) {
    session.Run("xdotool key Right sleep 0.2");
    const std::string name = OpenMenu(session);
    if (name == reached.front()) break;
    reached.push_back(name);
  }
  session.Run("xdotool key Escape sleep 0.1 key Escape sleep 0.1 key Escape");
  return reached;
}

TEST_F(AccessiblePlayer, EveryMenuIsReachedFromTheKeyboard) {
  // Without a book the book's menus are greyed, and the keyboard passes them by.
  EXPECT_EQ(WalkMenuBar(m_session), (std::vector<std::string>{"DAISY", "Einstellungen", "Hilfe"}));

  // With a book open every menu is there: open one from the keyboard.
  if (access(kBookNcc.c_str(), R_OK) != 0) GTEST_SKIP() << "no shared books";
  X11TopLevels x11(m_session.Display().c_str());
  // DAISY > Öffnen, answered by the book's ncc.html.
  m_session.Run("xdotool windowfocus --sync " + std::to_string(x11.FindByCaption(kCaption)) +
                " key F10 sleep 0.3 key Down sleep 0.2 key Return");
  std::vector<std::string> reached;
  for (int i = 0; i < 60 && reached.size() < 8; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    reached = WalkMenuBar(m_session);
  }
  EXPECT_EQ(reached, (std::vector<std::string>{"DAISY", "Navigation", "Audio", "Text", "Lesezeichen", "Suche",
                                               "Einstellungen", "Hilfe"}));
}

TEST_F(AccessiblePlayer, SecondStartSpeaksGermanWhileThePlayerRunsInEnglish) {
  // DAISY > Sprache > English from the keyboard (the last items of the menu).
  X11TopLevels x11(m_session.Display().c_str());
  m_session.Run("xdotool windowfocus --sync " + std::to_string(x11.FindByCaption(kCaption)) +
                " key F10 sleep 0.3 key Up sleep 0.2 key Up sleep 0.2 key Right sleep 0.3 key Return");
  auto hasItem = [&](const std::string& name) {
    for (const auto& a : m_session.AccessibleTree())
      if (a.role == "menu item" && a.name.rfind(name, 0) == 0) return true;
    return false;
  };
  bool english = false;
  for (int i = 0; i < 50 && !english; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    english = hasItem("Exit");
  }
  ASSERT_TRUE(english) << "the player did not switch to English";

  auto second = m_session.Start();
  ASSERT_EQ(second->WaitExit(15000), 0) << second->Stderr();
  const auto prompts = m_session.Prompts();
  ASSERT_EQ(prompts.size(), 2u);
  for (const auto& line : prompts) EXPECT_EQ(line, "message\tKEL Orvane\tKEL Orvane ist bereits aktiv.");
  // The running player is left in its language.
  EXPECT_TRUE(hasItem("Exit"));
}
