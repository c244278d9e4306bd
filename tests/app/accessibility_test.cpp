// What a screen reader finds in the running player over AT-SPI, and what the
// keyboard reaches: the buttons' names, the menus, every button and field.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <sstream>
#include <thread>

#include "platform/x11_windows.h"
#include "support/gui_program.h"

namespace {

const char* const kCaption = "KEL - KEL Orvane";

struct Accessible {
  std::string role, name, description;
};

std::vector<Accessible> Dump(ProgramSession& session) {
  std::vector<Accessible> nodes;
  std::istringstream in(
      session.Run("/usr/bin/python3 '" KEL_SOURCE_DIR "/tests/app/atspi_dump.py' 2>/dev/null"));
  for (std::string line; std::getline(in, line);) {
    Accessible a;
    std::istringstream fields(line);
    std::getline(fields, a.role, '\t');
    std::getline(fields, a.name, '\t');
    std::getline(fields, a.description, '\t');
    nodes.push_back(a);
  }
  return nodes;
}

std::string OpenMenu(ProgramSession& session) {
  std::string name =
      session.Run("/usr/bin/python3 '" KEL_SOURCE_DIR "/tests/app/atspi_menu_state.py' 2>/dev/null");
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

class AccessiblePlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    m_player = m_session.Start();
    ASSERT_TRUE(m_session.WaitForMainWindow()) << m_player->Stderr();
    // The player registers with the accessibility bus shortly after it shows.
    for (int i = 0; i < 100 && Dump(m_session).size() < 10; ++i)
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
  std::vector<Accessible> buttons;
  for (const auto& a : Dump(m_session))
    if (a.role == "push button") buttons.push_back(a);
  ASSERT_EQ(buttons.size(), 19u);
  for (const auto& b : buttons) {
    EXPECT_FALSE(b.name.empty());
    // The name a screen reader speaks is the tooltip's text.
    EXPECT_EQ(b.name, b.description);
  }
}

TEST_F(AccessiblePlayer, EveryMenuIsReachedFromTheKeyboard) {
  std::vector<std::string> menus;
  bool inBar = false;
  for (const auto& a : Dump(m_session)) {
    if (a.role == "menu bar") inBar = true;
    // The bar's own menus are the ones right below it; submenus follow their items.
    if (inBar && a.role == "menu" && !a.name.empty()) menus.push_back(a.name);
  }
  X11TopLevels x11(m_session.Display().c_str());
  const auto window = x11.FindByCaption(kCaption);
  m_session.Run("xdotool windowfocus --sync " + std::to_string(window) + " key F10 sleep 0.3");
  std::vector<std::string> reached = {OpenMenu(m_session)};
  for (int i = 0; i < 8; ++i) {
    m_session.Run("xdotool key Right sleep 0.2");
    reached.push_back(OpenMenu(m_session));
  }
  m_session.Run("xdotool key Escape sleep 0.1 key Escape");
  // Eight menus in a row, then round to the first again.
  ASSERT_EQ(reached.size(), 9u);
  EXPECT_EQ(reached[8], reached[0]);
  reached.pop_back();
  EXPECT_EQ(std::set<std::string>(reached.begin(), reached.end()).size(), 8u);
  for (const auto& name : reached)
    EXPECT_NE(std::find(menus.begin(), menus.end(), name), menus.end()) << name;
  EXPECT_EQ(reached[0], "DAISY");
  EXPECT_EQ(reached[6], "Einstellungen");
}
