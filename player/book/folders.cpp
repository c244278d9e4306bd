/*
 * Storage for the folder paths declared in folders.h; each begins empty.
 */
#include "player/book/folders.h"

std::string ZipTempFolder;
std::string KeyFilePath;
std::string ProgramFolder;
std::string DataFolder;
