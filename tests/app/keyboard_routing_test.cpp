// Where a key goes in the real main window: real key presses through the X
// server (XTest) into the focused control, the fixed keys after the key
// profile's shortcuts, the Tab ring, F6, the menu bar's keys and the pause
// while a menu is open.
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/dataview.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/webview.h>
#include <wx/wx.h>

#include <string>
#include <vector>

#include "platform/gtk_widgets.h"
#include "platform/help_viewer.h"
#include "platform/ini_profile.h"
#include "platform/prompts.h"
#include "platform/text_view.h"
#include "platform/virtual_keys.h"
#include "player/app/control_ids.h"
#include "player/app/global_settings.h"
#include "player/app/heading_tree_ctrl.h"
#include "player/app/main_window.h"
#include "player/app/popup_panel.h"
#include "player/book/folders.h"
#include "player/book/scrambled_file.h"
#include "support/book_spoken_book.h"
#include "support/gui_command_recorder.h"
#include "support/gui_main_window.h"
#include "support/temp_folder.h"
#include "support/wx_test_env.h"

namespace {

constexpr int kWaitMs = 20000;

// A page much taller and wider than the view, with a link now and then.
std::string LongPage() {
  std::string body;
  for (int i = 0; i < 200; ++i) {
    body += "<p id=\"p" + std::to_string(i) + "\" style=\"white-space:nowrap\">Paragraph " +
            std::to_string(i) + " of a page that is much taller than the view" +
            std::string(i == 0 ? 300 : 0, '.');
    if (i % 20 == 0) body += " <a href=\"#p" + std::to_string(i + 1) + "\">next</a>";
    body += "</p>\n";
  }
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Long</title></head><body>" + body +
         "</body></html>\n";
}

// What a page's scroll keys did, read back from the page.
struct Scroll {
  int top = -1, left = -1;
};

Scroll ScrollOf(const std::function<std::string(const std::string&)>& run) {
  const std::string out = run("String(Math.round(window.scrollY))+','+String(Math.round(window.scrollX))");
  Scroll s;
  if (sscanf(out.c_str(), "%d,%d", &s.top, &s.left) != 2) s = {};
  return s;
}

class KeyboardRouting : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = GlobalSettings;
    window = &fx.Window();
    window->SetSize(0, 0, 900, 700);
    folder.Write("long.html", LongPage());
    completed = 0;
    window->TextView->OnDocumentComplete = [this](const std::string& address) {
      window->OnDocumentComplete(address);
      ++completed;
    };
  }
  void TearDown() override {
    help_viewer::CloseHelp();
    GlobalSettings = saved;
  }
  void ShowLongPage() {
    const int before = completed;
    window->TextView->Navigate(folder.Path() + "long.html");
    ASSERT_TRUE(PumpUntil([&] { return completed > before; }, kWaitMs)) << "the long page to load";
  }
  Scroll PageScroll() {
    return ScrollOf([this](const std::string& s) { return window->TextView->RunScript(s).value_or(""); });
  }
  int FocusedId() { return static_cast<int>(window->OnQueryFocus() & 0xFFFFu); }
  void Press(int key, int modifiers = 0) {
    sim.Char(key, modifiers);
    PumpFor(30);
  }
  // Puts the focus on a control with the id and waits until it has it.
  void FocusOn(int id) {
    if (id == kIdTextView)
      window->OnFocusTextView();
    else
      window->FindWindow(id)->SetFocus();
    fx.TakeKeyboardFocus();
    ASSERT_TRUE(PumpUntil([&] { return FocusedId() == id; }, kWaitMs)) << "the focus on " << id;
  }
  void Settings(bool hideText, bool hideButtons, bool treeShown) {
    GlobalSettings.HideCurrentTextLine = hideText;
    GlobalSettings.HideButtons = hideButtons;
    GlobalSettings.TreeShown = treeShown;
    window->LayoutControls();
    PumpFor(50);
  }

  GlobalSettingsValues saved;
  MainWindowFixture fx;
  TempFolder folder;
  CFennick2Dlg* window = nullptr;
  int completed = 0;
  wxUIActionSimulator sim;
};

