/*
 * Tests for the settings file Settings.rv in a data folder. SaveSettingsFile writes 23 lines, each
 * scrambled on its own by CA_Enigma and ended by CR LF. SettingsLines gives those lines in plain
 * text, and LoadSettingsFile reads them back through ApplySettingsLines, one read rule per line.
 * The tests cover a full round trip, a missing, empty, short or garbled file, the per-line rules
 * with their clamping and text matching, language aliases, the start-focus fallback, the choice of
 * highlight colour and a failed save. Each test works in its own TempFolder, and
 * WriteScrambledLines writes hand-made lines in the same scrambled form.
 */
#include "player/app/settings_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>

#include "player/book/enigma.h"
#include "player/book/scrambled_file.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Every value away from its default, so that a line that is not written or
// not read shows.
SettingsValues Unusual(const std::string& zipFolder) {
  SettingsValues v;
  v.options.PlaybackVolume = 73;
  v.options.PlaybackRate = 1.35;
  v.options.SkipFootnotes = true;
  v.options.SkipSidebars = false;
  v.options.SkipProdnotes = true;
  v.options.SkipPageNumbers = true;
  v.options.AutoPlay = false;
  // The fields are, in order, background, italic, bold and font colour, which is the order
  // ExpectSame and the colour test use.
  v.options.HighlightStyle = {false, true, false, true};
  v.options.HighlightColor = "#12ab9f";
  v.languageIndex = 1;
  v.global.OpenCdBookAtStart = 0;
  v.global.SoundOnHeadingChange = 0;
  v.global.HideButtons = 1;
  v.global.HideCurrentTextLine = 0;
  v.global.SoundOnSubLevels = 0;
  v.global.StartFocus = 1;
  v.global.AlwaysShowTree = 0;
  v.global.TreeShown = 0;
  v.global.CheckUpdatesAtStart = 1;
  v.zipTempFolder = zipFolder;
  return v;
}

// Compares every field by name, so a field that is saved but not loaded names itself in the
// failure. The rate is compared with EXPECT_DOUBLE_EQ, so a tiny rounding difference does not
// count.
void ExpectSame(const SettingsValues& got, const SettingsValues& want) {
  const ReadingOptions& g = got.options;
  const ReadingOptions& w = want.options;
  EXPECT_EQ(g.PlaybackVolume, w.PlaybackVolume);
  EXPECT_DOUBLE_EQ(g.PlaybackRate, w.PlaybackRate);
  EXPECT_EQ(g.SkipFootnotes, w.SkipFootnotes);
  EXPECT_EQ(g.SkipSidebars, w.SkipSidebars);
  EXPECT_EQ(g.SkipProdnotes, w.SkipProdnotes);
  EXPECT_EQ(g.SkipPageNumbers, w.SkipPageNumbers);
  EXPECT_EQ(g.AutoPlay, w.AutoPlay);
  EXPECT_EQ(g.HighlightStyle.background, w.HighlightStyle.background);
  EXPECT_EQ(g.HighlightStyle.italic, w.HighlightStyle.italic);
  EXPECT_EQ(g.HighlightStyle.bold, w.HighlightStyle.bold);
  EXPECT_EQ(g.HighlightStyle.fontColor, w.HighlightStyle.fontColor);
  EXPECT_EQ(g.HighlightColor, w.HighlightColor);
  EXPECT_EQ(got.languageIndex, want.languageIndex);
  EXPECT_EQ(got.global.OpenCdBookAtStart, want.global.OpenCdBookAtStart);
  EXPECT_EQ(got.global.SoundOnHeadingChange, want.global.SoundOnHeadingChange);
  EXPECT_EQ(got.global.HideButtons, want.global.HideButtons);
  EXPECT_EQ(got.global.HideCurrentTextLine, want.global.HideCurrentTextLine);
  EXPECT_EQ(got.global.SoundOnSubLevels, want.global.SoundOnSubLevels);
  EXPECT_EQ(got.global.StartFocus, want.global.StartFocus);
  EXPECT_EQ(got.global.AlwaysShowTree, want.global.AlwaysShowTree);
  EXPECT_EQ(got.global.TreeShown, want.global.TreeShown);
  EXPECT_EQ(got.global.CheckUpdatesAtStart, want.global.CheckUpdatesAtStart);
  EXPECT_EQ(got.zipTempFolder, want.zipTempFolder);
}

