// The popup panel on the real main window: each panel opens at its button
// with its control focused, Esc gives the focus back by the panel's table and
// resumes by the interruption rule, the keys of the panel belong to it, the
// sliders set the player's volume and rate, and the heading tree in the
// panel is walked by the two heading buttons. Real WebKit and GStreamer.
#include "player/app/popup_panel.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/dataview.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "platform/prompts.h"
#include "player/app/accessible_name.h"
#include "player/app/control_ids.h"
#include "player/app/global_settings.h"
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

using spoken_book::SharedStandardBook;
using spoken_book::Written;

// --- the sliders' values, without a window ---

struct SliderCase {
  const char* name;
  int position;
  int volume;              // of the volume slider at that position
  double rate;             // of the speed slider at that position
  const char* rateGerman;  // the rate as a screen reader says it
  const char* rateEnglish;
};
void PrintTo(const SliderCase& c, std::ostream* os) { *os << c.name; }
const SliderCase kSliderCases[] = {
    {"Top", 0, 100, 2.0, "2,0", "2.0"},           {"OneDown", 1, 90, 1.9, "1,9", "1.9"},
    {"VolumeBottom", 10, 0, 1.0, "1,0", "1.0"},   {"NineteenDown", 19, -90, 0.1, "0,1", "0.1"},
    {"SpeedBottom", 20, -100, 0.1, "0,1", "0.1"},
};

class SliderValues : public ::testing::TestWithParam<SliderCase> {};

TEST_P(SliderValues, TopIsLoudestAndFastestAndTheBottomNeverStops) {
  if (GetParam().position <= 10) {
    EXPECT_EQ(CChild::VolumeOfPosition(GetParam().position), GetParam().volume);
  }
  EXPECT_NEAR(CChild::RateOfPosition(GetParam().position), GetParam().rate, 1e-6);
  EXPECT_GT(CChild::RateOfPosition(GetParam().position), 0.0);
}

TEST_P(SliderValues, AScreenReaderHearsTheVolumeAndTheRateInTheLanguagesTerms) {
  const SliderCase& c = GetParam();
  const int language = LanguageIndex;
  if (c.position <= 10) {
    EXPECT_EQ(CChild::VolumeText(c.position), std::to_string(c.volume));
  }
  LanguageIndex = 0;
  EXPECT_EQ(CChild::RateText(c.position), c.rateGerman);
  LanguageIndex = 1;
  EXPECT_EQ(CChild::RateText(c.position), c.rateEnglish);
  LanguageIndex = language;
}

INSTANTIATE_TEST_SUITE_P(Positions, SliderValues, ::testing::ValuesIn(kSliderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the panel on the main window ---

class PopupPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteScrambledLines(DataFolder + "AResume.rv", {}));
    W().AutoPlay = true;
    W().PlaybackVolume = 50;
  }
  void TearDown() override {
    GlobalSettings.AlwaysShowTree = 1;
    GlobalSettings.TreeShown = 1;
  }

  CFennick2Dlg& W() { return fx.Window(); }
  CChild& P() { return *W().Panel; }
  int PlayState() { return W().MediaPlayer.get_playState(); }
  int Heading() { return toc::HeadingIndex(W().TocTree, W().TocTree->GetSelection()); }
  int Mark() { return W().ParList.GetSelectionMark(); }

  // The heading tree lives in the panel, as the init sets it up when the
  // settings say the tree is not docked.
  void TreeInPanel() {
    GlobalSettings.AlwaysShowTree = 0;
    GlobalSettings.TreeShown = 0;
    W().TocTree = P().Tree();
    W().LayoutControls();
  }

  void OpenBook() {
    prompts::QueueAnswer(SharedStandardBook().folder + "ncc.html");
    fx.SendCommand(kCmdOpenBook);
    ASSERT_TRUE(W().BookOpen);
    ASSERT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPlaying; }, 15000)) << "playing";
  }

  // A key typed into the panel: its char hook first, as wx hands on a key.
  // True when the panel took it.
  bool PanelKey(int keyCode) {
    wxWindow* focus = wxWindow::FindFocus();
    wxKeyEvent hook(wxEVT_CHAR_HOOK);
    hook.m_keyCode = keyCode;
    hook.SetEventObject(focus ? focus : &P());
    return P().GetEventHandler()->ProcessEvent(hook) && !hook.GetSkipped();
  }

  bool FocusIs(wxWindow* window, int ms = 10000) {
    return PumpUntil([&] { return wxWindow::FindFocus() == window; }, ms);
  }

  MainWindowFixture fx;
};