// The scroll keys of a page, pressed one after the other, and what each
// must have done to the scroll position.
struct ScrollStep {
  const char* name;
  int key;
  int modifiers;
  // -1 less, +1 more, 0 at the start (0), 2 far down
  int vertical;
  int horizontal;
};

const ScrollStep kScrollSteps[] = {
    {"Page Down", WXK_PAGEDOWN, 0, +1, 0}, {"Down", WXK_DOWN, 0, +1, 0}, {"Up", WXK_UP, 0, -1, 0},
    {"Right", WXK_RIGHT, 0, 0, +1},        {"Left", WXK_LEFT, 0, 0, -1}, {"End", WXK_END, 0, 2, 0},
    {"Page Up", WXK_PAGEUP, 0, -1, 0},     {"Home", WXK_HOME, 0, 0, 0},
};

bool StepDone(const ScrollStep& step, const Scroll& before, const Scroll& now, int maxTop = 2000) {
  switch (step.vertical) {
    case +1:
      if (now.top <= before.top) return false;
      break;
    case -1:
      if (now.top >= before.top) return false;
      break;
    case 2:
      if (now.top < maxTop) return false;
      break;
    default:
      if (step.horizontal == 0 && now.top != 0) return false;
  }
  if (step.horizontal == +1 && now.left <= before.left) return false;
  if (step.horizontal == -1 && now.left >= before.left) return false;
  return true;
}

}  // namespace

TEST_F(KeyboardRouting, ScrollKeysInTheTextViewScrollThePage) {
  ShowLongPage();
  FocusOn(kIdTextView);
  ASSERT_EQ(PageScroll().top, 0);
  for (const ScrollStep& step : kScrollSteps) {
    const Scroll before = PageScroll();
    Press(step.key, step.modifiers);
    EXPECT_TRUE(PumpUntil([&] { return StepDone(step, before, PageScroll()); }, kWaitMs))
        << step.name << ": from " << before.top << "," << before.left << " to " << PageScroll().top << ","
        << PageScroll().left;
    // The keys stay in the page.
    EXPECT_EQ(FocusedId(), kIdTextView) << step.name;
  }
}

// The help's page carries a caret (for a screen reader to read by): the
// keys move it, and the page follows it.
const ScrollStep kHelpSteps[] = {
    {"Page Down", WXK_PAGEDOWN, 0, +1, 0},
    {"Page Down again", WXK_PAGEDOWN, 0, +1, 0},
    {"Page Up", WXK_PAGEUP, 0, -1, 0},
};

