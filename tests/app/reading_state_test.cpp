// The reading state around the opening flows on the real main window: the
// position and the last book kept when a book is closed and found again when
// it opens, two volumes of one set, the change of volume, and what happens
// when the data folder turns read-only or the book goes away while it plays.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <wx/dataview.h>
#include <wx/menu.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/prompts.h"
#include "player/app/control_ids.h"
#include "player/app/main_window.h"
#include "player/app/toc_tree_view.h"
#include "player/app/ui_texts.h"
#include "player/book/bookmark_file.h"
#include "player/book/folders.h"
#include "player/book/last_book_file.h"
#include "player/book/position_file.h"
#include "player/book/scrambled_file.h"
#include "support/book_spoken_book.h"
#include "support/gui_main_window.h"
#include "support/temp_folder.h"
#include "support/wx_test_env.h"

namespace {

using spoken_book::Written;
namespace fs = std::filesystem;

const TempFolder& Books() {
  static TempFolder* folder = new TempFolder;
  return *folder;
}

// Two volumes of one set: the same book but for its set information. At
// heading 2 the first volume names the next one.
const Written& Volume(int number) {
  static const Written volumes[2] = {
      [] {
        spoken_book::Book book = spoken_book::StandardBook();
        book.setInfo = "1 of 2";
        book.headings[2].change = true;
        return spoken_book::Write(Books().Path() + "set/vol1/", book);
      }(),
      [] {
        spoken_book::Book book = spoken_book::StandardBook();
        book.setInfo = "2 of 2";
        return spoken_book::Write(Books().Path() + "set/vol2/", book);
      }(),
  };
  return volumes[number - 1];
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The data files as they stand, by name.
std::map<std::string, std::string> DataFiles() {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(DataFolder))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadBytes(entry.path().string());
  return files;
}

// Makes the data folder read-only for this thread, root included: root
// writes anywhere only through its capability to override file permissions,
// which the thread gives up while the object lives.
class ReadOnlyDataFolder {
 public:
  ReadOnlyDataFolder() {
    chmod(DataFolder.c_str(), 0555);
    if (geteuid() == 0) {
      m_header = {_LINUX_CAPABILITY_VERSION_3, 0};
      syscall(SYS_capget, &m_header, m_saved);
      __user_cap_data_struct dropped[2] = {m_saved[0], m_saved[1]};
      dropped[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
      m_dropped = syscall(SYS_capset, &m_header, dropped) == 0;
    }
  }
  ~ReadOnlyDataFolder() {
    if (m_dropped) syscall(SYS_capset, &m_header, m_saved);
    chmod(DataFolder.c_str(), 0700);
  }
  bool Works() const { return geteuid() != 0 || m_dropped; }

 private:
  __user_cap_header_struct m_header{};
  __user_cap_data_struct m_saved[2]{};
  bool m_dropped = false;
};

class ReadingState : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteScrambledLines(DataFolder + "AResume.rv", {}));
    W().AutoPlay = true;
    W().PlaybackVolume = 50;
  }

  CFennick2Dlg& W() { return fx.Window(); }
  int Mark() { return W().ParList.GetSelectionMark(); }
  int Heading() { return toc::HeadingIndex(W().TocTree, W().TocTree->GetSelection()); }
  int PlayState() { return W().MediaPlayer.get_playState(); }
  double Position() { return W().MediaPlayer.get_controls()->get_currentPosition(); }
  bool Enabled(int id) { return W().GetMenuBar()->IsEnabled(id); }

  void OpenThroughDialog(const std::string& folder) {
    prompts::QueueAnswer(folder + "ncc.html");
    fx.SendCommand(kCmdOpenBook);
  }
  // The open command, its dialog cancelled: the book is closed and no other opens.
  void CloseThroughCancelledDialog() {
    prompts::QueueAnswer("");
    fx.SendCommand(kCmdOpenBook);
  }
  // Plays the phrase a little while, as a reader listening to it: until its
  // sound has begun (after the heading's sound prompts) and gone on a while.
  void ListenAt(int heading, int phrase, const Written& book) {
    W().SelectHeadingById(heading);
    for (int p = 0; p < phrase; ++p) fx.SendCommand(kCmdNextPhrase);
    ASSERT_EQ(Mark(), book.ParRow(heading, phrase));
    const double into = book.clips[heading][phrase].Begin() + 0.3;
    ASSERT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPlaying && Position() > into; }, 10000))
        << "awaited: the phrase heard for 0.3 s; the player stands at " << Position();
  }

  MainWindowFixture fx;
};

