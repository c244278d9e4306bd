// Moving by page and by group on the real main window: each move starts the
// phrase its page or group names, with the audio sought to that phrase's
// clip, also when the page lies in another heading whose first clip the
// page's phrase continues in the file.
#include <gtest/gtest.h>
#include <wx/menu.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/prompts.h"
#include "player/app/control_ids.h"
#include "player/app/main_window.h"
#include "player/app/toc_tree_view.h"
#include "player/app/ui_texts.h"
#include "player/book/folders.h"
#include "player/book/scrambled_file.h"
#include "support/book_spoken_book.h"
#include "support/gui_main_window.h"
#include "support/temp_folder.h"
#include "support/wx_test_env.h"

namespace {

using spoken_book::SharedPagedBook;
using spoken_book::Written;

// Gives the folder of a shared book with a trailing slash when its `ncc.html` exists, and an empty
// string otherwise, which callers take as the sign to skip.
std::string RealBook(const std::string& name) {
  const std::string folder = std::string(KEL_SHARED_BOOKS_DIR) + "/" + name + "/";
  return std::filesystem::exists(folder + "ncc.html") ? folder : std::string();
}

// Drives the real main window through `MainWindowFixture`. The first-buffer probe appends each
// position where the audio started or landed after a seek to `m_landed`. Every read or write of
// that vector holds `m_mutex`, since both the probe callback and the checks touch it.
class Navigation : public testing::Test {
 protected:
  void SetUp() override {
    // Empties `AResume.rv` in the data folder before each test, so nothing a former run wrote
    // there carries over into this one.
    ASSERT_TRUE(WriteScrambledLines(DataFolder + "AResume.rv", {}));
    W().AutoPlay = true;
    W().PlaybackVolume = 50;
    // Where the audio lands after each start or seek.
    W().MediaPlayer.SetFirstBufferProbe([this](double position) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_landed.push_back(position);
    });
  }
  // The probe lambda captures `this`, so it is removed here, before the fixture that owns the
  // vector goes away.
  void TearDown() override { W().MediaPlayer.SetFirstBufferProbe(nullptr); }

  CFennick2Dlg& W() { return fx.Window(); }
  // The selected row of `ParList` is the reading position; it is below zero while nothing is
  // selected, which is why `Open` waits for it to reach zero or more.
  int Mark() { return W().ParList.GetSelectionMark(); }
  int PageMark() { return W().PageList.GetSelectionMark(); }
  int PlayState() { return W().MediaPlayer.get_playState(); }
  std::string Cell(int row, int column) { return W().ParList.GetItemText(row, column); }
  // Parses the begin column as seconds with `atof`; text that is no number reads as 0.
  double ClipBegin(int row) { return std::atof(Cell(row, par_col::kBegin).c_str()); }

  // The answer is queued before the command because the open-book command takes the file name from
  // the prompt queue. The method then allows up to 10000 ms for playback to start with a row
  // selected.
  void Open(const std::string& folder) {
    prompts::QueueAnswer(folder + "ncc.html");
    fx.SendCommand(kCmdOpenBook);
    ASSERT_TRUE(W().BookOpen);
    ASSERT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPlaying && Mark() >= 0; }, 10000));
  }

  void ForgetLandings() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_landed.clear();
  }
  // Whether the audio has landed at the clip of row since ForgetLandings.
  bool LandedAt(int row) {
    const double begin = ClipBegin(row);
    std::lock_guard<std::mutex> lock(m_mutex);
    // A landing counts from 0.08 s before the clip to 0.15 s after it, both ends excluded; for a
    // clip at 2.0 s that accepts anything between 1.92 and 2.15.
    for (double at : m_landed)
      if (at > begin - 0.08 && at < begin + 0.15) return true;
    return false;
  }
  // Used only in failure messages.
  std::string Landings() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string text;
    for (double at : m_landed) text += std::to_string(at) + " ";
    return text;
  }

  // Sends a move and waits until the reading position is row with its
  // audio playing from the row's clip.
  void MoveAndExpect(const std::function<void()>& move, int row, const std::string& what) {
    SCOPED_TRACE(what);
    // Landings are cleared before the move, so an earlier landing at the same clip cannot satisfy
    // the wait.
    ForgetLandings();
    move();
    ASSERT_TRUE(PumpUntil(
        [&] { return Mark() == row && PlayState() == COcx1_player::kPlaying && LandedAt(row); }, 10000))
        << "awaited row " << row << " playing from " << ClipBegin(row) << "; mark " << Mark() << ", state "
        << PlayState() << ", landed at " << Landings();
    // It stays there: nothing pulls the reading position back.
    PumpFor(150);
    EXPECT_EQ(Mark(), row);
  }

  bool MenuEnabled(int id) { return W().GetMenuBar()->IsEnabled(id); }

  MainWindowFixture fx;
  std::mutex m_mutex;
  std::vector<double> m_landed;
};