TEST_F(KeyboardRouting, ScrollKeysInTheHelpWindowMoveItsCaretAndThePageFollows) {
  window->ShowHelp();
  wxWebView* view = nullptr;
  wxWindow* help = nullptr;
  ASSERT_TRUE(PumpUntil(
      [&] {
        for (wxWindow* top : wxTopLevelWindows)
          for (wxWindow* child : top->GetChildren())
            if (auto* v = dynamic_cast<wxWebView*>(child); v && top != window) {
              view = v;
              help = top;
            }
        return view && !view->IsBusy();
      },
      kWaitMs))
      << "the help window";
  const auto run = [&](const std::string& script) {
    wxString out;
    view->RunScript(wxString::FromUTF8(script), &out);
    return out.utf8_string();
  };
  // The help is read a screen at a time.
  int maxTop = 0;
  ASSERT_TRUE(PumpUntil(
      [&] {
        maxTop = std::atoi(run("String(document.scrollingElement.scrollHeight-window.innerHeight)").c_str());
        return maxTop > 500;
      },
      kWaitMs))
      << "the help page, taller than its window";
  help->Raise();
  fx.TakeKeyboardFocus(help);
  // The keyboard in WebKit's own widget, where the page is.
  ASSERT_TRUE(PumpUntil([&] { return NativeFocusWithin(help, view); }, kWaitMs));
  // Down, line by line, until the caret leaves the first screen.
  const int firstTop = ScrollOf(run).top;
  bool followed = false;
  for (int line = 0; line < 80 && !followed; ++line) {
    Press(WXK_DOWN);
    followed = PumpUntil([&] { return ScrollOf(run).top > firstTop; }, 200);
  }
  EXPECT_TRUE(followed) << "Down moved no page";
  // Page Up, page by page, back to the top.
  for (int page = 0; page < 20 && ScrollOf(run).top > 0; ++page) {
    Press(WXK_PAGEUP);
    PumpUntil([&] { return ScrollOf(run).top == 0; }, 300);
  }
  ASSERT_EQ(ScrollOf(run).top, 0) << "Page Up";
  // WebKit scrolls smoothly: a step is measured from where the last one came
  // to rest, not from a place the page is still passing.
  const auto settle = [&] {
    PumpUntil(
        [&] {
          const int top = ScrollOf(run).top;
          PumpUntil([] { return false; }, 150);
          return ScrollOf(run).top == top;
        },
        kWaitMs);
  };
  for (const ScrollStep& step : kHelpSteps) {
    settle();
    const Scroll before = ScrollOf(run);
    Press(step.key, step.modifiers);
    EXPECT_TRUE(PumpUntil([&] { return StepDone(step, before, ScrollOf(run), maxTop); }, kWaitMs))
        << step.name << ": from " << before.top << " to " << ScrollOf(run).top;
  }
  // Space pages down there, Shift+Space up.
  settle();
  Scroll before = ScrollOf(run);
  Press(WXK_SPACE);
  EXPECT_TRUE(PumpUntil([&] { return ScrollOf(run).top > before.top; }, kWaitMs)) << "Space";
  settle();
  before = ScrollOf(run);
  Press(WXK_SPACE, wxMOD_SHIFT);
  EXPECT_TRUE(PumpUntil([&] { return ScrollOf(run).top < before.top; }, kWaitMs)) << "Shift+Space";
}

TEST_F(KeyboardRouting, ArrowKeysStayInTheFieldAndTheTree) {
  // The field and the tree take the arrows for themselves: the focus stays.
  for (int id : {kIdCurrentTextField, kIdDockedTree}) {
    FocusOn(id);
    for (int key : {WXK_DOWN, WXK_UP, WXK_LEFT, WXK_RIGHT, WXK_PAGEDOWN, WXK_HOME, WXK_END}) {
      Press(key);
      PumpFor(50);
      EXPECT_EQ(FocusedId(), id) << "key " << key << " in " << id;
    }
  }
}

// --- the Tab ring ------------------------------------------------------------

struct RingCase {
  bool hideText, hideButtons, treeShown;
  // The stops Tab visits from the text view on, until it comes back to it
  // (or stays, when the ring has one stop).
  std::vector<int> stops;
};

void PrintTo(const RingCase& c, std::ostream* out) {
  *out << "field " << !c.hideText << ", buttons " << !c.hideButtons << ", tree " << c.treeShown;
}

class TabRing : public KeyboardRouting, public ::testing::WithParamInterface<RingCase> {};

TEST_P(TabRing, VisitsTheShownStopsInOrder) {
  const RingCase& c = GetParam();
  Settings(c.hideText, c.hideButtons, c.treeShown);
  FocusOn(kIdTextView);
  for (int modifiers : {0, int(wxMOD_SHIFT)}) {
    std::vector<int> seen = {FocusedId()};
    for (size_t i = 1; i < c.stops.size() + 1; ++i) {
      const int before = FocusedId();
      Press(WXK_TAB, modifiers);
      const int wanted = c.stops[i % c.stops.size()];
      PumpUntil([&] { return FocusedId() == wanted; }, wanted == before ? 300 : kWaitMs);
      seen.push_back(FocusedId());
    }
    std::vector<int> expected = c.stops;
    expected.push_back(c.stops.front());
    EXPECT_EQ(seen, expected) << (modifiers ? "Shift+Tab" : "Tab");
  }
}