struct OpenerCase {
  const char* name;
  int button;   // the button that opens it
  int code;     // the panel it shows
  int control;  // the control shown and focused
  int caption;  // UiTexts index of the caption, 0 for none
  wxSize size;
};
void PrintTo(const OpenerCase& c, std::ostream* os) { *os << c.name; }
const OpenerCase kOpeners[] = {
    {"Volume", kIdButtonVolume, kPanelVolume, kIdPanelVolumeSlider, 0, wxSize(45, 150)},
    {"Speed", kIdButtonSpeed, kPanelSpeed, kIdPanelSpeedSlider, 0, wxSize(45, 150)},
    {"Headings", kIdButtonHeadings, kPanelHeadings, kIdPanelTree, 259, wxSize(400, 400)},
    {"Groups", kIdButtonGroups, kPanelGroups, kIdPanelGroupList, 257, wxSize(400, 400)},
};

class PanelOpeners : public PopupPanel, public ::testing::WithParamInterface<OpenerCase> {};

TEST_P(PanelOpeners, OpenAtTheirButtonWithTheControlFocusedAndEscGivesTheFocusBackToIt) {
  const OpenerCase& c = GetParam();
  TreeInPanel();
  ASSERT_NO_FATAL_FAILURE(OpenBook());
  if (c.code == kPanelGroups)
    for (const char* group : {"Erste Gruppe", "Zweite Gruppe"})
      W().DivList.AppendRow({group, "h2.smil", "p2_0", "2"});
  // The focus is in the text view, not at the button.
  W().OnFocusTextView();
  fx.ClickButton(c.button);

  ASSERT_TRUE(PumpUntil([&] { return P().IsShown(); }, 10000)) << "the panel shown";
  EXPECT_EQ(P().PanelCode(), c.code);
  wxWindow* control = P().FindWindow(c.control);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control, P().Control(c.code));
  // The panel shows first; its control comes with the focus once the panel is active.
  EXPECT_TRUE(PumpUntil([&] { return control->IsShown(); }, 10000));
  for (int other :
       {kPanelVolume, kPanelHeadings, kPanelGroups, kPanelBookmarks, kPanelSearchTerms, kPanelSpeed})
    if (other != c.code) {
      EXPECT_FALSE(P().Control(other)->IsShown()) << "code " << other;
    }
  EXPECT_TRUE(FocusIs(control)) << "the panel's control focused";
  EXPECT_EQ(P().GetScreenPosition(), W().Button(c.button)->GetScreenPosition());
  EXPECT_EQ(P().GetSize(), c.size);
  EXPECT_EQ(control->GetSize(), P().GetClientSize());
  // The caption, and the name a screen reader reads for the control.
  // A slider's panel and the slider are named by the button that opens them.
  const std::string caption =
      c.caption ? UiTexts[c.caption] : W().Button(c.button)->GetToolTipText().utf8_string();
  EXPECT_EQ(P().GetTitle().utf8_string(), caption);
  EXPECT_EQ(a11y::AccessibleName(control), caption);
  // Opened paused.
  EXPECT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPaused; }, 5000)) << "paused";

  // Enter does nothing; Esc closes and gives the focus to the button, and
  // playback goes on (AutoPlay paused it).
  EXPECT_TRUE(PanelKey(WXK_RETURN));
  EXPECT_TRUE(P().IsShown());
  EXPECT_TRUE(PanelKey(WXK_ESCAPE));
  EXPECT_FALSE(P().IsShown());
  EXPECT_TRUE(FocusIs(W().Button(c.button))) << "focus back at button " << c.button;
  EXPECT_FALSE(W().ResumePending);
  EXPECT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPlaying; }, 5000)) << "resumed";
}