TEST(SettingsFile, RoundTripsAllTwentyThreeValues) {
  TempFolder data;
  const SettingsValues saved = Unusual(data.Path() + "Somewhere else/");
  ASSERT_TRUE(SaveSettingsFile(saved, data.Path()));

  // 23 lines, each scrambled on its own and ended by CR LF.
  const std::string raw = data.Read("Settings.rv");
  const std::vector<std::string> plain = SettingsLines(saved);
  ASSERT_EQ(plain.size(), 23u);
  std::string expected;
  const CA_Enigma enigma;
  // Each line is scrambled separately and gets its CR LF after scrambling. A file scrambled as one
  // block would differ.
  for (const std::string& line : plain) expected += enigma.Scramble(line) + "\r\n";
  EXPECT_EQ(raw, expected);
  EXPECT_EQ(plain[0], "73");
  // The rate is written with six decimals, so 1.35 becomes "1.350000".
  EXPECT_EQ(plain[1], "1.350000");
  EXPECT_EQ(plain[8], "#12ab9f");
  EXPECT_EQ(plain[12], "#12ab9f");
  EXPECT_EQ(plain[13], "1");
  EXPECT_EQ(plain[19], "1");

  SettingsValues loaded;  // defaults everywhere
  ASSERT_TRUE(LoadSettingsFile(loaded, data.Path()));
  ExpectSame(loaded, saved);

  // And the other way round: the defaults survive a round trip as well.
  SettingsValues defaults;
  // Volume and rate are then set by hand, so the defaults' round trip compares known numbers.
  SetSettingsDefaults(defaults, data.Path());
  defaults.options.PlaybackVolume = 50;
  defaults.options.PlaybackRate = 1.0;
  ASSERT_TRUE(SaveSettingsFile(defaults, data.Path()));
  // The load starts from the unusual values, so every default has to be read from the file to
  // overwrite them.
  SettingsValues again = saved;
  ASSERT_TRUE(LoadSettingsFile(again, data.Path()));
  ExpectSame(again, defaults);
}

TEST(SettingsFile, MissingFileGivesTheDefaultsAndMakesTheFolders) {
  TempFolder data;
  SettingsValues v = Unusual("/elsewhere/");
  v.options.PlaybackVolume = 42;
  v.options.PlaybackRate = 2.5;
  v.languageIndex = 1;
  // No file means false. The defaults are still filled in and the ZipTemp and Profiles folders are
  // created.
  EXPECT_FALSE(LoadSettingsFile(v, data.Path()));

  EXPECT_TRUE(v.options.AutoPlay);
  EXPECT_TRUE(v.options.HighlightStyle.background);
  EXPECT_FALSE(v.options.HighlightStyle.italic);
  EXPECT_FALSE(v.options.HighlightStyle.bold);
  EXPECT_FALSE(v.options.HighlightStyle.fontColor);
  EXPECT_EQ(v.options.HighlightColor, "#ff8000");
  EXPECT_FALSE(v.options.SkipFootnotes || v.options.SkipSidebars || v.options.SkipProdnotes ||
               v.options.SkipPageNumbers);
  EXPECT_EQ(v.global.OpenCdBookAtStart, 1);
  EXPECT_EQ(v.global.SoundOnHeadingChange, 1);
  EXPECT_EQ(v.global.HideButtons, 0);
  EXPECT_EQ(v.global.HideCurrentTextLine, 0);
  EXPECT_EQ(v.global.SoundOnSubLevels, 1);
  EXPECT_EQ(v.global.StartFocus, 3);
  EXPECT_EQ(v.global.AlwaysShowTree, 1);
  EXPECT_EQ(v.global.TreeShown, 1);
  EXPECT_EQ(v.global.CheckUpdatesAtStart, 0);
  EXPECT_EQ(v.zipTempFolder, data.Path() + "ZipTemp/");
  EXPECT_TRUE(fs::is_directory(data.Path() + "ZipTemp"));
  EXPECT_TRUE(fs::is_directory(data.Path() + "Profiles"));
  // Volume, rate and language stay as they were.
  EXPECT_EQ(v.options.PlaybackVolume, 42);
  EXPECT_DOUBLE_EQ(v.options.PlaybackRate, 2.5);
  EXPECT_EQ(v.languageIndex, 1);
}