TEST_F(Navigation, PagesOneByOneForwardAndBackWithTheAudioSoughtToEachPage) {
  const Written& book = SharedPagedBook();
  Open(book.folder);
  ASSERT_EQ(W().PageList.GetItemCount(), 5);
  ASSERT_EQ(PageMark(), 0);
  // The five pages map to phrases 1 and 2 of heading 0, then to phrase 1 of headings 1, 2 and 3.
  const int pageRows[] = {book.ParRow(0, 1), book.ParRow(0, 2), book.ParRow(1, 1), book.ParRow(2, 1),
                          book.ParRow(3, 1)};
  for (int page = 1; page < 5; ++page) {
    MoveAndExpect([&] { fx.SendCommand(kCmdNextPage); }, pageRows[page], "next page " + std::to_string(page));
    EXPECT_EQ(PageMark(), page);
    EXPECT_TRUE(MenuEnabled(kCmdPreviousPage));
    // Next page is enabled only while the page index is below the last one, 4.
    EXPECT_EQ(MenuEnabled(kCmdNextPage), page < 4);
  }
  // At the last page the button pauses and plays on, without moving.
  {
    std::vector<int> states;
    W().MediaPlayer.SetPlayStateChangeHandler([&](int state) {
      states.push_back(state);
      W().OnPlayStateChange(state);
    });
    const int row = Mark();
    fx.ClickButton(kIdButtonNextPage);
    // Two changes are awaited, the pause and the resumed play, which the checks below expect in
    // that order.
    ASSERT_TRUE(PumpUntil([&] { return states.size() >= 2; }, 5000));
    EXPECT_EQ(states[0], COcx1_player::kPaused);
    EXPECT_EQ(states[1], COcx1_player::kPlaying);
    EXPECT_EQ(PageMark(), 4);
    EXPECT_EQ(Mark(), row);
    EXPECT_EQ(PlayState(), COcx1_player::kPlaying);
    EXPECT_FALSE(MenuEnabled(kCmdNextPage));
    W().MediaPlayer.SetPlayStateChangeHandler([this](int state) { W().OnPlayStateChange(state); });
  }
  for (int page = 3; page >= 0; --page) {
    MoveAndExpect([&] { fx.SendCommand(kCmdPreviousPage); }, pageRows[page],
                  "previous page " + std::to_string(page));
    EXPECT_EQ(PageMark(), page);
    EXPECT_EQ(MenuEnabled(kCmdPreviousPage), page > 0);
    EXPECT_TRUE(MenuEnabled(kCmdNextPage));
  }
  // At the first page the button leaves the selection where it is.
  fx.ClickButton(kIdButtonPreviousPage);
  // Nothing here is awaited, so the wait only gives a wrong move the time to show.
  PumpFor(200);
  EXPECT_EQ(PageMark(), 0);
  EXPECT_EQ(Mark(), pageRows[0]);
}

TEST_F(Navigation, ATypedPageIsFoundOnlyExactlyAsTheNccWritesIt) {
  const Written& book = SharedPagedBook();
  Open(book.folder);
  // Typed text must equal the page label exactly: `IV` misses `iv`, and a space before or after
  // `12` misses `12`.
  struct Case {
    std::string typed;
    int page;  // -1: not found
  } cases[] = {
      {"3", 2},  {"iv", 3}, {"IV", -1}, {"12 ", -1}, {" 12", -1},
      {"12", 4}, {"1", 0},  {"2", 1},   {"5", -1}};  // "2": the heading of "1", sought within its file
  const int pageRows[] = {book.ParRow(0, 1), book.ParRow(0, 2), book.ParRow(1, 1), book.ParRow(2, 1),
                          book.ParRow(3, 1)};
  // The prompt log records each dialog as its kind and texts joined by tabs.
  const std::string pagePrompt = "page\t" + UiTexts[13] + "\t" + UiTexts[14];
  for (const Case& c : cases) {
    SCOPED_TRACE("typed \"" + c.typed + "\"");
    // Clearing the prompts per case keeps answers and asked dialogs from leaking between cases.
    // The second queued answer is taken only when the not-found message shows.
    prompts::Reset();
    prompts::QueueAnswer("ok:" + c.typed);
    prompts::QueueAnswer("ok");  // the not-found message
    const int before = Mark();
    if (c.page >= 0) {
      MoveAndExpect([&] { fx.SendCommand(kCmdGoToPage); }, pageRows[c.page], "found");
      EXPECT_EQ(PageMark(), c.page);
      EXPECT_EQ(prompts::Asked(), (std::vector<std::string>{pagePrompt}));
    } else {
      fx.SendCommand(kCmdGoToPage);
      EXPECT_EQ(prompts::Asked(),
                (std::vector<std::string>{pagePrompt, "message\t" + UiTexts[37] + "\t" + UiTexts[36]}));
      EXPECT_EQ(Mark(), before);
      // After the message playback goes on.
      EXPECT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPlaying; }, 5000));
    }
  }
  // Cancelled: nothing moves and the player stays paused.
  prompts::Reset();
  prompts::QueueAnswer("cancel");
  const int before = Mark();
  fx.SendCommand(kCmdGoToPage);
  // The prompt paused playback and a cancel does not resume it; the 300 ms pump shows it stays
  // paused.
  EXPECT_EQ(PlayState(), COcx1_player::kPaused);
  PumpFor(300);
  EXPECT_EQ(PlayState(), COcx1_player::kPaused);
  EXPECT_EQ(Mark(), before);
}

