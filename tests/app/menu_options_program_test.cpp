// The check and radio items of the menus chosen as a reader chooses them:
// F10, the arrow keys and Return in the open menu, each step read over
// AT-SPI as a screen reader tells it. The tick is read back, and the effect
// heard: the four kinds skipped in a book made for it and in the real book
// with them (when it is there), automatic playback off stopping at the
// heading's end, the mark styles and the languages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "player/app/control_ids.h"
#include "player/app/ui_texts.h"
#include "player/book/book_table.h"
#include "support/book_reading.h"
#include "support/book_spoken_book.h"
#include "support/gui_audio_fixtures.h"
#include "support/gui_program_runner.h"
#include "support/temp_folder.h"

namespace {

using spoken_book::Written;
constexpr int kRate = audio_fixtures::kCaptureRate;

// Heading 1 holds a phrase of each kind the reader may skip between plain
// ones; headings 0 and 2 are short, each in a file of its own.
spoken_book::Book OptionsBookText() {
  spoken_book::Book b;
  b.title = "Options book";
  b.identifier = "kel-options-0001";
  b.headings = {
      {1, {"Options book."}, "o0.mp3"},
      {1,
       {"Kinds chapter.", "Rivers begin the plain speech of this chapter.",
        "Sidebars stand beside the story about mountains.", "Lanterns carry the plain speech on after it.",
        "Producers note here that the pictures are described.", "Bridges follow the note with plain speech.",
        "Footnotes name the source of the story.", "Gardens come after the footnote, plainly.",
        "Page twelve.", "Harbours end the chapter with plain speech."},
       "o1.mp3"},
      {1, {"Closing chapter.", "Windows close the book."}, "o2.mp3"},
  };
  b.kinds = {{1, 2, "sidebar"}, {1, 4, "prodnote"}, {1, 6, "footnote"}, {1, 8, "pagenumber"}};
  return b;
}

const Written& OptionsBook() {
  static const Written book =
      spoken_book::Write(spoken_book::SharedBooks().Path() + "options/", OptionsBookText());
  return book;
}

// A menu text as shown: without its mnemonic mark.
std::string Shown(const std::string& text) {
  std::string shown;
  for (char c : text)
    if (c != '&') shown += c;
  return shown;
}

std::string Script(const std::string& name) {
  return "/usr/bin/python3 '" KEL_SOURCE_DIR "/tests/app/" + name + "'";
}

// The open menu of the bar ("" when none) and the item the keyboard is on
// ("name<TAB>role<TAB>checked").
std::string OpenMenu(ProgramSession& session) {
  std::string name = session.Run(Script("atspi_menu_state.py") + " 2>/dev/null");
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}
std::string ItemOn(ProgramSession& session) {
  std::string item = session.Run(Script("atspi_menu_selected.py") + " 2>/dev/null");
  while (!item.empty() && item.back() == '\n') item.pop_back();
  return item.substr(0, item.find('\t'));
}

// Opens the menu bar with F10, goes along it with the arrow keys to the menu
// path[0], down to each further name (Right into a submenu) and chooses the
// last with Return, as a reader does, listening at each step. False (and
// where it got stuck in *where) when a step was not reached.
bool ChooseInMenu(PlayerRun& run, const std::vector<std::string>& path, std::string* where) {
  ProgramSession& session = run.Session();
  if (!run.Keys("F10")) return false;
  const auto key = [&](const char* name) { session.Run(std::string("xdotool key ") + name); };
  const auto reach = [&](const std::string& wanted, const auto& now, const char* step) {
    for (int i = 0; i < 14; ++i) {
      if (WaitUntil([&] { return now() == wanted; }, 600, 100)) return true;
      key(step);
    }
    *where = "not reached: " + wanted + " (at \"" + now() + "\")";
    return false;
  };
  if (!WaitUntil([&] { return !OpenMenu(session).empty(); }, 10000, 100)) {
    *where = "F10 opened no menu";
    return false;
  }
  if (!reach(
          path[0], [&] { return OpenMenu(session); }, "Right")) {
    key("Escape");
    return false;
  }
  for (size_t i = 1; i < path.size(); ++i) {
    if (!reach(
            path[i], [&] { return ItemOn(session); }, "Down")) {
      key("Escape Escape Escape");
      return false;
    }
    key(i + 1 < path.size() ? "Right" : "Return");
  }
  if (WaitUntil([&] { return OpenMenu(session).empty(); }, 10000, 100)) return true;
  *where = "the menu stayed open";
  return false;
}

// Whether the menu item of that name carries its tick, as AT-SPI reads it:
// "1" ticked, "0" not, "?" no such item.
std::string Tick(ProgramSession& session, const std::string& name) {
  std::istringstream lines(session.Run(Script("atspi_named.py") + " '" + name + "' 2>/dev/null"));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("check menu item\t", 0) != 0 && line.rfind("radio menu item\t", 0) != 0) continue;
    return line.find("checked") != std::string::npos ? "1" : "0";
  }
  return "?";
}