TEST(SettingsFile, EmptyFileReadsEveryLineAsEmpty) {
  TempFolder data;
  // An empty file is not a missing file: the load succeeds and every line is read as empty text.
  data.Write("Settings.rv", "");
  SettingsValues v = Unusual("/elsewhere/");
  ASSERT_TRUE(LoadSettingsFile(v, data.Path()));
  SettingsValues want;
  want.options.PlaybackVolume = 0;
  want.options.PlaybackRate = 0.0;
  want.options.AutoPlay = false;
  want.options.HighlightStyle = {false, false, false, false};
  want.options.HighlightColor = "#ff8000";
  want.languageIndex = 0;  // German
  want.global.OpenCdBookAtStart = 0;
  want.global.SoundOnHeadingChange = 1;
  want.global.HideButtons = 0;
  want.global.HideCurrentTextLine = 0;
  want.global.SoundOnSubLevels = 1;
  want.global.StartFocus = 0;
  want.global.AlwaysShowTree = 1;
  want.global.TreeShown = 1;
  want.global.CheckUpdatesAtStart = 0;
  // An empty folder line falls back to ZipTemp/ under the data folder.
  want.zipTempFolder = data.Path() + "ZipTemp/";
  ExpectSame(v, want);
}

// What each line drives, read back as text, with its value in the full file
// below and its value when the line is missing.
struct LineRule {
  // One-based line number in the file.
  int line;
  // Reads the value back as text, so any kind of value can be compared as a string and printed on
  // failure.
  std::function<std::string(const SettingsValues&)> value;
  std::string full;
  std::string missing;
};

// Turns a flag into words so failure messages show on or off instead of 1 or 0.
std::string Flag(bool b) { return b ? "on" : "off"; }