TEST_F(Navigation, PagesOfARealBook) {
  const std::string folder = RealBook("daisy-brochure-en");
  if (folder.empty()) GTEST_SKIP() << "the real books are not there";
  Open(folder);
  ASSERT_GT(W().PageList.GetItemCount(), 3);
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    ForgetLandings();
    fx.SendCommand(kCmdNextPage);
    ASSERT_EQ(PageMark(), page);
    const std::string fragment = W().PageList.GetItemText(page, page_col::kFragment);
    ASSERT_TRUE(PumpUntil(
        [&] {
          // A page entry's fragment may name either the phrase's text id or its par id, so both
          // columns are compared.
          return (Cell(Mark(), par_col::kTextId) == fragment || Cell(Mark(), par_col::kParId) == fragment) &&
                 PlayState() == COcx1_player::kPlaying && LandedAt(Mark());
        },
        10000))
        << "fragment " << fragment << ", mark " << Mark() << ", landed at " << Landings();
  }
  ForgetLandings();
  fx.SendCommand(kCmdPreviousPage);
  EXPECT_EQ(PageMark(), 2);
  const std::string fragment = W().PageList.GetItemText(2, page_col::kFragment);
  EXPECT_TRUE(PumpUntil(
      [&] {
        return (Cell(Mark(), par_col::kTextId) == fragment || Cell(Mark(), par_col::kParId) == fragment) &&
               LandedAt(Mark());
      },
      10000));
}

TEST_F(Navigation, GroupsStepAndTheChosenGroupStarts) {
  const Written& book = SharedPagedBook();
  Open(book.folder);
  ASSERT_EQ(W().DivList.GetItemCount(), 3);
  EXPECT_TRUE(MenuEnabled(kCmdNextGroup));
  EXPECT_TRUE(MenuEnabled(kCmdPreviousGroup));
  // The three groups start at phrase 2 of heading 0 and at phrase 1 of headings 1 and 3.
  const int groupRows[] = {book.ParRow(0, 2), book.ParRow(1, 1), book.ParRow(3, 1)};
  // Right after opening, the first next-group already lands on group 0, whose row lies after the
  // opening position.
  for (int group = 0; group < 3; ++group)
    MoveAndExpect([&] { fx.SendCommand(kCmdNextGroup); }, groupRows[group],
                  "next group " + std::to_string(group));
  // At the last group the selection stays; playback goes on.
  fx.SendCommand(kCmdNextGroup);
  EXPECT_EQ(W().DivList.GetSelectionMark(), 2);
  EXPECT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPlaying; }, 5000));
  MoveAndExpect([&] { fx.SendCommand(kCmdPreviousGroup); }, groupRows[1], "previous group");
  MoveAndExpect([&] { fx.SendCommand(kCmdPreviousGroup); }, groupRows[0], "previous group again");
  // At the first group, previous-group keeps the selection at 0.
  fx.SendCommand(kCmdPreviousGroup);
  EXPECT_EQ(W().DivList.GetSelectionMark(), 0);
  // The panel's pick: that group starts and becomes the current one.
  MoveAndExpect([&] { W().SelectGroupFromPanel(2); }, groupRows[2], "picked group 2");
  EXPECT_EQ(W().DivList.GetSelectionMark(), 2);
  MoveAndExpect([&] { W().SelectGroupFromPanel(1); }, groupRows[1], "picked group 1");
  // Next-group from the picked group 1 reaches group 2, which shows the pick became the current
  // group.
  MoveAndExpect([&] { fx.SendCommand(kCmdNextGroup); }, groupRows[2], "next after the pick");
}

}  // namespace