std::string RingName(const ::testing::TestParamInfo<RingCase>& info) {
  const RingCase& c = info.param;
  return std::string(c.hideText ? "NoField" : "Field") + (c.hideButtons ? "NoButtons" : "Buttons") +
         (c.treeShown ? "Tree" : "NoTree");
}

constexpr int kView = kIdTextView, kField = kIdCurrentTextField, kFirst = kIdButtonOpenBook,
              kTree = kIdDockedTree;

INSTANTIATE_TEST_SUITE_P(AllSettings, TabRing,
                         ::testing::Values(RingCase{false, false, false, {kView, kField, kFirst}},
                                           RingCase{false, false, true, {kView, kField, kFirst, kTree}},
                                           RingCase{false, true, false, {kView, kField}},
                                           RingCase{false, true, true, {kView, kField, kTree}},
                                           RingCase{true, false, false, {kView, kFirst}},
                                           RingCase{true, false, true, {kView, kFirst, kTree}},
                                           RingCase{true, true, false, {kView}},
                                           RingCase{true, true, true, {kView, kTree}}),
                         RingName);

TEST_F(KeyboardRouting, TabFromAnyButtonGoesToTheTreeOrTheTextView) {
  for (bool tree : {true, false}) {
    Settings(false, false, tree);
    FocusOn(kIdButtonVolume);
    Press(WXK_TAB);
    const int wanted = tree ? kIdDockedTree : kIdTextView;
    EXPECT_TRUE(PumpUntil([&] { return FocusedId() == wanted; }, kWaitMs)) << "tree " << tree;
  }
}

// --- the fixed keys after the shortcuts ---------------------------------------

TEST_F(KeyboardRouting, EscAndEnterNeverCloseTheWindow) {
  for (int id : {kIdTextView, kIdCurrentTextField, kIdDockedTree}) {
    FocusOn(id);
    Press(WXK_ESCAPE);
    Press(WXK_RETURN);
    PumpFor(100);
    ASSERT_TRUE(fx.WindowAlive()) << id;
    EXPECT_TRUE(window->IsShown()) << id;
  }
}

TEST_F(KeyboardRouting, F1OpensTheHelpFromEveryControl) {
  for (int id : {kIdTextView, kIdCurrentTextField, kIdDockedTree, kIdButtonPlay}) {
    help_viewer::CloseHelp();
    PumpFor(50);
    FocusOn(id);
    Press(WXK_F1);
    EXPECT_TRUE(PumpUntil([&] { return !help_viewer::ShownFile().empty(); }, kWaitMs)) << id;
  }
}

TEST_F(KeyboardRouting, ASpaceShortcutWinsOverAFocusedButtonWithoutItTheButtonIsClicked) {
  int clicks = 0;
  wxBitmapButton* button = window->Button(kIdButtonStop);
  button->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++clicks; });
  CommandRecorder recorder({kCmdPauseContinue});
  // The default profile has Space for pause (its item is greyed without a book).
  window->GetMenuBar()->Enable(kCmdPauseContinue, true);
  FocusOn(kIdButtonStop);
  Press(WXK_SPACE);
  EXPECT_TRUE(PumpUntil([&] { return recorder.sent.size() == 1; }, kWaitMs));
  PumpFor(200);
  EXPECT_EQ(clicks, 0);
  // Enter clicks the button.
  Press(WXK_RETURN);
  EXPECT_TRUE(PumpUntil([&] { return clicks == 1; }, kWaitMs)) << "Enter";
  // A profile without Space: the button's own Space clicks it.
  WriteKeyFileValue(IntToText(kCmdPauseContinue), "0\\0", "Keys");
  window->RebuildAccelerators();
  FocusOn(kIdButtonStop);
  Press(WXK_SPACE);
  EXPECT_TRUE(PumpUntil([&] { return clicks == 2; }, kWaitMs)) << "Space without its shortcut";
  EXPECT_EQ(recorder.sent.size(), 1u);
}

