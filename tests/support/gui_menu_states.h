#pragma once
// The menu of the running player as a screen reader finds it over AT-SPI
// (the ProgramSession needs its accessibility bus): which items can be
// chosen and which are greyed.
#include <map>
#include <string>
#include <vector>

class ProgramSession;

// The items of the menu named menu (as shown, "Suche", "Lesezeichen"): item
// name -> whether it can be chosen.
std::map<std::string, bool> MenuItemStates(ProgramSession& session, const std::string& menu);

// The states of the named items of a menu, in the order of names: "1"
// enabled, "0" greyed, "?" not found; waited for (10 s) until they are
// expected, so that a change still on its way is seen.
std::string MenuStates(ProgramSession& session, const std::string& menu,
                       const std::vector<std::string>& names, const std::string& expected);