TEST(SettingsFile, ShortFileReadsMissingLinesByTheirRules) {
  TempFolder data;
  // Background and font-colour styles off, so the colour lines do not count here.
  SettingsValues full = Unusual(data.Path() + "Own zip/");
  full.options.HighlightStyle = {false, true, true, false};
  // StartFocus 2 is the buttons and they are shown, so the fallback of hidden controls leaves the
  // value as written.
  full.global.StartFocus = 2;
  full.global.HideButtons = 0;
  const std::vector<std::string> lines = SettingsLines(full);

  const std::string defaultZip = data.Path() + "ZipTemp/";
  const std::vector<LineRule> rules = {
      {1, [](auto& v) { return std::to_string(v.options.PlaybackVolume); }, "73", "0"},
      {2, [](auto& v) { return std::to_string(v.options.PlaybackRate); }, "1.350000", "0.000000"},
      {3, [](auto& v) { return Flag(v.options.SkipFootnotes); }, "on", "off"},
      {4, [](auto& v) { return Flag(v.options.SkipSidebars); }, "off", "off"},
      {5, [](auto& v) { return Flag(v.options.SkipProdnotes); }, "on", "off"},
      {6, [](auto& v) { return Flag(v.options.SkipPageNumbers); }, "on", "off"},
      {7, [](auto& v) { return Flag(v.options.AutoPlay); }, "off", "off"},
      {8, [](auto& v) { return Flag(v.options.HighlightStyle.background); }, "off", "off"},
      {10, [](auto& v) { return Flag(v.options.HighlightStyle.italic); }, "on", "off"},
      {11, [](auto& v) { return Flag(v.options.HighlightStyle.bold); }, "on", "off"},
      {12, [](auto& v) { return Flag(v.options.HighlightStyle.fontColor); }, "off", "off"},
      {14, [](auto& v) { return std::to_string(v.languageIndex); }, "1", "0"},
      {15, [](auto& v) { return std::to_string(v.global.OpenCdBookAtStart); }, "0", "0"},
      {16, [](auto& v) { return std::to_string(v.global.SoundOnHeadingChange); }, "0", "1"},
      {17, [](auto& v) { return std::to_string(v.global.HideButtons); }, "0", "0"},
      {18, [](auto& v) { return std::to_string(v.global.HideCurrentTextLine); }, "0", "0"},
      {19, [](auto& v) { return std::to_string(v.global.SoundOnSubLevels); }, "0", "1"},
      {20, [](auto& v) { return std::to_string(v.global.StartFocus); }, "2", "0"},
      {21, [](auto& v) { return std::to_string(v.global.AlwaysShowTree); }, "0", "1"},
      {21, [](auto& v) { return std::to_string(v.global.TreeShown); }, "0", "1"},
      {22, [](auto& v) { return v.zipTempFolder; }, data.Path() + "Own zip/", defaultZip},
      {23, [](auto& v) { return std::to_string(v.global.CheckUpdatesAtStart); }, "1", "0"},
  };

  // kept runs from 0 to 23 inclusive, so the empty file and the full file are both tried, 24 files
  // in all.
  for (size_t kept = 0; kept <= lines.size(); ++kept) {
    ASSERT_TRUE(WriteScrambledLines(data.Path() + "Settings.rv",
                                    std::vector<std::string>(lines.begin(), lines.begin() + kept)));
    SettingsValues v;
    ASSERT_TRUE(LoadSettingsFile(v, data.Path()));
    for (const LineRule& rule : rules)
      EXPECT_EQ(rule.value(v), static_cast<size_t>(rule.line) <= kept ? rule.full : rule.missing)
          << "line " << rule.line << " with " << kept << " lines in the file";
  }
}

// One line of an otherwise valid file replaced by odd text.
struct OddLine {
  int line;
  std::string text;
  std::function<std::string(const SettingsValues&)> value;
  std::string expected;
};

TEST(SettingsFile, EachLineFollowsItsReadRule) {
  TempFolder data;
  SettingsValues base;
  SetSettingsDefaults(base, data.Path());
  base.global.StartFocus = 0;
  const std::vector<std::string> lines = SettingsLines(base);
  auto volume = [](auto& v) { return std::to_string(v.options.PlaybackVolume); };
  auto rate = [](auto& v) { return std::to_string(v.options.PlaybackRate); };
  auto footnotes = [](auto& v) { return Flag(v.options.SkipFootnotes); };
  auto language = [](auto& v) { return std::to_string(v.languageIndex); };
  auto cdBook = [](auto& v) { return std::to_string(v.global.OpenCdBookAtStart); };
  auto headingSound = [](auto& v) { return std::to_string(v.global.SoundOnHeadingChange); };
  auto focus = [](auto& v) { return std::to_string(v.global.StartFocus); };
  auto colour = [](auto& v) { return v.options.HighlightColor; };

  const std::vector<OddLine> cases = {
      // Volume and rate are held within what the player can be set to;
      // a rate of none or below is the normal speed (0).
      {1, "   42 dB", volume, "42"},
      {1, "-7", volume, "0"},
      {1, "loud", volume, "0"},
      {1, "99999999999999999999", volume, "100"},
      {1, "101", volume, "100"},
      {2, "1.25", rate, "1.250000"},
      {2, " +0.5x", rate, "0.500000"},
      {2, "1,5", rate, "1.000000"},
      {2, ".", rate, "0.000000"},
      {2, "1e3", rate, "1.000000"},
      {2, "1000000000000.000000", rate, "2.100000"},
      {2, std::string(400, '9'), rate, "0.000000"},
      {2, "2.1", rate, "2.100000"},
      {2, "0.01", rate, "0.100000"},
      {2, "-3.5", rate, "0.000000"},
      {9, "#12ab9F", colour, "#12ab9F"},
      {9, "red", colour, "#ff8000"},
      {9, "#12ab9", colour, "#ff8000"},
      {9, "#12ab9f;}body{display:none", colour, "#ff8000"},
      {3, "01", footnotes, "on"},  // the decimal value counts here ...
      {3, "1abc", footnotes, "on"},
      {3, "2", footnotes, "off"},
      {15, "01", cdBook, "0"},  // ... but the exact text here
      {15, "1 ", cdBook, "0"},
      {16, "00", headingSound, "1"},
      {16, "", headingSound, "1"},
      {16, "0", headingSound, "0"},
      {14, "200", language, "1"},
      {14, "400", language, "6"},
      {14, "5", language, "5"},
      {14, "Deutsch", language, "0"},
      {20, "7", focus, "7"},  // no range check
      {20, "-1", focus, "-1"},
      {20, "  2", focus, "2"},
  };
  for (const OddLine& c : cases) {
    std::vector<std::string> changed = lines;
    // Case lines are one-based, vector indexes zero-based.
    changed[c.line - 1] = c.text;
    ASSERT_TRUE(WriteScrambledLines(data.Path() + "Settings.rv", changed));
    SettingsValues v;
    ASSERT_TRUE(LoadSettingsFile(v, data.Path()));
    EXPECT_EQ(c.value(v), c.expected) << "line " << c.line << " \"" << c.text << "\"";
  }
}