// --- F6 ------------------------------------------------------------------------

TEST_F(KeyboardRouting, F6WithoutABookDoesNothing) {
  FocusOn(kIdCurrentTextField);
  Press(WXK_F6);
  PumpFor(300);
  EXPECT_EQ(FocusedId(), kIdCurrentTextField);
  EXPECT_FALSE(window->Panel->IsShown());
}

TEST_F(KeyboardRouting, F6IntoTheDockedTreeAndBackToWhereTheFocusWas) {
  Settings(false, false, true);
  // Headings as a book gives them.
  window->DockedTree->SetHeadings({{"Chapter", 0, -1}, {"Section", 1, 0}, {"Another", 2, -1}});
  for (int from : {kIdCurrentTextField, kIdButtonMute, kIdTextView}) {
    FocusOn(from);
    Press(WXK_F6);
    EXPECT_TRUE(PumpUntil([&] { return FocusedId() == kIdDockedTree; }, kWaitMs)) << from;
    Press(WXK_F6);
    EXPECT_TRUE(PumpUntil([&] { return FocusedId() == from; }, kWaitMs)) << from;
  }
  // A window that went away meanwhile: back to the text view.
  auto* gone = new wxTextCtrl(window->ClientPanel(), wxID_ANY, "", wxPoint(600, 5), wxSize(50, 20));
  PumpFor(50);
  gone->SetFocus();
  fx.TakeKeyboardFocus();
  ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == gone; }, kWaitMs));
  Press(WXK_F6);
  ASSERT_TRUE(PumpUntil([&] { return FocusedId() == kIdDockedTree; }, kWaitMs));
  gone->Destroy();
  PumpFor(50);
  Press(WXK_F6);
  EXPECT_TRUE(PumpUntil([&] { return FocusedId() == kIdTextView; }, kWaitMs));
}

// --- the menu bar's keys -------------------------------------------------------

TEST_F(KeyboardRouting, MenusOpenByMnemonicAndF10FromEveryControl) {
  ShowLongPage();
  int opened = 0;
  wxString lastTitle;
  window->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
    ++opened;
    if (e.GetMenu()) lastTitle = e.GetMenu()->GetTitle();
    e.Skip();
  });
  wxMenuBar* bar = window->GetMenuBar();
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) bar->EnableTop(i, true);
  for (int id : {kIdTextView, kIdCurrentTextField, kIdDockedTree, kIdButtonPlay}) {
    FocusOn(id);
    // Alt+D: the DAISY menu; Alt+T: the Text menu, as with a book open.
    for (char letter : {'D', 'T'}) {
      const int before = opened;
      Press(letter, wxMOD_ALT);
      EXPECT_TRUE(PumpUntil([&] { return opened > before; }, kWaitMs)) << "Alt+" << letter << " from " << id;
      Press(WXK_ESCAPE);
      Press(WXK_ESCAPE);
      PumpFor(200);
      FocusOn(id);
    }
  }
  // F10 from the page.
  FocusOn(kIdTextView);
  const int beforeF10 = opened;
  Press(WXK_F10);
  EXPECT_TRUE(PumpUntil([&] { return opened > beforeF10; }, kWaitMs)) << "F10 from the page";
  Press(WXK_ESCAPE);
  Press(WXK_ESCAPE);
  (void)bar;
}

// --- the page as a screen reader meets it ------------------------------------

TEST_F(KeyboardRouting, TheShownPageIsAnApplicationButTheBookFileIsUntouched) {
  ShowLongPage();
  EXPECT_EQ(window->TextView->RunScript("String(document.body.getAttribute('role'))").value_or(""),
            "application");
  EXPECT_EQ(folder.Read("long.html"), LongPage());
}

