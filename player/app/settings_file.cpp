/*
 * Turns the player's settings into the 23 text lines of the scrambled settings file and back.
 * Loading first sets every default, then applies each line of the file by its own rule, so a
 * missing, short or malformed line still leaves a usable value. On the way, the default zip folder
 * and the profiles folder are made when missing. Saving builds the lines in Line order from the
 * same values and hands them to WriteScrambledLines. DecimalValue and DecimalFraction parse
 * numbers by hand, without the locale.
 */
#include "player/app/settings_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "player/app/transport_steps.h"
#include "player/book/scrambled_file.h"

namespace {

// The file's lines, 1 to 23.
enum Line {
  // Each value is the 1-based number of its line in the file, and SettingsLines must list its
  // entries in the same order.
  kVolume = 1,
  kRate,
  kSkipFootnotes,
  kSkipSidebars,
  kSkipProdnotes,
  kSkipPageNumbers,
  kAutoPlay,
  kStyleBackground,
  kBackgroundColor,
  kStyleItalic,
  kStyleBold,
  kStyleFontColor,
  kFontColor,
  kLanguage,
  kOpenCdBook,
  kSoundOnHeading,
  kHideButtons,
  kHideCurrentText,
  kSoundOnSubLevels,
  kStartFocus,
  kAlwaysShowTree,
  kZipTempFolder,
  kCheckUpdates,
};

// Blanks are the space and the characters from tab through carriage return, the set isspace uses
// in the C locale.
size_t SkipBlanks(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  return i;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// On when the line is exactly "1" (off by default) ...
int ExactlyOne(const std::string& line) { return line == "1" ? 1 : 0; }
// ... and off only when it is exactly "0" (on by default).
int UnlessZero(const std::string& line) { return line == "0" ? 0 : 1; }
// Options and styles: on when the line's value is 1.
bool ValueIsOne(const std::string& line) { return DecimalValue(line) == 1; }

const char* YesNo(int value) { return value ? "1" : "0"; }
const char* YesNo(bool value) { return value ? "1" : "0"; }

// A folder whose name holds a line break cannot be kept in a line file;
// it is stored empty (the default folder) rather than losing every setting.
std::string StorableFolder(const std::string& folder) {
  return folder.find_first_of("\r\n") == std::string::npos ? folder : std::string();
}

constexpr char kDefaultColor[] = "#ff8000";

// "#" and six hexadecimal digits, as the colour commands write it; anything
// else would leave the mark without a colour, so the default colour stands.
std::string StoredColor(const std::string& text) {
  // For example "#1a2B3c" passes as it is, while "1a2b3c" or "#1a2b3" gives the default.
  const bool ok = text.size() == 7 && text[0] == '#' && std::all_of(text.begin() + 1, text.end(), [](char c) {
                    return std::isxdigit(static_cast<unsigned char>(c));
                  });
  return ok ? text : kDefaultColor;
}

std::string DefaultZipTempFolder(const std::string& dataFolder) { return dataFolder + "ZipTemp/"; }

void MakeFolder(const std::string& path) {
  std::error_code ignored;
  // Makes only the last level; any error, including an existing folder, is ignored.
  std::filesystem::create_directory(path, ignored);
}

// "%f": six decimals, with a point whatever the locale.
std::string SixDecimals(double value) {
  // For example 1.4 gives "1.400000". NaN and infinities are written as "0.000000", which
  // StoredRate reads back as 0.
  if (!std::isfinite(value)) value = 0.0;
  // The largest finite double has 309 integer digits, so 400 characters hold any value with its
  // sign, point and six decimals.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  return std::string(buffer, result.ptr);
}

}  // namespace

int DecimalValue(const std::string& text) {
  size_t i = SkipBlanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    value = value * 10 + (text[i] - '0');
    // The running value stops at INT_MAX + 1, so it cannot overflow and "-2147483648" still gives
    // INT_MIN; a positive value that large is cut to INT_MAX below. So "99999999999" gives INT_MAX
    // and " -7x" gives -7.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<int>(value);
}

double DecimalFraction(const std::string& text) {
  size_t i = SkipBlanks(text);
  const size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // digits counts both sides of the point, so "." or "-" alone reads as 0.
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0.0;
  // from_chars takes no leading "+" and is locale-free.
  size_t from = start;
  if (text[from] == '+') ++from;
  double value = 0.0;
  const auto result = std::from_chars(text.data() + from, text.data() + i, value, std::chars_format::fixed);
  // A value outside the double range is an error from from_chars and reads as 0.
  if (result.ec != std::errc()) return 0.0;
  return value;
}

void SetSettingsDefaults(SettingsValues& values, const std::string& dataFolder) {
  ReadingOptions& o = values.options;
  o.AutoPlay = true;
  // Value-initialising gives the declared defaults. TreeShown then follows AlwaysShowTree, and
  // ApplyFocusFixUps runs on the result, as it does after a file is read.
  values.global = GlobalSettingsValues{};
  values.global.TreeShown = values.global.AlwaysShowTree;
  ApplyFocusFixUps(values.global);

  values.zipTempFolder = DefaultZipTempFolder(dataFolder);
  MakeFolder(values.zipTempFolder);
  // The saved key profiles live there.
  MakeFolder(dataFolder + "Profiles/");

  o.HighlightStyle = HighlightStyleFlags{true, false, false, false};  // background only
  o.HighlightColor = kDefaultColor;
  o.SkipFootnotes = o.SkipSidebars = o.SkipProdnotes = o.SkipPageNumbers = false;
}

void ApplySettingsLines(const std::vector<std::string>& lines, SettingsValues& values,
                        const std::string& dataFolder) {
  auto line = [&lines](int number) -> const std::string& {
    static const std::string empty;
    // Line numbers count from 1. A number past the end gives a static empty string, so the
    // returned reference stays valid and each rule sees its empty-line value.
    return static_cast<size_t>(number) <= lines.size() ? lines[number - 1] : empty;
  };

  GlobalSettingsValues& g = values.global;
  g.OpenCdBookAtStart = ExactlyOne(line(kOpenCdBook));
  g.SoundOnHeadingChange = UnlessZero(line(kSoundOnHeading));
  g.HideButtons = ExactlyOne(line(kHideButtons));
  g.HideCurrentTextLine = ExactlyOne(line(kHideCurrentText));
  g.SoundOnSubLevels = UnlessZero(line(kSoundOnSubLevels));
  g.StartFocus = DecimalValue(line(kStartFocus));
  g.AlwaysShowTree = UnlessZero(line(kAlwaysShowTree));
  g.TreeShown = g.AlwaysShowTree;
  // The fix-ups run only once the hiding flags, AlwaysShowTree, TreeShown and StartFocus are all
  // read, so they work on the file's values rather than the defaults.
  ApplyFocusFixUps(g);
  values.zipTempFolder = line(kZipTempFolder);
  // An empty zip-folder line, a missing one included, falls back to the default folder.
  if (values.zipTempFolder.empty()) {
    values.zipTempFolder = DefaultZipTempFolder(dataFolder);
    MakeFolder(values.zipTempFolder);
  }
  g.CheckUpdatesAtStart = ExactlyOne(line(kCheckUpdates));

  ReadingOptions& o = values.options;
  o.SkipFootnotes = ValueIsOne(line(kSkipFootnotes));
  o.SkipSidebars = ValueIsOne(line(kSkipSidebars));
  o.SkipProdnotes = ValueIsOne(line(kSkipProdnotes));
  o.SkipPageNumbers = ValueIsOne(line(kSkipPageNumbers));
  o.AutoPlay = ValueIsOne(line(kAutoPlay));

  o.HighlightStyle.background = ValueIsOne(line(kStyleBackground));
  if (o.HighlightStyle.background) o.HighlightColor = StoredColor(line(kBackgroundColor));
  o.HighlightStyle.italic = ValueIsOne(line(kStyleItalic));
  o.HighlightStyle.bold = ValueIsOne(line(kStyleBold));
  o.HighlightStyle.fontColor = ValueIsOne(line(kStyleFontColor));
  if (o.HighlightStyle.fontColor) o.HighlightColor = StoredColor(line(kFontColor));

  values.languageIndex = DecimalValue(line(kLanguage));
  // Only 200 and 400 are remapped; every other index, negative ones included, stays as read.
  if (values.languageIndex == 200) values.languageIndex = 1;
  if (values.languageIndex == 400) values.languageIndex = 6;

  // Held within what the player can be set to: a rate beyond it would stall
  // or break the audio at every book opened.
  o.PlaybackVolume = std::clamp(DecimalValue(line(kVolume)), 0, 100);
  // An empty, zero, negative or unreadable rate line reads as 0, and StoredRate keeps 0; a
  // positive rate is clamped to the range kSlowestRate to kFastestRate.
  o.PlaybackRate = transport::StoredRate(DecimalFraction(line(kRate)));
}

bool LoadSettingsFile(SettingsValues& values, const std::string& dataFolder) {
  // Defaults go first so that a failed read still leaves them in place, and values the lines leave
  // alone, such as the colour with no style on, keep them.
  SetSettingsDefaults(values, dataFolder);
  std::vector<std::string> lines;
  if (ReadScrambledFile(dataFolder + kSettingsFileName, lines) != DataFileRead::kRead) return false;
  ApplySettingsLines(lines, values, dataFolder);
  return true;
}

std::vector<std::string> SettingsLines(const SettingsValues& values) {
  const ReadingOptions& o = values.options;
  const GlobalSettingsValues& g = values.global;
  // HighlightColor is written to both colour lines. The folder line is emptied when the folder
  // holds a line break, and it then reads back as the default folder.
  return {
      std::to_string(o.PlaybackVolume),
      SixDecimals(o.PlaybackRate),
      YesNo(o.SkipFootnotes),
      YesNo(o.SkipSidebars),
      YesNo(o.SkipProdnotes),
      YesNo(o.SkipPageNumbers),
      YesNo(o.AutoPlay),
      YesNo(o.HighlightStyle.background),
      o.HighlightColor,
      YesNo(o.HighlightStyle.italic),
      YesNo(o.HighlightStyle.bold),
      YesNo(o.HighlightStyle.fontColor),
      o.HighlightColor,
      std::to_string(values.languageIndex),
      YesNo(g.OpenCdBookAtStart),
      YesNo(g.SoundOnHeadingChange),
      YesNo(g.HideButtons),
      YesNo(g.HideCurrentTextLine),
      YesNo(g.SoundOnSubLevels),
      std::to_string(g.StartFocus),
      YesNo(g.AlwaysShowTree),
      StorableFolder(values.zipTempFolder),
      YesNo(g.CheckUpdatesAtStart),
  };
}

bool SaveSettingsFile(const SettingsValues& values, const std::string& dataFolder, int* error) {
  return WriteScrambledLines(dataFolder + kSettingsFileName, SettingsLines(values), error);
}