TEST_F(ReadingState, TheLastBookResumesAtTheSameHeadingPhraseAndPosition) {
  const Written& book = Volume(2);
  OpenThroughDialog(book.folder);
  ASSERT_TRUE(W().BookOpen);
  ListenAt(1, 1, book);
  const int row = Mark();

  // Closing keeps the last book, the position and the bookmarks.
  CloseThroughCancelledDialog();
  EXPECT_FALSE(W().BookOpen);
  std::string last;
  ASSERT_TRUE(LoadLastBook(last));
  EXPECT_EQ(last, book.folder);
  PositionRecord stored;
  ASSERT_EQ(LoadPositionRecord(W().BookInfo, stored), PositionLookup::kFound);
  EXPECT_EQ(stored.HeadingIndex(), 1);
  EXPECT_EQ(stored.Row(), row);
  EXPECT_GT(stored.Seconds(), book.clips[1][1].Begin());
  EXPECT_LT(stored.Seconds(), book.clips[1][1].End() + 0.2);
  EXPECT_TRUE(fs::exists(DataFolder + "MResume.rv"));

  fx.SendCommand(kCmdLastBook);
  ASSERT_TRUE(W().BookOpen);
  EXPECT_EQ(Heading(), 1);
  EXPECT_EQ(Mark(), row);
  EXPECT_NEAR(Position(), stored.Seconds(), 0.2);
  ASSERT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPlaying; }, 3000));
  EXPECT_NEAR(Position(), stored.Seconds(), 0.2);
  // The last book is offered again only by the next other opening.
  EXPECT_FALSE(Enabled(kCmdLastBook));
  OpenThroughDialog(book.folder);
  EXPECT_TRUE(Enabled(kCmdLastBook));
}

// After the reader's Stop the player stands at the file's start; the place
// kept is the stopped phrase, from its begin.
TEST_F(ReadingState, AStopThenACloseKeepsTheStoppedPhraseFromItsBegin) {
  const Written& book = Volume(2);
  OpenThroughDialog(book.folder);
  ASSERT_TRUE(W().BookOpen);
  ListenAt(1, 1, book);
  const int row = Mark();
  fx.ClickButton(kIdButtonStop);
  ASSERT_LT(Position(), 0.1);
  CloseThroughCancelledDialog();
  PositionRecord stored;
  ASSERT_EQ(LoadPositionRecord(W().BookInfo, stored), PositionLookup::kFound);
  EXPECT_EQ(stored.Row(), row);
  EXPECT_NEAR(stored.Seconds(), book.clips[1][1].Begin(), 0.001);
  fx.SendCommand(kCmdLastBook);
  ASSERT_TRUE(W().BookOpen);
  EXPECT_EQ(Mark(), row);
  ASSERT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPlaying; }, 3000));
  EXPECT_NEAR(Position(), book.clips[1][1].Begin(), 0.2);
}

// The reading state is written as it changes, so that a crash loses little:
// the position at every change of heading, a bookmark at once, the settings
// after the command that changed them.
TEST_F(ReadingState, TheStateIsWrittenAsItChangesNotOnlyWhenTheBookCloses) {
  const Written& book = Volume(2);
  OpenThroughDialog(book.folder);
  ASSERT_TRUE(W().BookOpen);
  ListenAt(1, 1, book);
  W().SelectHeadingById(2);
  PositionRecord stored;
  ASSERT_EQ(LoadPositionRecord(W().BookInfo, stored), PositionLookup::kFound);
  EXPECT_EQ(stored.HeadingIndex(), 2);
  EXPECT_EQ(stored.Row(), book.ParRow(2, 0));

  fx.SendCommand(kCmdSetBookmark);
  ASSERT_EQ(LoadBookmarkRecords(W().BookInfo).size(), 1u);
  W().PickBookmark(0);
  fx.SendCommand(kCmdDeleteBookmark);
  EXPECT_TRUE(LoadBookmarkRecords(W().BookInfo).empty()) << "the deleted bookmark would come back";

  const std::string before = ReadBytes(DataFolder + "Settings.rv");
  fx.SendCommand(kCmdSkipSidebars);
  const std::string after = ReadBytes(DataFolder + "Settings.rv");
  EXPECT_NE(after, before);
  // A command that changes no setting writes nothing.
  fx.SendCommand(kCmdNextPhrase);
  EXPECT_EQ(ReadBytes(DataFolder + "Settings.rv"), after);
  fx.SendCommand(kCmdSkipSidebars);
}