// --- a menu of the bar pauses, its closing resumes ---------------------------

class MenuPause : public KeyboardRouting, public ::testing::WithParamInterface<bool> {
 protected:
  int PlayState() { return window->MediaPlayer.get_playState(); }
};

TEST_P(MenuPause, OpeningPausesClosingResumesOnlyWithAutomaticPlayback) {
  const bool autoPlay = GetParam();
  ASSERT_TRUE(WriteScrambledLines(DataFolder + "AResume.rv", {}));
  const spoken_book::Written& book = spoken_book::SharedStandardBook();
  window->PlaybackVolume = 50;
  prompts::QueueAnswer(book.folder + "ncc.html");
  fx.SendCommand(kCmdOpenBook);
  ASSERT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPlaying; }, kWaitMs))
      << "the book playing";
  window->AutoPlay = autoPlay;
  int opened = 0, closed = 0;
  window->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
    ++opened;
    e.Skip();
  });
  window->Bind(wxEVT_MENU_CLOSE, [&](wxMenuEvent& e) {
    ++closed;
    e.Skip();
  });
  FocusOn(kIdTextView);
  Press(WXK_F10);
  EXPECT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPaused; }, kWaitMs))
      << "paused by the menu";
  // Along the menu bar: still paused.
  Press(WXK_RIGHT);
  PumpFor(300);
  EXPECT_EQ(PlayState(), COcx1_player::kPaused);
  // Closed without a command.
  Press(WXK_ESCAPE);
  Press(WXK_ESCAPE);
  Press(WXK_ESCAPE);
  ASSERT_TRUE(PumpUntil([&] { return opened > 0 && closed == opened; }, kWaitMs)) << "the menus closed";
  if (autoPlay)
    EXPECT_TRUE(PumpUntil([&] { return PlayState() == COcx1_player::kPlaying; }, kWaitMs)) << "resumed";
  else
    EXPECT_EQ(PlayState(), COcx1_player::kPaused);
  EXPECT_FALSE(window->ResumePending);
}

INSTANTIATE_TEST_SUITE_P(AutoPlay, MenuPause, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("AutoPlayOn") : std::string("AutoPlayOff");
                         });

// --- the layout ----------------------------------------------------------------