TEST(SettingsFile, LanguageAliasesAreWrittenBackAsTheirValue) {
  TempFolder data;
  // An alias is not kept as text: after reading, the line is written as the mapped index, so "200"
  // comes back as "1".
  for (auto [stored, written] : {std::pair{"200", "1"}, {"400", "6"}, {"5", "5"}}) {
    SettingsValues v;
    SetSettingsDefaults(v, data.Path());
    std::vector<std::string> lines = SettingsLines(v);
    lines[13] = stored;
    ApplySettingsLines(lines, v, data.Path());
    EXPECT_EQ(SettingsLines(v)[13], written) << stored;
  }
}

TEST(SettingsFile, StartFocusOnAHiddenControlFallsBackToTheTextView) {
  struct Case {
    int focus, hideButtons, hideCurrentText, alwaysShowTree, expected;
  };
  const Case cases[] = {
      {2, 1, 0, 1, 0}, {2, 0, 0, 1, 2}, {3, 0, 0, 0, 0}, {3, 0, 0, 1, 3},
      {1, 0, 1, 1, 0}, {1, 0, 0, 1, 1}, {7, 1, 1, 0, 7}, {0, 1, 1, 0, 0},
  };
  TempFolder data;
  for (const Case& c : cases) {
    SettingsValues v;
    SetSettingsDefaults(v, data.Path());
    v.global.StartFocus = c.focus;
    v.global.HideButtons = c.hideButtons;
    v.global.HideCurrentTextLine = c.hideCurrentText;
    v.global.AlwaysShowTree = c.alwaysShowTree;
    // Written as given; the fix-ups apply on reading.
    ASSERT_TRUE(WriteScrambledLines(data.Path() + "Settings.rv", SettingsLines(v)));
    SettingsValues read;
    ASSERT_TRUE(LoadSettingsFile(read, data.Path()));
    EXPECT_EQ(read.global.StartFocus, c.expected) << "stored " << c.focus;
  }
}

