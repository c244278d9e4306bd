// The reader's stored state survives whatever happens to the real program
// while it saves: killed at any moment of closing or reopening a book, a
// DataFolder that turns read-only or runs out of space. And the player keeps
// working when the book's folder vanishes under it or an audio file cannot
// be played.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "player/book/scrambled_file.h"
#include "support/book_spoken_book.h"
#include "support/book_spoken_fixture.h"
#include "support/gui_program_runner.h"
#include "support/temp_folder.h"

namespace {

using spoken_fixture::SpokenBook;
using Lines = std::vector<std::string>;

// Position records of many other books: a save then has real work to do.
Lines OtherPositions(int count) {
  Lines lines;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    lines.insert(lines.end(), {"2001-01-" + n, "other-" + n, "Other book " + n, "1 of 1", "4", "01:00:00",
                               std::to_string(i % 4), std::to_string(i) + ".250", std::to_string(i % 7)});
  }
  return lines;
}

Lines OtherBookmarks(int count) {
  Lines lines;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i / 3);
    lines.insert(lines.end(), {"2001-01-" + n, "other-" + n, "Other book " + n, "1 of 1", "4", "01:00:00",
                               "Heading " + std::to_string(i), std::to_string(i) + ".500000", "1", "2"});
  }
  return lines;
}

// A settings file as the player writes it, with values unlike the defaults.
Lines Settings(const PlayerRun& run) {
  return {"37", "1.250000", "0", "0", "0", "0", "1", "1", "#ff8000", "0", "0",
          "0",  "#ff8000",  "1", "0", "1", "0", "0", "1", "0",       "1", run.DataPath("ZipTemp/"),
          "0"};
}

// Changes whenever the file is replaced or rewritten.
std::string Signature(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return "";
  return std::to_string(st.st_ino) + "/" + std::to_string(st.st_size) + "/" +
         std::to_string(st.st_mtim.tv_nsec) + "/" + std::to_string(st.st_mtim.tv_sec);
}

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The records of lines (record_lines each) that do not begin with key.
std::vector<Lines> RecordsOfOthers(const Lines& lines, size_t record_lines, const Lines& key) {
  std::vector<Lines> others;
  for (auto& r : spoken_fixture::Records(lines, record_lines))
    if (!std::equal(key.begin(), key.end(), r.begin())) others.push_back(r);
  return others;
}

// What every check after a disturbed save expects of the data files: each
// is whole, holds what was stored before, and the book's own record, once
// stored, is never lost.
struct StoredState {
  const SpokenBook& book;
  Lines positions, bookmarks, settings;
  bool bookRecordSeen = false;

  void Expect(const PlayerRun& run, const std::string& when) {
    SCOPED_TRACE(when);
    Lines lines;
    ASSERT_EQ(ReadScrambledFile(run.DataPath("AResume.rv"), lines), DataFileRead::kRead);
    EXPECT_EQ(lines.size() % 9, 0u) << "a position record cut short";
    EXPECT_TRUE(RecordsOfOthers(lines, 9, book.KeyLines()) == spoken_fixture::Records(positions, 9))
        << "other books' positions changed: " << RecordsOfOthers(lines, 9, book.KeyLines()).size() << " of "
        << positions.size() / 9 << " records left";
    const bool hasBook = spoken_fixture::FindRecord(spoken_fixture::Records(lines, 9), book.KeyLines());
    if (bookRecordSeen) {
      EXPECT_TRUE(hasBook) << "the book's position was lost";
    }
    bookRecordSeen = bookRecordSeen || hasBook;

    ASSERT_EQ(ReadScrambledFile(run.DataPath("MResume.rv"), lines), DataFileRead::kRead);
    EXPECT_TRUE(lines == bookmarks) << "the bookmarks changed: " << lines.size() << " of " << bookmarks.size()
                                    << " lines left";
    ASSERT_EQ(ReadScrambledFile(run.DataPath("Settings.rv"), lines), DataFileRead::kRead);
    EXPECT_EQ(lines, settings) << "the settings changed";
    ASSERT_EQ(ReadScrambledFile(run.DataPath("Letztes.rv"), lines), DataFileRead::kRead);
    EXPECT_EQ(lines, Lines{book.written.folder});
  }
};