// The ticks of the named items, waited for until they are as expected.
std::string Ticks(ProgramSession& session, const std::vector<std::string>& names,
                  const std::string& expected) {
  std::string ticks;
  WaitUntil(
      [&] {
        ticks.clear();
        for (const std::string& name : names) ticks += Tick(session, name);
        return ticks == expected;
      },
      10000, 200);
  return ticks;
}

// Where the phrase's start is heard in heard (seconds), -1 when it is not;
// compared at a quarter of the rate.
double PhraseHeardAt(const std::vector<int16_t>& heard, int heading, int phrase) {
  const spoken_book::Clip& clip = OptionsBook().clips[heading][phrase];
  const std::vector<int16_t> source =
      audio_fixtures::Quartered(spoken_book::SourceSamples(OptionsBook(), clip.audio, kRate));
  const double within = static_cast<double>(heard.size()) / kRate - 0.5;
  if (within < 0.5) return -1;
  // A long snippet: the search runs over a whole chapter of the same voice.
  const double length = std::min(0.8, clip.End() - clip.Begin() - 0.1);
  return audio_fixtures::SnippetHeardAt(audio_fixtures::Quartered(heard), source, clip.Begin() + 0.05, within,
                                        kRate / 4, length);
}

class MenuOptionsProgram : public testing::Test {
 protected:
  void SetUp() override {
    LoadGermanTexts();
    SeededReader reader;
    reader.lastBook = OptionsBook().folder;
    ASSERT_NO_FATAL_FAILURE(SeedReader(run, reader));
    // The two colour dialogs: the first cancelled, the second chosen.
    run.SetAnswers({"", "#102030"});
    std::string why;
    ASSERT_TRUE(run.Start({}, &why)) << why;
    // Opened, heard, and paused: the menus are chosen from while nothing plays.
    ASSERT_TRUE(run.Keys("alt+l"));
    ASSERT_TRUE(run.WaitForAudio(1.5)) << run.Diagnosis();
    ASSERT_TRUE(run.Keys("space"));
    ASSERT_TRUE(AudioStops(run)) << run.Diagnosis();
  }

  void Choose(const std::vector<std::string>& path) {
    std::string where;
    ASSERT_TRUE(ChooseInMenu(run, path, &where)) << where << "\n" << run.Stderr();
  }

  std::vector<std::string> SkipItems() {
    return {Shown(UiTexts[137]), Shown(UiTexts[138]), Shown(UiTexts[136]), Shown(UiTexts[139])};
  }

  PlayerRun run{/*in_own_mount_namespace=*/false, /*with_accessibility=*/true};
};

