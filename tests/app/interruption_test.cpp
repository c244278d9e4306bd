// The interruption rule in its three forms, against a player that only
// records what it was told: which play states pause, when playback resumes,
// and what happens to the flag the panel and menu forms share.
#include "player/app/interruption.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Pause and play change the state as the hosted player does: pause only from
// playing, play from any state.
class FakePlayer : public InterruptiblePlayer {
 public:
  explicit FakePlayer(int state) : state(state) {}
  int PlayState() const override { return state; }
  void Pause() override {
    calls.push_back("pause");
    if (state == COcx1_player::kPlaying) state = COcx1_player::kPaused;
  }
  void Play() override {
    calls.push_back("play");
    state = COcx1_player::kPlaying;
  }
  int state;
  std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;
constexpr int kPlaying = COcx1_player::kPlaying;
constexpr int kPaused = COcx1_player::kPaused;
constexpr int kStopped = COcx1_player::kStopped;
constexpr int kEnded = COcx1_player::kMediaEnded;
constexpr int kScanReverse = COcx1_player::kScanReverse;

struct DialogCase {
  const char* name;
  int state;
  bool autoPlay;
  DialogInterruption::PauseWhen when;
  Calls calls;   // what the player is told over the whole interruption
  int endState;  // the state afterwards
};
void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

class DialogForm : public testing::TestWithParam<DialogCase> {};

TEST_P(DialogForm, PausesBeforeAndResumesOnlyWithAutoPlayWhenStillPaused) {
  const DialogCase& c = GetParam();
  FakePlayer player(c.state);
  { DialogInterruption interruption(player, c.autoPlay, c.when); }
  EXPECT_EQ(player.calls, c.calls);
  EXPECT_EQ(player.state, c.endState);
}

using When = DialogInterruption::PauseWhen;
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogForm,
    testing::Values(
        DialogCase{"PlayingWithAutoPlay", kPlaying, true, When::kNotEnded, {"pause", "play"}, kPlaying},
        DialogCase{"PlayingWithoutAutoPlay", kPlaying, false, When::kNotEnded, {"pause"}, kPaused},
        // A paused player is paused again and, with AutoPlay, plays afterwards.
        DialogCase{"PausedWithAutoPlay", kPaused, true, When::kNotEnded, {"pause", "play"}, kPlaying},
        // A stopped player stays stopped: pausing leaves it stopped, so it is not paused afterwards.
        DialogCase{"StoppedWithAutoPlay", kStopped, true, When::kNotEnded, {"pause"}, kStopped},
        DialogCase{"EndedIsLeftAlone", kEnded, true, When::kNotEnded, {}, kEnded},
        DialogCase{"ColourFormPlaying", kPlaying, true, When::kPlaying, {"pause", "play"}, kPlaying},
        DialogCase{"ColourFormPausedIsLeftAlone", kPaused, true, When::kPlaying, {}, kPaused},
        DialogCase{"ColourFormScanningIsLeftAlone", kScanReverse, true, When::kPlaying, {}, kScanReverse}),
    [](const testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

TEST(DialogFormResume, ResumesOnceAndNotWhenTheReaderStartedOrStoppedMeanwhile) {
  {
    FakePlayer player(kPlaying);
    DialogInterruption interruption(player, true);
    EXPECT_TRUE(interruption.Paused());
    interruption.Resume();
    interruption.Resume();
    EXPECT_EQ(player.calls, (Calls{"pause", "play"}));
  }
  {
    // The reader stopped playback inside the dialog: it stays stopped.
    FakePlayer player(kPlaying);
    {
      DialogInterruption interruption(player, true);
      player.state = kStopped;
    }
    EXPECT_EQ(player.calls, (Calls{"pause"}));
  }
  {
    // AutoPlay is the one at the pause, not a later change.
    FakePlayer player(kPlaying);
    DialogInterruption interruption(player, false);
    interruption.Resume();
    EXPECT_EQ(player.state, kPaused);
  }
}

struct PanelCase {
  const char* name;
  int state;
  bool autoPlay;
  bool pendingBefore;
  Calls pauseCalls;
  bool pendingAfterPause;
  int stateAtClose;  // the state when the panel closes
  bool playsAtClose;
};
void PrintTo(const PanelCase& c, std::ostream* os) { *os << c.name; }

class PanelForm : public testing::TestWithParam<PanelCase> {};

TEST_P(PanelForm, PausesAtOpenAndResumesAtCloseByTheSharedFlag) {
  const PanelCase& c = GetParam();
  FakePlayer player(c.state);
  bool pending = c.pendingBefore;
  PauseForPanel(player, c.autoPlay, pending);
  EXPECT_EQ(player.calls, c.pauseCalls);
  EXPECT_EQ(pending, c.pendingAfterPause);
  player.calls.clear();
  player.state = c.stateAtClose;
  ResumeAfterPanel(player, pending);
  EXPECT_EQ(player.calls, c.playsAtClose ? Calls{"play"} : Calls{});
  EXPECT_FALSE(pending);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PanelForm,
    testing::Values(PanelCase{"PlayingWithAutoPlay", kPlaying, true, false, {"pause"}, true, kPaused, true},
                    PanelCase{
                        "PlayingWithoutAutoPlay", kPlaying, false, false, {"pause"}, false, kPaused, false},
                    // An ended medium is not paused and the flag stays as it was.
                    PanelCase{"EndedKeepsTheFlagClear", kEnded, true, false, {}, false, kEnded, false},
                    PanelCase{"EndedKeepsTheFlagSet", kEnded, true, true, {}, true, kPaused, true},
                    // The reader started playback inside the panel: no second start.
                    PanelCase{"PlayingAgainAtClose", kPlaying, true, false, {"pause"}, true, kPlaying, false},
                    PanelCase{"StoppedAtClose", kPlaying, true, false, {"pause"}, true, kStopped, false}),
    [](const testing::TestParamInfo<PanelCase>& info) { return std::string(info.param.name); });

struct MenuCase {
  const char* name;
  int state;
  bool autoPlay;
  bool pendingBefore;
  bool menuClosed;
  Calls calls;
  bool pendingAfter;
};
void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class MenuForm : public testing::TestWithParam<MenuCase> {};

TEST_P(MenuForm, OneMenuMessage) {
  const MenuCase& c = GetParam();
  FakePlayer player(c.state);
  bool pending = c.pendingBefore;
  OnMenuInterruption(player, c.autoPlay, pending, c.menuClosed);
  EXPECT_EQ(player.calls, c.calls);
  EXPECT_EQ(pending, c.pendingAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuForm,
    testing::Values(MenuCase{"OpenWhilePlayingWithAutoPlay", kPlaying, true, false, false, {"pause"}, true},
                    MenuCase{
                        "OpenWhilePlayingWithoutAutoPlay", kPlaying, false, false, false, {"pause"}, false},
                    MenuCase{"OpenWhileScanningBackward", kScanReverse, true, false, false, {"pause"}, true},
                    MenuCase{"OpenWhilePausedLeavesAllAlone", kPaused, true, false, false, {}, false},
                    MenuCase{"OpenWhilePausedKeepsTheFlag", kPaused, true, true, false, {}, true},
                    MenuCase{"CloseResumes", kPaused, true, true, true, {"play"}, false},
                    MenuCase{"ClosePausedByTheReaderStaysPaused", kPaused, true, false, true, {}, false},
                    MenuCase{"CloseStoppedClearsTheFlag", kStopped, true, true, true, {}, false},
                    MenuCase{"CloseEndedClearsTheFlag", kEnded, true, true, true, {}, false}),
    [](const testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

TEST(MenuFormSequence, OpeningPausesAndClosingWithoutACommandResumesOnlyWithAutoPlay) {
  for (const bool autoPlay : {true, false}) {
    FakePlayer player(kPlaying);
    bool pending = false;
    OnMenuInterruption(player, autoPlay, pending, false);  // the bar opens
    OnMenuInterruption(player, autoPlay, pending, false);  // a sub-menu opens
    OnMenuInterruption(player, autoPlay, pending, true);   // the bar closes
    EXPECT_EQ(player.state, autoPlay ? kPlaying : kPaused) << "AutoPlay " << autoPlay;
    EXPECT_FALSE(pending);
  }
}

}  // namespace