struct LayoutCase {
  const char* name;
  int width;  // client width; 0: exactly 24 * S + 130, -1: one pixel less
  int height;
  bool hideText, hideButtons, treeShown;
  int rows;  // button rows expected (0 when hidden)
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class Layout : public KeyboardRouting, public ::testing::WithParamInterface<LayoutCase> {};

wxRect RectOf(wxWindow* w) { return wxRect(w->GetPosition(), w->GetSize()); }

// How a failed comparison shows a place.
void PrintTo(const wxRect& r, std::ostream* out) {
  *out << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
}

TEST_P(Layout, ControlsStandWhereTheRulesPutThem) {
  const LayoutCase& c = GetParam();
  const int templateSide = window->Button(kIdButtonHeadings)->GetSize().GetHeight();
  const int H = window->CurrentTextField->GetSize().GetHeight();
  ASSERT_GT(templateSide, 10);
  const int W = c.width > 0 ? c.width : 24 * templateSide + 130 + (c.width < 0 ? -1 : 0);
  const int Hc = c.height;
  GlobalSettings.HideCurrentTextLine = c.hideText;
  GlobalSettings.HideButtons = c.hideButtons;
  GlobalSettings.TreeShown = c.treeShown;
  window->SetClientSize(W, Hc);
  ASSERT_TRUE(PumpUntil([&] { return window->ClientPanel()->GetClientSize() == wxSize(W, Hc); }, kWaitMs))
      << "the client size " << W << "x" << Hc;
  window->LayoutControls();
  PumpFor(50);
  // The buttons keep the template's side where the bar has room for it (see
  // main_layout_test for where it has not).
  const int S = window->Button(kIdButtonHeadings)->GetSize().GetHeight();
  if (!c.hideButtons) {
    EXPECT_EQ(S, templateSide);
  }
  // The captions are as tall as their text (13 pixels at the least), with
  // 2 pixels to the control below.
  int C = 13;
  for (wxWindow* caption : {window->DockedTreeCaption, window->TextViewCaption, window->CurrentTextCaption})
    C = std::max(C, caption->GetBestSize().GetHeight());

  // The buttons: slots of S + 5 from x = 5, the second group on row 1 from
  // slot 12 or on row 2 from slot 0.
  const int first[] = {
      kIdButtonOpenBook,    0, kIdButtonHeadings, kIdButtonGroups, kIdButtonSearches, kIdButtonBookmarks,
      kIdButtonSetBookmark, 0, kIdButtonSpeed,    kIdButtonVolume, kIdButtonMute};
  const int second[] = {kIdButtonPlay,
                        kIdButtonStop,
                        kIdButtonRewind,
                        kIdButtonForward,
                        0,
                        kIdButtonPreviousHeading,
                        kIdButtonNextHeading,
                        kIdButtonPreviousPhrase,
                        kIdButtonNextPhrase,
                        kIdButtonPreviousPage,
                        kIdButtonNextPage};
  for (int k = 0; k < 11; ++k) {
    for (int group = 0; group < 2; ++group) {
      const int id = group == 0 ? first[k] : second[k];
      if (!id) continue;
      wxBitmapButton* b = window->Button(id);
      EXPECT_EQ(b->IsShown(), !c.hideButtons) << id;
      if (c.hideButtons) continue;
      wxRect expected(5 + k * (S + 5), 5, S, S);
      if (group == 1 && c.rows == 1) expected.x = 5 + (12 + k) * (S + 5);
      if (group == 1 && c.rows == 2) expected.y = S + 10;
      EXPECT_EQ(RectOf(b), expected) << "button " << id;
    }
  }
  // With 13-pixel captions: Ht = Hc - 35, Hc - S - 40 or Hc - 2 S - 45, less
  // H + 5 with the field shown.
  const int Y = c.rows == 0 ? 5 : c.rows == 1 ? S + 10 : 2 * S + 15;
  const int Ht = (c.hideText ? Hc - 15 : Hc - H - C - 7) - (Y + C + 2);
  wxWindow* view = window->TextViewWindow();
  if (c.treeShown) {
    const int T = (W - 10) / 3;
    EXPECT_EQ(RectOf(window->DockedTreeCaption), wxRect(5, Y, T - 1, C));
    EXPECT_EQ(RectOf(window->DockedTree), wxRect(5, Y + C + 2, T - 1, Ht));
    EXPECT_EQ(RectOf(window->TextViewCaption), wxRect(5 + T, Y, 2 * T, C));
    EXPECT_EQ(RectOf(view), wxRect(5 + T, Y + C + 2, 2 * T, Ht));
  } else {
    EXPECT_EQ(RectOf(window->TextViewCaption), wxRect(5, Y, W - 10, C));
    EXPECT_EQ(RectOf(view), wxRect(5, Y + C + 2, W - 10, Ht));
  }
  EXPECT_EQ(window->DockedTree->IsShown(), c.treeShown);
  EXPECT_EQ(window->DockedTreeCaption->IsShown(), c.treeShown);
  EXPECT_EQ(window->CurrentTextField->IsShown(), !c.hideText);
  EXPECT_EQ(window->CurrentTextCaption->IsShown(), !c.hideText);
  if (!c.hideText) {
    EXPECT_EQ(RectOf(window->CurrentTextCaption), wxRect(5, Hc - H - C - 7, W - 10, C));
    EXPECT_EQ(RectOf(window->CurrentTextField), wxRect(5, Hc - H - 5, W - 10, H));
  }
  EXPECT_EQ(window->GetMenuBar()->IsEnabled(kCmdBrailleFocus), !c.hideText);
  EXPECT_EQ(RectOf(window->PlayerWindow()), wxRect(10, Y + 5, 5, 5));
}

INSTANTIATE_TEST_SUITE_P(
    SizesAndSettings, Layout,
    ::testing::Values(LayoutCase{"OneRowExactlyWideEnough", 0, 600, false, false, false, 1},
                      LayoutCase{"TwoRowsOnePixelNarrower", -1, 600, false, false, false, 2},
                      LayoutCase{"WideWithTree", 1800, 800, false, false, true, 1},
                      LayoutCase{"NarrowWithTreeNoField", 900, 700, true, false, true, 2},
                      LayoutCase{"NoButtonsWithTree", 900, 650, false, true, true, 0},
                      LayoutCase{"NoButtonsNoFieldNoTree", 700, 500, true, true, false, 0},
                      LayoutCase{"OneRowNoField", 1900, 900, true, false, false, 1}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST_F(KeyboardRouting, AWindowTallerThanTheScreenMovesToItsTopAndShrinks) {
  const wxRect desktop = wxGetClientDisplayRect();
  window->Maximize(false);
  // The new size lays the controls out, which finds the window too tall.
  window->SetSize(40, 30, 700, desktop.GetHeight() + 200);
  EXPECT_TRUE(PumpUntil([&] { return window->GetSize().GetHeight() == desktop.GetHeight() - 50; }, kWaitMs))
      << "height " << window->GetSize().GetHeight();
  EXPECT_EQ(window->GetPosition().y, desktop.GetTop());
  EXPECT_EQ(window->GetPosition().x, 40);
  EXPECT_EQ(window->GetSize().GetWidth(), 700);
}

// --- the page's zoom -----------------------------------------------------------

// Ctrl+plus, Ctrl+minus and Ctrl+0 zoom the page wherever the focus is in the
// main window, on the main keys and the keypad; a key of the profile on one
// of them takes it.
TEST_F(KeyboardRouting, ZoomKeysFromEveryControlAndAProfileKeyOnOneOfThemWins) {
  ShowLongPage();
  const struct {
    int key;
    int zoom;  // afterwards
  } steps[] = {
      {'=', 110}, {WXK_NUMPAD_ADD, 125}, {'-', 110}, {WXK_NUMPAD_SUBTRACT, 100}, {'-', 90}, {'0', 100},
  };
  for (const int id : {kIdTextView, kIdCurrentTextField, kIdButtonStop}) {
    SCOPED_TRACE(id);
    FocusOn(id);
    for (const auto& step : steps) {
      Press(step.key, wxMOD_CONTROL);
      EXPECT_TRUE(PumpUntil([&] { return window->PageZoom == step.zoom; }, kWaitMs))
          << "key " << step.key << ": " << window->PageZoom;
      EXPECT_NEAR(window->TextView->GetZoom(), step.zoom / 100.0, 0.001);
    }
    // Without Ctrl, and with Alt too, no zoom.
    Press('-');
    Press('-', wxMOD_CONTROL | wxMOD_ALT);
    PumpFor(100);
    EXPECT_EQ(window->PageZoom, 100);
  }
  EXPECT_EQ(ReadScrambledLines(DataFolder + "Zoom.rv"), std::vector<std::string>{"100"});
  // Ctrl+0 on a command of the profile: the command, not the zoom.
  CommandRecorder recorder({kCmdSpeedNormal});
  window->GetMenuBar()->Enable(kCmdSpeedNormal, true);
  WriteKeyFileValue(IntToText(kCmdSpeedNormal), "48\\" + IntToText(kProfileCtrl), "Keys");
  window->RebuildAccelerators();
  FocusOn(kIdTextView);
  Press('=', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return window->PageZoom == 110; }, kWaitMs));
  Press('0', wxMOD_CONTROL);
  EXPECT_TRUE(PumpUntil([&] { return recorder.sent.size() == 1; }, kWaitMs));
  PumpFor(100);
  EXPECT_EQ(window->PageZoom, 110);
}