TEST_F(MenuOptionsProgram, TheSkipItemsAndAutomaticPlaybackChosenFromTheMenuDoWhatTheySay) {
  ProgramSession& session = run.Session();
  const std::vector<std::string> skips = SkipItems();
  ASSERT_EQ(Ticks(session, skips, "0000"), "0000");
  for (const std::string& item : skips) {
    SCOPED_TRACE(item);
    ASSERT_NO_FATAL_FAILURE(Choose({Shown(UiTexts[101]), Shown(UiTexts[127]), item}));
  }
  EXPECT_EQ(Ticks(session, skips, "1111"), "1111") << "the ticks undid themselves";

  // Automatic playback off, from the menu.
  ASSERT_NO_FATAL_FAILURE(Choose({Shown(UiTexts[102]), Shown(UiTexts[144])}));
  EXPECT_EQ(Ticks(session, {Shown(UiTexts[144])}, "0"), "0");

  // The kinds chapter from its start: every plain phrase heard, no phrase
  // of a kind; at its end the player waits paused at its first phrase, and
  // the closing chapter does not come.
  run.Audio().Clear();
  ASSERT_TRUE(CallPlayer(run, "Command", std::to_string(kIdButtonNextHeading)));
  const double chapter = OptionsBook().clips[1].back().End() - OptionsBook().clips[1][0].Begin();
  ASSERT_TRUE(run.WaitForAudio(2.0));
  ASSERT_TRUE(AudioStops(run, static_cast<int>((chapter + 20) * 1000))) << "the chapter did not end";
  const std::vector<int16_t> heard = run.Audio().Samples();
  for (int phrase : {1, 3, 5, 7, 9})
    EXPECT_GE(PhraseHeardAt(heard, 1, phrase), 0.0) << "plain phrase " << phrase;
  for (int phrase : {2, 4, 6, 8})
    EXPECT_LT(PhraseHeardAt(heard, 1, phrase), 0.0) << "skipped phrase " << phrase;
  EXPECT_LT(PhraseHeardAt(heard, 2, 1), 0.0) << "the next chapter came";
  run.Audio().Clear();
  EXPECT_FALSE(run.WaitForAudio(0.2, 2500)) << "something played on after the chapter's end";
  ASSERT_TRUE(CallPlayer(run, "Command", std::to_string(kCmdPauseContinue)));
  ASSERT_TRUE(run.WaitForAudio(1.5));
  EXPECT_GE(PhraseHeardAt(run.Audio().Samples(), 1, 0), 0.0) << "not paused at the chapter's first phrase";
  ASSERT_TRUE(CallPlayer(run, "Command", std::to_string(kCmdPauseContinue)));
  ASSERT_TRUE(AudioStops(run));

  // Automatic playback on again, from the menu: the closing chapter follows.
  ASSERT_NO_FATAL_FAILURE(Choose({Shown(UiTexts[102]), Shown(UiTexts[144])}));
  EXPECT_EQ(Ticks(session, {Shown(UiTexts[144])}, "1"), "1");
  run.Audio().Clear();
  ASSERT_TRUE(CallPlayer(run, "Command", std::to_string(kCmdPauseContinue)));
  ASSERT_TRUE(run.WaitForAudio(chapter + 4.0));
  EXPECT_GE(PhraseHeardAt(run.Audio().Samples(), 2, 1), 0.0) << "the closing chapter did not follow";
  ASSERT_TRUE(CallPlayer(run, "Command", std::to_string(kCmdPauseContinue)));

  // And the skip items back off, from the menu again.
  for (const std::string& item : skips)
    ASSERT_NO_FATAL_FAILURE(Choose({Shown(UiTexts[101]), Shown(UiTexts[127]), item}));
  EXPECT_EQ(Ticks(session, skips, "0000"), "0000");
  EXPECT_EQ(run.Close(), 0) << run.Stderr();
}

