#pragma once
// The dialog templates of the small dialogs, loaded from ProgramFolder +
// "xrc/". GUI thread only.
#include <string>

// Loads the template file (e.g. "page_number.xrc") once per process, after
// giving the control names of control_ids.h their fixed ids. False when the
// file is missing or cannot be read.
bool LoadXrcTemplates(const std::string& file);