void Store(PlayerRun& run, const StoredState& state) {
  ASSERT_TRUE(run.WriteDataFile("AResume.rv", state.positions));
  ASSERT_TRUE(run.WriteDataFile("MResume.rv", state.bookmarks));
  ASSERT_TRUE(run.WriteDataFile("Settings.rv", state.settings));
  ASSERT_TRUE(run.WriteDataFile("Letztes.rv", {state.book.written.folder}));
}

// What the reader is told, in German [0] and English [1].
const std::string kPlaceNotSaved[] = {"Die Leseposition konnte nicht gespeichert werden!",
                                      "Could not save the reading position!"};
const std::string kBookmarksNotSaved[] = {"Die Lesezeichen konnten nicht gespeichert werden!",
                                          "Could not save the bookmarks!"};
const std::string kSettingsNotSaved[] = {"Die Einstellungen konnten nicht gespeichert werden!",
                                         "Could not save the settings!"};

// The texts of the message boxes shown so far, one after the other (the log
// holds a line per line of text).
std::string MessagesShown(PlayerRun& run) {
  std::string text;
  for (const std::string& line : run.Session().Prompts()) text += line + "\n";
  return text;
}

bool Told(PlayerRun& run, const std::string& message) {
  return MessagesShown(run).find(message + "\n") != std::string::npos;
}

int TimesTold(PlayerRun& run, const std::string& what) {
  const std::string text = MessagesShown(run);
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The last book opened and heard for a moment.
void OpenLastBook(PlayerRun& run, const SpokenBook& book) {
  ASSERT_TRUE(run.Keys("alt+l"));
  ASSERT_TRUE(run.WaitForAudio(book.written.clips[0][0].End() + 0.6)) << run.Stderr();
}

}  // namespace

TEST(DataSafetyProgram, KilledWhileClosingOrReopeningLeavesEveryFileWhole) {
  const SpokenBook& book = spoken_fixture::SharedStandard();
  PlayerRun run;
  StoredState state{book, OtherPositions(3000), OtherBookmarks(1500), Settings(run)};
  Store(run, state);

  // How long the player takes from the request to the end of its saves:
  // measured on a round that is left alone, so that the kills below fall
  // before, into and after the saves.
  std::string why;
  ASSERT_TRUE(run.Start({}, &why)) << why;
  OpenLastBook(run, book);
  const auto savedAfter = [&](void (PlayerRun::*begin)()) {
    const std::string before = Signature(run.DataPath("AResume.rv"));
    const auto start = std::chrono::steady_clock::now();
    (run.*begin)();
    WaitUntil([&] { return Signature(run.DataPath("AResume.rv")) != before; }, 10000);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
  };
  const long window = savedAfter(&PlayerRun::AskToClose);
  ASSERT_TRUE(run.Process()->WaitExit(20000));
  state.Expect(run, "a round left alone");

  std::mt19937 random(std::random_device{}());
  const unsigned seed = random();
  random.seed(seed);
  SCOPED_TRACE("seed " + std::to_string(seed) + ", saves within " + std::to_string(window) + " ms");
  for (int round = 0; round < 12; ++round) {
    ASSERT_TRUE(run.Start({}, &why)) << why;
    OpenLastBook(run, book);
    // Half the rounds end the player, half reopen the book: both save.
    if (round % 2 == 1) {
      ASSERT_TRUE(run.Keys("alt+l"));
    }
    const auto start = std::chrono::steady_clock::now();
    if (round % 2 == 0) run.AskToClose();
    // Most kills fall into the last part of the saves (reading, writing and
    // replacing the files); some anywhere in the ending.
    const long at = round % 3 == 2
                        ? std::uniform_int_distribution<long>(0, window + 200)(random)
                        : std::uniform_int_distribution<long>(std::max(0L, window - 40), window + 15)(random);
    std::this_thread::sleep_until(start + std::chrono::milliseconds(at));
    run.Kill();
    state.Expect(run, "round " + std::to_string(round));
    if (HasFailure()) return;  // later rounds would only repeat the loss
  }
  // And after all that the player still reads and ends as usual.
  ASSERT_TRUE(run.Start({}, &why)) << why;
  OpenLastBook(run, book);
  EXPECT_EQ(run.Close(), 0) << run.Stderr();
  state.Expect(run, "after a normal end");
  EXPECT_TRUE(state.bookRecordSeen);
}