TEST_F(MenuOptionsProgram, TheMarkStylesAndTheLanguagesChosenFromTheMenuShowTheirTicks) {
  ProgramSession& session = run.Session();
  const std::vector<std::string> styles = {Shown(UiTexts[155]), Shown(UiTexts[156]), Shown(UiTexts[157]),
                                           Shown(UiTexts[158])};
  const std::vector<std::string> text = {Shown(UiTexts[103]), Shown(UiTexts[153])};
  const auto style = [&](int index) {
    std::vector<std::string> path = text;
    path.push_back(styles[index]);
    return path;
  };
  const struct {
    const char* name;
    int style;
    const char* ticks;
  } steps[] = {
      {"bold", 2, "0010"},
      {"bold again", 2, "0010"},
      {"italic", 1, "0100"},
      {"background, its colour cancelled", 0, "0100"},
      {"font colour, a colour chosen", 3, "0001"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    ASSERT_NO_FATAL_FAILURE(Choose(style(step.style)));
    EXPECT_EQ(Ticks(session, styles, step.ticks), step.ticks);
  }

  // English from the menu, then German again from the English menu.
  ASSERT_NO_FATAL_FAILURE(Choose({Shown(UiTexts[100]), Shown(UiTexts[112]), "English"}));
  EXPECT_EQ(Ticks(session, {"English", "Deutsch"}, "10"), "10");
  LoadEnglishTexts();
  EXPECT_EQ(Ticks(session, {Shown(UiTexts[136])}, "0"), "0") << "the menus speak English";
  ASSERT_NO_FATAL_FAILURE(Choose({Shown(UiTexts[100]), Shown(UiTexts[112]), "Deutsch"}));
  EXPECT_EQ(Ticks(session, {"English", "Deutsch"}, "01"), "01");
  LoadGermanTexts();
  EXPECT_EQ(run.Close(), 0) << run.Stderr();
}

// The real book with all four kinds: the skip items chosen from the menu,
// each kind's phrase is left out between the phrases around it. Each place
// is reached by a bookmark kept at the phrase before it.
TEST(MenuOptionsRealBook, TheFourKindsAreSkippedInTheRealBookThatHasThem) {
  const std::string folder = std::string(KEL_SHARED_BOOKS_DIR) + "/mountains-skip-en-win1252/";
  if (!std::filesystem::exists(folder + "ncc.html")) GTEST_SKIP() << "no book at " << folder;
  BookReading reading;
  ASSERT_EQ(reading.Read(folder), 1);
  const BookTable& rows = reading.parList;
  const auto cell = [&](int row, int column) { return rows.GetItemText(row, column); };
  // For each kind, a run of phrases the reader may skip, one of them of
  // that kind, between two plain phrases of one heading and file.
  struct Place {
    std::string kind;
    int first, last;
  };
  std::vector<Place> places;
  const auto skippable = [&](int r) { return !cell(r, par_col::kSkip).empty(); };
  for (const char* kind : {"sidebar", "prodnote", "footnote", "pagenumber"}) {
    for (int row = 1; row + 1 < rows.GetItemCount() && places.size() < 4; ++row) {
      if (cell(row, par_col::kSkip).find(kind) == std::string::npos) continue;
      int first = row, last = row;
      const std::string heading = cell(row, par_col::kTreeId), audio = cell(row, par_col::kAudio);
      const auto ours = [&](int r) {
        return cell(r, par_col::kTreeId) == heading && cell(r, par_col::kAudio) == audio;
      };
      while (first > 0 && skippable(first - 1) && ours(first - 1)) --first;
      while (last + 1 < rows.GetItemCount() && skippable(last + 1) && ours(last + 1)) ++last;
      if (first == 0 || last + 1 >= rows.GetItemCount() || !ours(first - 1) || !ours(last + 1)) continue;
      places.push_back({kind, first, last});
      break;
    }
  }
  ASSERT_EQ(places.size(), 4u) << "the book has a phrase of each kind between plain ones";

  // What the book's audio files sound like, decoded at the rate the
  // comparisons use.
  TempFolder decoded;
  for (const Place& place : places) {
    const std::string audio = cell(place.first, par_col::kAudio);
    if (std::filesystem::exists(decoded.Path() + audio + ".wav")) continue;
    const std::string command = "lame --quiet --decode '" + folder + audio + "' '" + decoded.Path() +
                                "full.wav' && sox '" + decoded.Path() + "full.wav' -r 22050 -c 1 '" +
                                decoded.Path() + audio + ".wav'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  spoken_book::Written sources;
  sources.folder = decoded.Path();
  const auto heardAt = [&](const std::vector<int16_t>& heard, int row) {
    const double begin = std::atof(cell(row, par_col::kBegin).c_str());
    const double end = std::atof(cell(row, par_col::kEnd).c_str());
    const std::vector<int16_t> source =
        audio_fixtures::Quartered(spoken_book::SourceSamples(sources, cell(row, par_col::kAudio), kRate));
    const double within = static_cast<double>(heard.size()) / kRate - 0.5;
    if (within < 0.5) return -1.0;
    return audio_fixtures::SnippetHeardAt(audio_fixtures::Quartered(heard), source, begin + 0.1, within,
                                          kRate / 4, std::min(0.8, end - begin - 0.2));
  };

  PlayerRun run{/*in_own_mount_namespace=*/false, /*with_accessibility=*/true};
  SeededReader reader;
  reader.lastBook = folder;
  ASSERT_NO_FATAL_FAILURE(SeedReader(run, reader));
  std::vector<std::string> marks;
  for (const Place& place : places) {
    const std::vector<std::string> key = {reading.info.date,     reading.info.identifier,
                                          reading.info.title,    reading.info.setInfo,
                                          reading.info.tocItems, reading.info.totalTime};
    marks.insert(marks.end(), key.begin(), key.end());
    marks.insert(marks.end(), {place.kind, cell(place.first - 1, par_col::kBegin) + "000",
                               cell(place.first - 1, par_col::kTreeId), std::to_string(place.first - 1)});
  }
  ASSERT_TRUE(run.WriteDataFile("MResume.rv", marks));
  std::string why;
  ASSERT_TRUE(run.Start({}, &why)) << why;
  ASSERT_TRUE(run.Keys("alt+l"));
  ASSERT_TRUE(run.WaitForAudio(1.5)) << run.Diagnosis();
  LoadGermanTexts();
  for (int text : {137, 138, 136, 139}) {
    std::string where;
    ASSERT_TRUE(ChooseInMenu(run, {Shown(UiTexts[101]), Shown(UiTexts[127]), Shown(UiTexts[text])}, &where))
        << where;
  }
  EXPECT_EQ(
      Ticks(run.Session(),
            {Shown(UiTexts[137]), Shown(UiTexts[138]), Shown(UiTexts[136]), Shown(UiTexts[139])}, "1111"),
      "1111");
  for (const Place& place : places) {
    SCOPED_TRACE(place.kind);
    run.Audio().Clear();
    ASSERT_TRUE(run.Keys("m"));
    ASSERT_TRUE(WaitUntil([&] { return heardAt(run.Audio().Samples(), place.last + 1) >= 0; }, 60000, 500))
        << "the phrase after the " << place.kind << " was not heard";
    const std::vector<int16_t> heard = run.Audio().Samples();
    EXPECT_GE(heardAt(heard, place.first - 1), 0.0) << "the phrase before it was not heard";
    for (int row = place.first; row <= place.last; ++row)
      EXPECT_LT(heardAt(heard, row), 0.0)
          << "row " << row << " (" << cell(row, par_col::kSkip) << ") was heard";
  }
  ASSERT_TRUE(CallPlayer(run, "Command", std::to_string(kCmdPauseContinue)));
  EXPECT_EQ(run.Close(), 0) << run.Stderr();
}

}  // namespace