INSTANTIATE_TEST_SUITE_P(Buttons, PanelOpeners, ::testing::ValuesIn(kOpeners),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PopupPanel, EscResumesOnlyWhenAutomaticPlaybackPausedIt) {
  ASSERT_NO_FATAL_FAILURE(OpenBook());
  W().AutoPlay = false;
  fx.ClickButton(kIdButtonVolume);
  ASSERT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPaused; }, 5000));
  EXPECT_FALSE(W().ResumePending);
  EXPECT_TRUE(PanelKey(WXK_ESCAPE));
  EXPECT_TRUE(FocusIs(W().Button(kIdButtonVolume)));
  // Still paused a while after (the player reports a play at once).
  EXPECT_FALSE(PumpUntil([&] { return PlayState() == COcx1_player::kPlaying; }, 1500));
}

TEST_F(PopupPanel, TheCloseBoxOnlyHidesThePanel) {
  ASSERT_NO_FATAL_FAILURE(OpenBook());
  W().OnFocusTextView();
  fx.ClickButton(kIdButtonSpeed);
  ASSERT_TRUE(PumpUntil([&] { return P().IsShown() && PlayState() == COcx1_player::kPaused; }, 5000));
  P().Close();
  EXPECT_FALSE(P().IsShown());
  EXPECT_TRUE(W().ResumePending);
  EXPECT_FALSE(PumpUntil([&] { return PlayState() == COcx1_player::kPlaying; }, 1500));
}

TEST_F(PopupPanel, TheGroupsButtonInABookWithoutGroupsPausesAndOpensNothing) {
  ASSERT_NO_FATAL_FAILURE(OpenBook());
  ASSERT_EQ(W().DivList.GetItemCount(), 0);
  fx.ClickButton(kIdButtonGroups);
  EXPECT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPaused; }, 5000)) << "paused";
  EXPECT_FALSE(P().IsShown());
  EXPECT_EQ(P().GroupList()->GetCount(), 0u);
}

TEST_F(PopupPanel, TheBookmarksPanelGivesTheFocusBackToTheWindowThatHadItOrElseToItsButton) {
  ASSERT_NO_FATAL_FAILURE(OpenBook());
  // The window that had the focus is still there.
  W().CurrentTextField->SetFocus();
  ASSERT_TRUE(FocusIs(W().CurrentTextField));
  W().FocusBeforePanel = W().CurrentTextField;
  const wxPoint at = W().Button(kIdButtonBookmarks)->GetScreenPosition();
  P().SetEntries(kPanelBookmarks, {"Kapitel 1", "Kapitel 3"});
  P().ShowPanel(kPanelBookmarks, at.x, at.y);
  EXPECT_TRUE(FocusIs(P().BookmarkList()));
  EXPECT_EQ(a11y::AccessibleName(P().BookmarkList()), UiTexts[256]);
  EXPECT_TRUE(PanelKey(WXK_ESCAPE));
  EXPECT_TRUE(FocusIs(W().CurrentTextField));

  // It has gone meanwhile.
  auto* gone = new wxTextCtrl(W().ClientPanel(), wxID_ANY, "");
  W().FocusBeforePanel = gone;
  P().ShowPanel(kPanelBookmarks, at.x, at.y);
  EXPECT_TRUE(FocusIs(P().BookmarkList()));
  delete gone;
  EXPECT_TRUE(PanelKey(WXK_ESCAPE));
  EXPECT_TRUE(FocusIs(W().Button(kIdButtonBookmarks)));
}