TEST_F(ReadingState, VolumesKeepTheirOwnPlaceAndTheChangeOfVolumeKeepsTheHeading) {
  const Written& first = Volume(1);
  const Written& second = Volume(2);
  OpenThroughDialog(first.folder);
  EXPECT_FALSE(Enabled(kCmdChangeVolume));
  W().SelectHeadingById(2);  // its first phrase names the next volume
  EXPECT_TRUE(Enabled(kCmdChangeVolume));
  EXPECT_FALSE(W().AutoPlay);  // the book stops at this heading's end

  // The other volume of the set opens at once, at the same heading, looked
  // for beside the volume that was open.
  prompts::Reset();
  prompts::QueueAnswer(second.folder + "ncc.html");
  fx.SendCommand(kCmdChangeVolume);
  ASSERT_TRUE(W().BookOpen);
  EXPECT_EQ(W().BookInfo.setInfo, "2 of 2");
  EXPECT_EQ(W().BookFolder, second.folder);
  EXPECT_EQ(Heading(), 2);
  EXPECT_EQ(Mark(), second.ParRow(2, 0));
  EXPECT_EQ(prompts::Asked(),
            std::vector<std::string>{"open\t" + UiTexts[41] + "\t" + Books().Path() + "set/ncc.html"});
  EXPECT_FALSE(Enabled(kCmdChangeVolume));  // the second volume's phrases are ordinary ones

  // Each volume resumes where it was left.
  W().AutoPlay = true;
  ListenAt(3, 1, second);
  OpenThroughDialog(first.folder);
  EXPECT_EQ(Heading(), 2);
  EXPECT_EQ(Mark(), first.ParRow(2, 0));
  OpenThroughDialog(second.folder);
  EXPECT_EQ(Heading(), 3);
  EXPECT_EQ(Mark(), second.ParRow(3, 1));
  PositionRecord one, two;
  ::BookInfo firstInfo = W().BookInfo;
  firstInfo.setInfo = "1 of 2";
  ASSERT_EQ(LoadPositionRecord(firstInfo, one), PositionLookup::kFound);
  ASSERT_EQ(LoadPositionRecord(W().BookInfo, two), PositionLookup::kFound);
  EXPECT_EQ(one.HeadingIndex(), 2);
  EXPECT_EQ(two.HeadingIndex(), 3);
}

TEST_F(ReadingState, AVolumeOfAnotherBookIsOpenedOnlyWhenTheReaderSaysSo) {
  const Written& first = Volume(1);
  struct Case {
    std::string answer;
    std::string folder;  // the book open afterwards ("" none)
    int heading;
  } cases[] = {
      {"ignore", first.folder, 2},  // opened as a part of the book, at the old heading
      {"abort", first.folder, 2},   // back to the book, at its stored place
      {"cancel", "", -1},           // the box closed otherwise: no book
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    OpenThroughDialog(first.folder);
    W().SelectHeadingById(2);
    ASSERT_TRUE(Enabled(kCmdChangeVolume));
    // The same volume again: its set information does not differ.
    prompts::Reset();
    prompts::QueueAnswer(first.folder + "ncc.html");
    prompts::QueueAnswer(c.answer);
    fx.SendCommand(kCmdChangeVolume);
    ASSERT_GE(prompts::Asked().size(), 2u);
    EXPECT_EQ(prompts::Asked()[1], "message\t" + UiTexts[39] + "\t" + UiTexts[38]);
    EXPECT_EQ(W().BookOpen, !c.folder.empty());
    if (c.folder.empty()) continue;
    EXPECT_EQ(W().BookFolder, c.folder);
    EXPECT_EQ(Heading(), c.heading);
  }
}