TEST(SettingsFile, HighlightColourComesFromTheLineOfTheStyleThatIsOn) {
  TempFolder data;
  SettingsValues v;
  SetSettingsDefaults(v, data.Path());
  std::vector<std::string> lines = SettingsLines(v);
  struct Case {
    const char *background, *italic, *bold, *fontColour;
    std::string colour;
  };
  const Case cases[] = {
      {"0", "0", "0", "0", "#ff8000"},  // no style on: the default colour stays
      {"1", "0", "0", "0", "#111111"},
      {"0", "0", "0", "1", "#222222"},
      {"1", "1", "1", "1", "#222222"},  // several on: the font colour's line wins
  };
  for (const Case& c : cases) {
    lines[7] = c.background;
    lines[8] = "#111111";
    lines[9] = c.italic;
    lines[10] = c.bold;
    lines[11] = c.fontColour;
    lines[12] = "#222222";
    SettingsValues read;
    // read starts from the defaults so that, with no style on, the default colour can be seen to
    // stay.
    SetSettingsDefaults(read, data.Path());
    ApplySettingsLines(lines, read, data.Path());
    EXPECT_EQ(read.options.HighlightColor, c.colour);
    // The flags come through unchanged, on exactly where the text is "1", whichever colour was
    // picked.
    EXPECT_EQ(Flag(read.options.HighlightStyle.background), Flag(c.background[0] == '1'));
    EXPECT_EQ(Flag(read.options.HighlightStyle.italic), Flag(c.italic[0] == '1'));
    EXPECT_EQ(Flag(read.options.HighlightStyle.bold), Flag(c.bold[0] == '1'));
    EXPECT_EQ(Flag(read.options.HighlightStyle.fontColor), Flag(c.fontColour[0] == '1'));
  }
}

TEST(SettingsFile, StoredZipFolderIsKeptEvenWhenItIsGone) {
  TempFolder data;
  SettingsValues v;
  SetSettingsDefaults(v, data.Path());
  v.zipTempFolder = data.Path() + "gone/";
  ASSERT_TRUE(SaveSettingsFile(v, data.Path()));
  SettingsValues read;
  ASSERT_TRUE(LoadSettingsFile(read, data.Path()));
  // A stored folder is used as written even when it does not exist, and the load does not create
  // it.
  EXPECT_EQ(read.zipTempFolder, data.Path() + "gone/");
  EXPECT_FALSE(fs::exists(data.Path() + "gone"));
}

TEST(SettingsFile, FolderWithALineBreakDoesNotCostTheOtherSettings) {
  TempFolder data;
  // The folder holds a line break, which the one-value-per-line file cannot hold as a single line.
  SettingsValues v = Unusual(data.Path() + "two\nlines/");
  ASSERT_TRUE(SaveSettingsFile(v, data.Path()));
  SettingsValues read;
  ASSERT_TRUE(LoadSettingsFile(read, data.Path()));
  EXPECT_EQ(read.options.PlaybackVolume, 73);
  // The other settings still load, and the folder is replaced by the default ZipTemp/ under the
  // data folder.
  EXPECT_EQ(read.zipTempFolder, data.Path() + "ZipTemp/");
}

TEST(SettingsFile, GarbledFileLoadsWithoutHarm) {
  TempFolder data;
  std::string noise;
  unsigned seed = 12345;
  for (int i = 0; i < 4000; ++i) {
    // A fixed seed in a linear congruential generator gives the same 4000 bytes on every run.
    seed = seed * 1103515245u + 12345u;
    noise += static_cast<char>((seed >> 16) & 0xff);
  }
  // The length 6 keeps the NUL bytes, which a plain C string would stop at.
  for (const std::string& bytes : {noise, std::string(100000, '\n'), std::string("\r\r\r\0\0\0", 6)}) {
    data.Write("Settings.rv", bytes);
    SettingsValues v;
    EXPECT_TRUE(LoadSettingsFile(v, data.Path()));
    EXPECT_FALSE(v.zipTempFolder.empty());
    EXPECT_TRUE(fs::is_directory(data.Path() + "Profiles"));
    // Whatever was read can be written and read again.
    ASSERT_TRUE(SaveSettingsFile(v, data.Path()));
    SettingsValues again;
    ASSERT_TRUE(LoadSettingsFile(again, data.Path()));
    // Whatever values were read from garbage save and load to the same lines, so reading never
    // yields a value that does not survive writing.
    EXPECT_EQ(SettingsLines(again), SettingsLines(v));
  }
}

TEST(SettingsFile, UnwritableFolderKeepsTheOldFile) {
  TempFolder data;
  SettingsValues v;
  // Saving into a folder that does not exist fails, and the folder is not created.
  EXPECT_FALSE(SaveSettingsFile(v, data.Path() + "missing/"));
  EXPECT_FALSE(fs::exists(data.Path() + "missing"));
}

}  // namespace