TEST_F(PopupPanel, TheBookmarksAndSearchListsHandTheChosenEntryToTheirHandlers) {
  std::vector<std::string> chosen;
  P().OnBookmarkChosen = [&](int i) { chosen.push_back("bookmark " + std::to_string(i)); };
  P().OnSearchHitChosen = [&](int i) { chosen.push_back("hit " + std::to_string(i)); };
  P().SetEntries(kPanelBookmarks, {"a", "b", "c"});
  P().SetEntries(kPanelSearchTerms, {"x", "y"});
  P().SelectEntry(kPanelBookmarks, 1);  // the program's own choice: no handler
  EXPECT_TRUE(chosen.empty());
  // The reader's moves: the list's selection event.
  for (auto [list, entry] : {std::pair{P().BookmarkList(), 2}, std::pair{P().SearchList(), 1}}) {
    list->SetSelection(entry);
    wxCommandEvent event(wxEVT_LISTBOX, list->GetId());
    event.SetEventObject(list);
    event.SetInt(entry);
    list->GetEventHandler()->ProcessEvent(event);
  }
  EXPECT_EQ(chosen, (std::vector<std::string>{"bookmark 2", "hit 1"}));
}

TEST_F(PopupPanel, SpaceInThePanelPausesAndContinues) {
  ASSERT_NO_FATAL_FAILURE(OpenBook());
  fx.ClickButton(kIdButtonVolume);
  ASSERT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPaused; }, 5000));
  EXPECT_TRUE(PanelKey(WXK_SPACE));
  EXPECT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPlaying; }, 5000)) << "continued";
  EXPECT_TRUE(PanelKey(WXK_SPACE));
  EXPECT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPaused; }, 5000)) << "paused again";
  EXPECT_TRUE(P().IsShown());
}

// The reader moves a slider: its position changes, then it reports the move.
void MoveSlider(wxSlider* slider, int position) {
  slider->SetValue(position);
  wxCommandEvent event(wxEVT_SLIDER, slider->GetId());
  event.SetEventObject(slider);
  event.SetInt(position);
  slider->GetEventHandler()->ProcessEvent(event);
}

TEST_F(PopupPanel, TheVolumeSlidersTopIsFullVolumeAndItsBottomSilence) {
  ASSERT_NO_FATAL_FAILURE(OpenBook());
  fx.ClickButton(kIdButtonVolume);
  MoveSlider(P().VolumeSlider(), 0);
  EXPECT_EQ(W().MediaPlayer.get_settings()->get_volume(), 100);
  MoveSlider(P().VolumeSlider(), 10);
  EXPECT_EQ(W().MediaPlayer.get_settings()->get_volume(), 0);
  MoveSlider(P().VolumeSlider(), 5);
  EXPECT_EQ(W().MediaPlayer.get_settings()->get_volume(), 50);
}

TEST_F(PopupPanel, TheSpeedSlidersBottomPlaysAtATenthAndItsTopAtTwice) {
  ASSERT_NO_FATAL_FAILURE(OpenBook());
  fx.ClickButton(kIdButtonSpeed);
  MoveSlider(P().SpeedSlider(), 20);
  EXPECT_NEAR(W().MediaPlayer.get_settings()->get_rate(), 0.1, 1e-6);
  MoveSlider(P().SpeedSlider(), 0);
  EXPECT_NEAR(W().MediaPlayer.get_settings()->get_rate(), 2.0, 1e-6);
  MoveSlider(P().SpeedSlider(), 10);
  EXPECT_NEAR(W().MediaPlayer.get_settings()->get_rate(), 1.0, 1e-6);
}

TEST_F(PopupPanel, TheGroupPickedInThePanelBecomesTheCurrentGroup) {
  ASSERT_NO_FATAL_FAILURE(OpenBook());
  for (const char* group : {"Erste Gruppe", "Zweite Gruppe"})
    W().DivList.AppendRow({group, "h2.smil", "p2_0", "2"});
  fx.ClickButton(kIdButtonGroups);
  ASSERT_TRUE(PumpUntil([&] { return P().IsShown(); }, 5000));
  ASSERT_EQ(P().GroupList()->GetCount(), 2u);
  EXPECT_EQ(P().GroupList()->GetString(1).utf8_string(), "Zweite Gruppe");
  // The reader moves to the second entry.
  P().GroupList()->SetSelection(1);
  wxCommandEvent event(wxEVT_LISTBOX, kIdPanelGroupList);
  event.SetEventObject(P().GroupList());
  event.SetInt(1);
  P().GroupList()->GetEventHandler()->ProcessEvent(event);
  EXPECT_EQ(W().DivList.GetSelectionMark(), 1);
}

