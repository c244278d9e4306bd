#pragma once
// "Settings.rv" in the data folder: the reading options, the language and the
// global settings, 23 lines, each scrambled on its own. The values are read
// once at start and written once at exit; each line has its own read rule,
// so that a short or damaged file still gives sensible values.
//
// Toolkit-free: the main window applies the results to its menu, its texts
// and the media player (main_window_settings.cpp).
#include <string>
#include <vector>

#include "player/app/global_settings.h"
#include "player/app/reading_options.h"

inline constexpr int kSettingsLineCount = 23;
inline constexpr char kSettingsFileName[] = "Settings.rv";

// The number formed by the leading decimal digits after optional leading
// blanks and an optional sign; 0 when there are none (saturates at the int range).
int DecimalValue(const std::string& text);
// The same with an optional fractional part ("1.5", "-.25"), read with a
// point whatever the locale.
double DecimalFraction(const std::string& text);

// Everything the settings file holds, as the main window keeps it.
struct SettingsValues {
  ReadingOptions options;
  int languageIndex = 0;  // 0 German, 1 English, 6 keep the texts
  GlobalSettingsValues global;
  std::string zipTempFolder;  // ending in "/"
};

// The values before the file is read: the defaults of every option and
// global setting; volume, rate and language are left as they are. Makes the
// default temporary zip folder and "Profiles/" in the data folder (one level
// each) when missing; failures pass silently.
void SetSettingsDefaults(SettingsValues& values, const std::string& dataFolder);

// Applies the file's lines (as many as there are; the missing ones read as
// empty) to values by each line's read rule. An empty line 22 gives the
// default temporary folder again, made when missing.
void ApplySettingsLines(const std::vector<std::string>& lines, SettingsValues& values,
                        const std::string& dataFolder);

// Sets the defaults, then reads and applies dataFolder + "Settings.rv".
// Returns false when there is no readable file: the defaults stand, and
// volume, rate and language are as they were.
bool LoadSettingsFile(SettingsValues& values, const std::string& dataFolder);

// The 23 lines, unscrambled, in file order.
std::vector<std::string> SettingsLines(const SettingsValues& values);

// Replaces dataFolder + "Settings.rv" with the values. The file is replaced
// as a whole or not at all: on failure (false) the old file stays, and
// *error (if given) is the errno of the failure.
bool SaveSettingsFile(const SettingsValues& values, const std::string& dataFolder, int* error = nullptr);
