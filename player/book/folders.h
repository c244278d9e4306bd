#pragma once
// The folders every part of the player reads. Set once at start-up by the
// application object; each ends in "/".
#include <string>

extern std::string ProgramFolder;  // the folder of the player's program file
extern std::string DataFolder;     // the per-user folder of the data files
extern std::string KeyFilePath;    // DataFolder + "Active.kbd"
extern std::string ZipTempFolder;  // set from the settings