TEST_F(PopupPanel, F6InTheHeadingPanelGoesToTheTextViewWithoutResuming) {
  TreeInPanel();
  ASSERT_NO_FATAL_FAILURE(OpenBook());
  W().CurrentTextField->SetFocus();
  fx.SendCommand(kCmdNavigationSwitch);
  ASSERT_TRUE(PumpUntil([&] { return P().IsShown() && PlayState() == COcx1_player::kPaused; }, 5000));
  EXPECT_EQ(P().PanelCode(), kPanelHeadings);
  EXPECT_EQ(P().GetScreenPosition(), W().Button(kIdButtonHeadings)->GetScreenPosition());
  EXPECT_TRUE(FocusIs(P().Tree()));
  EXPECT_TRUE(PanelKey(WXK_F6));
  EXPECT_FALSE(P().IsShown());
  EXPECT_TRUE(FocusIs(W().TextViewWindow()) || W().OnQueryFocus() == (kQueryFocusTag | kIdTextView));
  EXPECT_FALSE(PumpUntil([&] { return PlayState() == COcx1_player::kPlaying; }, 1500)) << "not resumed";
}

TEST_F(PopupPanel, F6OutsideTheHeadingPanelIsTheControlsOwn) {
  ASSERT_NO_FATAL_FAILURE(OpenBook());
  fx.ClickButton(kIdButtonVolume);
  EXPECT_FALSE(PanelKey(WXK_F6));
  EXPECT_TRUE(P().IsShown());
}

TEST_F(PopupPanel, WithTheTreeDockedTheHeadingButtonOnlyMovesTheFocusIntoIt) {
  ASSERT_NO_FATAL_FAILURE(OpenBook());
  ASSERT_EQ(W().TocTree, W().DockedTree);
  fx.ClickButton(kIdButtonHeadings);
  EXPECT_TRUE(FocusIs(W().DockedTree) || wxWindow::FindFocus()->GetParent() == W().DockedTree);
  EXPECT_FALSE(P().IsShown());
  EXPECT_EQ(PlayState(), COcx1_player::kPlaying);
}

TEST_F(PopupPanel, WithTheTreeDockedTheHeadingButtonsWalkTheDockedTreeInReadingOrder) {
  ASSERT_NO_FATAL_FAILURE(OpenBook());
  ASSERT_EQ(W().TocTree, W().DockedTree);
  ASSERT_EQ(Heading(), 0);
  // The standard book: heading 0 with its child 1, then 2 and 3; the child
  // is reached also when its parent was collapsed.
  W().DockedTree->Collapse(toc::FirstItem(W().DockedTree));
  auto firstRow = [&](int heading) { return SharedStandardBook().ParRow(heading, 0); };
  const struct {
    int button, heading;
  } steps[] = {{kIdButtonNextHeading, 1},     {kIdButtonNextHeading, 2},     {kIdButtonNextHeading, 3},
               {kIdButtonNextHeading, 3},     {kIdButtonPreviousHeading, 2}, {kIdButtonPreviousHeading, 1},
               {kIdButtonPreviousHeading, 0}, {kIdButtonPreviousHeading, 0}};
  for (const auto& step : steps) {
    fx.ClickButton(step.button);
    EXPECT_EQ(Heading(), step.heading);
    EXPECT_EQ(Mark(), firstRow(step.heading)) << "heading " << step.heading;
    // Started, not silenced: the heading's file is loaded and plays.
    EXPECT_FALSE(W().MediaPlayer.get_URL().empty()) << "heading " << step.heading;
    EXPECT_EQ(PlayState(), COcx1_player::kPlaying) << "heading " << step.heading;
  }
  // The panel's own tree stays empty.
  EXPECT_FALSE(toc::FirstItem(P().Tree()).IsOk());
}

TEST_F(PopupPanel, WithoutABookTheHeadingButtonDoesNothing) {
  TreeInPanel();
  W().OnFocusTextView();
  fx.ClickButton(kIdButtonHeadings);
  EXPECT_FALSE(P().IsShown());
}

