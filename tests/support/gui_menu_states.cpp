/*
 * Runs an AT-SPI helper script through the session's shell. Its tab-separated lines of owner, item
 * name and enabled flag become item states for one menu. MenuStates polls those states until they
 * match the wanted pattern.
 */
#include "support/gui_menu_states.h"

#include <sstream>

#include "support/gui_program.h"

std::map<std::string, bool> MenuItemStates(ProgramSession& session, const std::string& menu) {
  std::map<std::string, bool> items;
  std::istringstream in(session.Run("/usr/bin/python3 '" KEL_SOURCE_DIR "/tests/app/atspi_menu_items.py' '" +
                                    menu + "' 2>/dev/null"));
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string owner, name, enabled;
    std::getline(fields, owner, '\t');
    std::getline(fields, name, '\t');
    std::getline(fields, enabled, '\t');
    // Only "1" counts as enabled; an item listed twice keeps its last state.
    if (owner == menu) items[name.substr(0, name.find('\t'))] = enabled == "1";
  }
  return items;
}

std::string MenuStates(ProgramSession& session, const std::string& menu,
                       const std::vector<std::string>& names, const std::string& expected) {
  std::string states;
  WaitUntil(
      [&] {
        const std::map<std::string, bool> items = MenuItemStates(session, menu);
        states.clear();
        for (const std::string& name : names) {
          const auto at = items.find(name);
          // For three names where the first is enabled, the second greyed and the third absent,
          // states becomes "10?".
          states += at == items.end() ? '?' : at->second ? '1' : '0';
        }
        return states == expected;
      },
      10000);
  // The last states are returned even when the wait timed out, so the caller can compare them with
  // expected.
  return states;
}