TEST(DataSafetyProgram, ADataFolderThatTurnsReadOnlyOrFullKeepsWhatWasStored) {
  const SpokenBook& book = spoken_fixture::SharedStandard();
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "full" : "read-only");
    PlayerRun run(/*in_own_mount_namespace=*/true);
    StoredState state{book, OtherPositions(400), OtherBookmarks(300), Settings(run)};
    Store(run, state);
    // The book has a place of its own already.
    const auto lines = book.PlaceRecord(2, 1, "7.125");
    state.positions.insert(state.positions.begin(), lines.begin(), lines.end());
    ASSERT_TRUE(run.WriteDataFile("AResume.rv", state.positions));
    const std::string before = Bytes(run.DataPath("AResume.rv"));

    // The message box at the first opening, then the book's ncc.html for
    // the file dialog of each opening.
    run.SetAnswers({"ok", book.Ncc(), book.Ncc()});
    std::string why;
    ASSERT_TRUE(run.Start({}, &why)) << why;
    OpenLastBook(run, book);
    const bool turned = full ? run.LimitDataFolderSpace(8 * 1024) : run.MakeDataFolderReadOnly();
    if (!turned) GTEST_SKIP() << "no mount namespaces on this machine";
    // Opening the book again saves the place and the bookmarks; the saves
    // fail, and the reader is told (in English, the stored language) what
    // was not kept and why, before the file dialog.
    const std::string cause =
        full ? "The disk is full." : "The folder " + run.DataPath("") + " is write-protected.";
    ASSERT_TRUE(run.Keys("ctrl+o"));
    EXPECT_TRUE(WaitUntil([&] { return Told(run, kPlaceNotSaved[1] + "\n" + cause); }, 20000))
        << MessagesShown(run);
    EXPECT_TRUE(Told(run, kBookmarksNotSaved[1] + "\n" + cause)) << MessagesShown(run);
    ASSERT_TRUE(run.WaitForAudio(book.written.clips[0][0].End() + 0.6)) << run.Stderr();
    ASSERT_TRUE(run.Keys("p"));
    EXPECT_TRUE(run.Answers());
    // Once more, failing for the same cause: nothing new to tell.
    ASSERT_TRUE(run.Keys("ctrl+o"));
    ASSERT_TRUE(run.WaitForAudio(book.written.clips[0][0].End() + 0.6)) << run.Stderr();
    // What the player sees of its files is what was stored.
    EXPECT_EQ(Bytes(run.AsPlayerSees(run.DataPath("AResume.rv"))), before);
    EXPECT_EQ(ReadScrambledLines(run.AsPlayerSees(run.DataPath("MResume.rv"))), state.bookmarks);
    EXPECT_EQ(ReadScrambledLines(run.AsPlayerSees(run.DataPath("Letztes.rv"))), Lines{book.written.folder});
    // The exit routine's saves fail too; the player still ends normally.
    EXPECT_EQ(run.Close(), 0) << run.Stderr();
    // On the test's side of the mount the files were never touched.
    EXPECT_EQ(Bytes(run.DataPath("AResume.rv")), before);
    // Each cause was told once; the small settings file still fits a full disk.
    EXPECT_EQ(TimesTold(run, kPlaceNotSaved[1]), 1) << MessagesShown(run);
    EXPECT_EQ(TimesTold(run, kBookmarksNotSaved[1]), 1) << MessagesShown(run);
    if (!full) {
      EXPECT_TRUE(Told(run, kSettingsNotSaved[1] + "\n" + cause)) << MessagesShown(run);
    }
  }
}