TEST_F(PopupPanel, TheHeadingButtonsWalkThePanelsTreeWhileThePanelIsHidden) {
  TreeInPanel();
  ASSERT_NO_FATAL_FAILURE(OpenBook());
  ASSERT_FALSE(P().IsShown());
  ASSERT_EQ(Heading(), 0);
  auto firstRow = [&](int heading) { return SharedStandardBook().ParRow(heading, 0); };
  const struct {
    int button, heading;
  } steps[] = {{kIdButtonNextHeading, 1},
               {kIdButtonNextHeading, 2},
               {kIdButtonPreviousHeading, 1},
               {kIdButtonPreviousHeading, 0}};
  for (const auto& step : steps) {
    fx.ClickButton(step.button);
    PumpFor(300);
    EXPECT_EQ(Heading(), step.heading);
    EXPECT_EQ(Mark(), firstRow(step.heading)) << "heading " << step.heading;
    EXPECT_EQ(PlayState(), COcx1_player::kPlaying) << "heading " << step.heading;
  }
}

TEST_F(PopupPanel, TheHeadingButtonsWalkThePanelsTreeInReadingOrder) {
  TreeInPanel();
  ASSERT_NO_FATAL_FAILURE(OpenBook());
  // The standard book: heading 0 with its child 1, then 2 and 3.
  fx.SendCommand(kCmdNavigationSwitch);
  ASSERT_TRUE(PumpUntil([&] { return P().IsShown(); }, 5000));
  ASSERT_EQ(Heading(), 0);
  auto firstRow = [&](int heading) { return SharedStandardBook().ParRow(heading, 0); };
  for (int expected : {1, 2, 3, 3}) {
    fx.ClickButton(kIdButtonNextHeading);
    EXPECT_EQ(Heading(), expected);
    EXPECT_EQ(Mark(), firstRow(expected)) << "heading " << expected;
    // Started once: a second start would empty the player's address and
    // find the phrase selected already, and nothing would play.
    EXPECT_FALSE(W().MediaPlayer.get_URL().empty()) << "heading " << expected;
    EXPECT_EQ(PlayState(), COcx1_player::kPlaying) << "heading " << expected;
  }
  // Back: into the child of heading 0 again, though it was collapsed.
  P().Tree()->Collapse(toc::FirstItem(P().Tree()));
  for (int expected : {2, 1, 0, 0}) {
    fx.ClickButton(kIdButtonPreviousHeading);
    EXPECT_EQ(Heading(), expected);
    EXPECT_EQ(Mark(), firstRow(expected)) << "heading " << expected;
    PumpFor(300);  // a notification the toolkit sends later must start nothing anew
    EXPECT_FALSE(W().MediaPlayer.get_URL().empty()) << "heading " << expected;
    EXPECT_EQ(PlayState(), COcx1_player::kPlaying) << "heading " << expected;
  }
  EXPECT_TRUE(P().Tree()->IsExpanded(toc::FirstItem(P().Tree())));
}

TEST_F(PopupPanel, ExpandToLastOpensTheLastBranchDownToALeaf) {
  TreeInPanel();
  HeadingTreeCtrl* tree = P().Tree();
  tree->SetHeadings({{"a", 0, -1}, {"a1", 1, 0}, {"a2", 2, 0}, {"a21", 3, 2}, {"b", 4, -1}, {"b1", 5, 4}});
  const wxDataViewItem a = toc::FindByHeadingIndex(tree, 0);
  const wxDataViewItem a2 = toc::FindByHeadingIndex(tree, 2);
  const wxDataViewItem a21 = toc::FindByHeadingIndex(tree, 3);
  const wxDataViewItem b = toc::FindByHeadingIndex(tree, 4);
  P().ExpandToLast(a);
  EXPECT_TRUE(tree->IsExpanded(a));
  EXPECT_TRUE(tree->IsExpanded(a2));
  EXPECT_FALSE(tree->IsExpanded(b));
  P().ExpandToLast(a21);  // a leaf: nothing to open
  P().ExpandToLast(wxDataViewItem());
  tree->DeleteAllItems();
}

}  // namespace