TEST_F(ReadingState, AVolumeWhoseNccCannotBeReadIsReportedBeforeTheQuestion) {
  const Written& first = Volume(1);
  OpenThroughDialog(first.folder);
  W().SelectHeadingById(2);
  ASSERT_TRUE(Enabled(kCmdChangeVolume));
  TempFolder empty;  // a folder whose ncc.html is gone
  prompts::Reset();
  prompts::QueueAnswer(empty.Path() + "ncc.html");
  prompts::QueueAnswer("ok");
  prompts::QueueAnswer("abort");
  fx.SendCommand(kCmdChangeVolume);
  ASSERT_EQ(prompts::Asked().size(), 3u);
  EXPECT_EQ(prompts::Asked()[1], "message\t" + UiTexts[3] + "\t" + UiTexts[2]);
  // Its head read as empty, it is no volume of this book: the question follows.
  EXPECT_EQ(prompts::Asked()[2], "message\t" + UiTexts[39] + "\t" + UiTexts[38]);
  ASSERT_TRUE(W().BookOpen);
  EXPECT_EQ(W().BookFolder, first.folder);
}

TEST_F(ReadingState, AReadOnlyDataFolderKeepsWhatWasStored) {
  const Written& book = Volume(2);
  OpenThroughDialog(book.folder);
  ListenAt(2, 1, book);
  W().BookmarkList.AppendRow("Chapter three.");
  W().BookmarkList.SetItemText(0, bookmark_col::kTime, "1.000000");
  CloseThroughCancelledDialog();
  ASSERT_TRUE(DataFiles().count("AResume.rv") && DataFiles().count("MResume.rv") &&
              DataFiles().count("Letztes.rv"));

  fx.SendCommand(kCmdLastBook);
  ASSERT_TRUE(W().BookOpen);
  // The change of heading is kept at once, while the folder can be written.
  ListenAt(3, 0, book);
  W().BookmarkList.DeleteAllItems();
  const auto stored = DataFiles();
  {
    ReadOnlyDataFolder readOnly;
    ASSERT_TRUE(readOnly.Works());
    CloseThroughCancelledDialog();  // every save fails
    EXPECT_FALSE(W().BookOpen);
  }
  EXPECT_EQ(DataFiles(), stored);  // nothing lost, nothing half-written, nothing left over
  // The player goes on: the stored place is still there to go back to.
  OpenThroughDialog(book.folder);
  ASSERT_TRUE(W().BookOpen);
  EXPECT_EQ(Heading(), 3);
  EXPECT_EQ(Mark(), book.ParRow(3, 0));
  EXPECT_EQ(W().BookmarkList.GetItemCount(), 1);
  ASSERT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPlaying; }, 3000));
}

TEST_F(ReadingState, ABookThatGoesAwayOrCannotBeHeardLeavesThePlayerWorking) {
  const Written& source = Volume(2);
  TempFolder scratch;
  const std::string folder = scratch.Path() + "book/";
  fs::copy(source.folder, folder, fs::copy_options::recursive);
  // Heading 3's audio is no audio at all.
  std::ofstream(folder + "a3.mp3", std::ios::binary | std::ios::trunc) << std::string(5000, '\x55');

  OpenThroughDialog(folder);
  ASSERT_TRUE(W().BookOpen);
  ASSERT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPlaying; }, 3000));
  W().SelectHeadingById(3);
  EXPECT_EQ(Mark(), source.ParRow(3, 0));
  PumpFor(1500);
  fx.SendCommand(kCmdNextPhrase);
  PumpFor(300);
  W().SelectHeadingById(0);
  ASSERT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPlaying; }, 3000));

  // The book's folder vanishes while it plays (a stick pulled out).
  fs::rename(folder, scratch.Path() + "gone/");
  PumpFor(2500);
  for (int command : {kCmdNextPhrase, kCmdPreviousPhrase}) fx.SendCommand(command);
  W().SelectHeadingById(1);
  PumpFor(1000);
  EXPECT_TRUE(W().BookOpen);
  CloseThroughCancelledDialog();
  EXPECT_FALSE(W().BookOpen);

  // And the player plays the next book.
  OpenThroughDialog(source.folder);
  ASSERT_TRUE(W().BookOpen);
  ASSERT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPlaying; }, 3000));
}

}  // namespace