// A folder where a data file should be: the files cannot be replaced, the
// folders stay, and the reader is told which file it was.
TEST(DataSafetyProgram, AFolderInPlaceOfADataFileIsToldWithItsName) {
  const SpokenBook& book = spoken_fixture::SharedStandard();
  PlayerRun run;
  SeededReader reader;
  reader.lastBook = book.written.folder;
  reader.positionFile = false;
  ASSERT_NO_FATAL_FAILURE(SeedReader(run, reader));
  for (const char* name : {"AResume.rv", "MResume.rv", "Settings.rv"}) {
    std::filesystem::remove(run.DataPath(name));
    std::filesystem::create_directory(run.DataPath(name));
  }
  // The settings are told after the first command, the bookmarks when the
  // bookmark is set, the place when Ctrl+O closes the book; then the book.
  run.SetAnswers({"ok", "ok", "ok", book.Ncc()});
  std::string why;
  ASSERT_TRUE(run.Start({}, &why)) << why;
  OpenLastBook(run, book);
  ASSERT_TRUE(run.Keys("ctrl+m"));  // a bookmark, lost with the bookmarks file
  ASSERT_TRUE(run.Keys("ctrl+o"));
  ASSERT_TRUE(run.WaitForAudio(book.written.clips[0][0].End() + 0.6)) << run.Stderr();
  EXPECT_EQ(run.Close(), 0) << run.Stderr();
  const auto notReplaced = [&](const char* name) {
    return "Die Datei " + run.DataPath(name) + " kann nicht ersetzt werden.";
  };
  EXPECT_TRUE(Told(run, kPlaceNotSaved[0] + "\n" + notReplaced("AResume.rv"))) << MessagesShown(run);
  EXPECT_TRUE(Told(run, kBookmarksNotSaved[0] + "\n" + notReplaced("MResume.rv"))) << MessagesShown(run);
  EXPECT_TRUE(Told(run, kSettingsNotSaved[0] + "\n" + notReplaced("Settings.rv"))) << MessagesShown(run);
  EXPECT_EQ(TimesTold(run, kPlaceNotSaved[0]), 1) << MessagesShown(run);
  for (const char* name : {"AResume.rv", "MResume.rv", "Settings.rv"})
    EXPECT_TRUE(std::filesystem::is_directory(run.DataPath(name))) << name;
}

namespace {

struct Trouble {
  const char* name;
  // Done to the book (its folder given) before it is opened, or while it
  // plays when `whilePlaying`.
  void (*spoil)(const std::string& folder, const std::string& elsewhere);
  bool whilePlaying;
};

void Garbage(const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) out.put(static_cast<char>(random()));
}

const Trouble kTroubles[] = {
    {"the book's folder vanishes while it plays",
     [](const std::string& folder, const std::string& elsewhere) {
       std::filesystem::rename(folder, elsewhere);
     },
     true},
    {"the audio file is garbage",
     [](const std::string& folder, const std::string&) { Garbage(folder + "a1.mp3"); }, false},
    {"the audio file is missing",
     [](const std::string& folder, const std::string&) { std::filesystem::remove(folder + "a1.mp3"); },
     false},
    {"the audio file is a folder",
     [](const std::string& folder, const std::string&) {
       std::filesystem::remove(folder + "a1.mp3");
       std::filesystem::create_directory(folder + "a1.mp3");
     },
     false},
    {"the audio file is cut short while it plays",
     [](const std::string& folder, const std::string&) {
       std::filesystem::resize_file(folder + "a1.mp3", 3000);
     },
     true},
};

}  // namespace

TEST(DataSafetyProgram, PlayerKeepsWorkingWhenTheBooksFilesFail) {
  for (const Trouble& trouble : kTroubles) {
    SCOPED_TRACE(trouble.name);
    TempFolder books;
    const SpokenBook book = spoken_fixture::WriteStandard(books.Path() + "spoken/");
    PlayerRun run;
    // The book is resumed in its second heading, the one that plays a1.mp3.
    ASSERT_TRUE(run.WriteDataFile("AResume.rv", book.PlaceRecord(1, 0)));
    ASSERT_TRUE(run.WriteDataFile("Letztes.rv", {book.written.folder}));
    ASSERT_TRUE(run.WriteDataFile("Settings.rv", Settings(run)));
    if (!trouble.whilePlaying) trouble.spoil(book.written.folder, books.Path() + "gone");

    std::string why;
    ASSERT_TRUE(run.Start({}, &why)) << why;
    ASSERT_TRUE(run.Keys("alt+l"));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    if (trouble.whilePlaying) trouble.spoil(book.written.folder, books.Path() + "gone");
    // The reader goes on pressing keys: next and previous phrase, the next
    // heading's sounds, the last book again (which may fail to open).
    for (const char* keys : {"p", "p", "shift+p", "space", "space", "alt+l"}) {
      ASSERT_TRUE(run.Keys(keys)) << "the player is gone after " << keys << "\n" << run.Stderr();
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      ASSERT_TRUE(run.Answers()) << "no answer on the bus after " << keys << "\n" << run.Stderr();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(run.Answers());
    EXPECT_EQ(run.Close(), 0) << run.Stderr();
    // The place is still kept for the book.
    EXPECT_TRUE(spoken_fixture::FindRecord(spoken_fixture::Records(run.ReadDataFile("AResume.rv"), 9),
                                           book.KeyLines()));
  }
}

// The reading state is written as it changes: a kill -9 after a bookmark,
// a change of the volume and more than half a minute of listening keeps the
// bookmark, the volume and a place at least half a minute into the reading.
TEST(DataSafetyProgram, AKillAfterABookmarkAndHalfAMinuteOfListeningKeepsThemAll) {
  static const spoken_book::Written book = [] {
    spoken_book::Book b;
    b.title = "Long listening";
    b.identifier = "kel-long-0001";
    std::vector<std::string> phrases = {"Long listening."};
    for (int i = 1; i <= 12; ++i)
      phrases.push_back("Sentence " + std::to_string(i) +
                        " of the long chapter goes on slowly, word after word, for a good while more.");
    b.headings = {{1, phrases, "long.mp3"}};
    return spoken_book::Write(spoken_book::SharedBooks().Path() + "long/", b);
  }();
  ASSERT_GT(book.clips[0].back().End(), 50.0) << "the chapter is too short to listen half a minute";
  PlayerRun run;
  SeededReader reader;
  reader.lastBook = book.folder;
  ASSERT_NO_FATAL_FAILURE(SeedReader(run, reader));
  std::string why;
  ASSERT_TRUE(run.Start({}, &why)) << why;
  ASSERT_TRUE(run.Keys("alt+l"));
  ASSERT_TRUE(run.WaitForAudio(3.0)) << run.Diagnosis();
  ASSERT_TRUE(run.Keys("ctrl+m shift+l"));
  // The bookmark and the volume are in their files before any close.
  EXPECT_TRUE(WaitUntil([&] { return run.ReadDataFile("MResume.rv").size() == 10u; }, 10000))
      << "the bookmark was not written";
  EXPECT_TRUE(WaitUntil(
      [&] {
        const Lines settings = run.ReadDataFile("Settings.rv");
        return !settings.empty() && settings.front() == "40";
      },
      10000))
      << "the volume was not written";
  ASSERT_TRUE(run.WaitForAudio(33.0)) << run.Diagnosis();
  ASSERT_TRUE(run.Kill());

  const Lines marks = run.ReadDataFile("MResume.rv");
  ASSERT_EQ(marks.size(), 10u) << "the bookmark was lost";
  EXPECT_EQ(marks[8], "0");
  const Lines settings = run.ReadDataFile("Settings.rv");
  ASSERT_FALSE(settings.empty());
  EXPECT_EQ(settings.front(), "40") << "the volume was lost";
  const Lines place = run.ReadDataFile("AResume.rv");
  ASSERT_EQ(place.size(), 9u) << "no place was kept";
  EXPECT_GE(std::atof(place[7].c_str()), 25.0) << "the place kept lags behind the listening";
  EXPECT_GT(std::atoi(place[8].c_str()), 4);
}
