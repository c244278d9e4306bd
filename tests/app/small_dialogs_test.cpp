// The small dialogs: the busy notice, the page dialog, the search-term dialog
// and the about box, each on its real template, in German and English.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <functional>
#include <ostream>
#include <string>

#include "platform/prompts.h"
#include "player/app/about_dialog.h"
#include "player/app/accessible_name.h"
#include "player/app/busy_notice.h"
#include "player/app/page_number_dialog.h"
#include "player/app/search_term_dialog.h"
#include "player/app/ui_texts.h"
#include "player/book/folders.h"
#include "support/wx_test_env.h"

namespace {

// Exercises the player's small dialogs inside the test process with wxWidgets: when the
// search-term dialog enables OK, what the page and search dialogs hand back, their texts in German
// and English, answers queued through the prompts seam, the about box and the busy notice. The
// fixture prepares wx and the program folder, loads German texts and clears the prompts queue
// before each test, and restores both afterwards because the texts are global and some cases
// switch to English. RunShown drives a modal dialog by queueing a callback that runs inside its
// modal loop and must end it. Type and Click stand in for the user.
class SmallDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureWx();
    ProgramFolder = std::string(KEL_PROGRAM_DIR) + "/";
    LoadGermanTexts();
    // Cleared so that leftover answers or recorded questions do not leak in, since
    // ScriptedAskingDialogs compares prompts::Asked() in full.
    prompts::Reset();
  }
  void TearDown() override {
    prompts::Reset();
    // English-loading cases would otherwise leave English texts for every later test.
    LoadGermanTexts();
  }

  // Runs the dialog's Run() and, inside its modal loop, whileShown; the
  // callback ends the dialog (a stuck dialog ends itself after a while).
  static int RunShown(wxDialog& dialog, const std::function<int()>& run,
                      const std::function<void()>& whileShown) {
    // Declared locally, so it is stopped with RunShown and cannot fire after the dialog has
    // closed; if whileShown never ends the dialog, it fails the test after 20 s and ends the
    // dialog with -1.
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&dialog](wxTimerEvent&) {
      ADD_FAILURE() << "the dialog was still open";
      dialog.EndModal(-1);
    });
    guard.StartOnce(20000);
    // Queued before run() because run() blocks until EndModal; CallAfter runs it from the event
    // loop, which is then the dialog's own modal loop.
    dialog.CallAfter([&whileShown] { whileShown(); });
    return run();
  }
  // Replaces the whole text; wxTextCtrl::SetValue also sends a text event, so the dialog's checks
  // react as they would to typing.
  static void Type(wxTextCtrl* field, const std::string& text) { field->SetValue(wxString::FromUTF8(text)); }
  static void Click(wxWindow* button) {
    // A synthesized button event, processed on the button so it reaches the dialog's handlers the
    // way a real click does.
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
  }
};

// --- the search-term dialog: OK from two characters on (one of a script written
// without blanks), blanks at either end not counted ---

struct TermCase {
  const char* name;
  const char* term;  // UTF-8
  // Whether OK is enabled once the term is in the field.
  bool accepted;
};
// Lets gtest print the case name instead of the raw UTF-8 bytes.
void PrintTo(const TermCase& c, std::ostream* os) { *os << c.name; }
// The rule counts characters, not bytes: OneUmlautOfTwoBytes (two bytes, one character) and
// OneEmojiOfFourBytes are refused, while OneCjkCharacterOfThreeBytes passes alone; LetterAndSpace
// and BlankAndLetter show that edge blanks are not counted.
const TermCase kTermCases[] = {
    {"Empty", "", false},
    {"OneLetter", "a", false},
    {"OneUmlautOfTwoBytes", "\xC3\xA4", false},
    {"OneCjkCharacterOfThreeBytes", "\xE6\x97\xA5", true},
    {"OneEmojiOfFourBytes", "\xF0\x9F\x98\x80", false},
    {"TwoLetters", "ab", true},
    {"TwoUmlauts", "\xC3\xA4\xC3\xB6", true},
    {"LetterAndSpace", "a ", false},
    {"TwoBlanks", "  ", false},
    {"BlankAndLetter", " a", false},
    {"TwoOneLetterWords", "a b", true},
    {"Word", "Berge", true},
};

class SearchTermDialog : public SmallDialogs, public ::testing::WithParamInterface<TermCase> {};

// Calls ShowModal directly rather than Run, and cancels with EndModal.
TEST_P(SearchTermDialog, EnablesOkFromTwoCharactersOn) {
  CA_Suche dialog(nullptr);
  ASSERT_TRUE(dialog.IsOk());
  bool greyedAtFirst = false, enabled = false;
  const int result = RunShown(
      dialog, [&] { return dialog.ShowModal(); },
      [&] {
        greyedAtFirst = !dialog.OkButton()->IsEnabled();
        Type(dialog.TermField(), GetParam().term);
        enabled = dialog.OkButton()->IsEnabled();
        dialog.EndModal(wxID_CANCEL);
      });
  EXPECT_EQ(result, wxID_CANCEL);
  EXPECT_TRUE(greyedAtFirst);
  EXPECT_EQ(enabled, GetParam().accepted);
  // Term follows the field even though the dialog was cancelled.
  EXPECT_EQ(dialog.Term, GetParam().term);
}

INSTANTIATE_TEST_SUITE_P(Terms, SearchTermDialog, ::testing::ValuesIn(kTermCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Mü enables OK, cutting it back to M greys OK again, and after Mühle a click on OK makes Run
// return wxID_OK with Term holding that last text.
TEST_F(SmallDialogs, SearchTermDialogHandsBackTheTermOnOkAndGreysOkAgainWhenShortened) {
  CA_Suche dialog(nullptr);
  ASSERT_TRUE(dialog.IsOk());
  bool enabledAfterDelete = true;
  const int result = RunShown(
      dialog, [&] { return dialog.Run(); },
      [&] {
        Type(dialog.TermField(), "M\xC3\xBC");
        Type(dialog.TermField(), "M");
        enabledAfterDelete = dialog.OkButton()->IsEnabled();
        Type(dialog.TermField(), "M\xC3\xBChle");
        Click(dialog.OkButton());
      });
  EXPECT_EQ(result, wxID_OK);
  EXPECT_FALSE(enabledAfterDelete);
  EXPECT_EQ(dialog.Term, "M\xC3\xBChle");
}

// --- texts of the two asking dialogs, in both languages ---

struct LanguageCase {
  const char* name;
  void (*load)();
  const char* pageCaption;
  const char* searchCaption;
  const char* cancel;
};
void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }
// The cancel labels keep their & mnemonic markers, as GetLabel returns them.
const LanguageCase kLanguages[] = {
    {"German", LoadGermanTexts, "Gehe zu Seite...", "Suche...", "Abbre&chen"},
    {"English", LoadEnglishTexts, "Goto page...", "Search...", "&Cancel"},
};

class AskingDialogTexts : public SmallDialogs, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(AskingDialogTexts, CaptionPromptButtonsAndFieldNamesComeFromTheTexts) {
  // Switches the global texts; TearDown puts German back.
  GetParam().load();
  {
    CA_Seitenzahl dialog(nullptr);
    ASSERT_TRUE(dialog.IsOk());
    RunShown(
        dialog, [&] { return dialog.ShowModal(); },
        [&] {
          EXPECT_EQ(dialog.GetTitle().utf8_string(), GetParam().pageCaption);
          // Wrapped to the template's width.
          wxString prompt = dialog.Prompt()->GetLabel();
          prompt.Replace("\n", " ");
          EXPECT_EQ(prompt.utf8_string(), UiTexts[14]);
          // The field's accessible name is the prompt itself, which a screen reader announces on
          // entry.
          EXPECT_EQ(a11y::AccessibleName(dialog.PageField()), UiTexts[14]);
          EXPECT_EQ(dialog.FindWindow(wxID_CANCEL)->GetLabel().utf8_string(), GetParam().cancel);
          EXPECT_EQ(wxWindow::FindFocus(), dialog.PageField());
          dialog.EndModal(wxID_CANCEL);
        });
  }
  {
    CA_Suche dialog(nullptr);
    ASSERT_TRUE(dialog.IsOk());
    RunShown(
        dialog, [&] { return dialog.ShowModal(); },
        [&] {
          EXPECT_EQ(dialog.GetTitle().utf8_string(), GetParam().searchCaption);
          // The search dialog shows its prompt as the group box label, not in a separate text.
          EXPECT_EQ(dialog.Group()->GetLabel().utf8_string(), UiTexts[16]);
          EXPECT_EQ(a11y::AccessibleName(dialog.TermField()), UiTexts[16]);
          EXPECT_EQ(dialog.FindWindow(wxID_CANCEL)->GetLabel().utf8_string(), GetParam().cancel);
          EXPECT_EQ(wxWindow::FindFocus(), dialog.TermField());
          dialog.EndModal(wxID_CANCEL);
        });
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, AskingDialogTexts, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the page dialog ---

TEST_F(SmallDialogs, PageDialogHandsBackThePageAsTypedOnOkAndNothingOnCancel) {
  {
    CA_Seitenzahl dialog(nullptr);
    ASSERT_TRUE(dialog.IsOk());
    const int result = RunShown(
        dialog, [&] { return dialog.Run(); },
        [&] {
          Type(dialog.PageField(), " xii ");
          Click(dialog.FindWindow(wxID_OK));
        });
    EXPECT_EQ(result, wxID_OK);
    // The typed text comes back unchanged, blanks included; the dialog does no parsing.
    EXPECT_EQ(dialog.PageText, " xii ");
  }
  {
    CA_Seitenzahl dialog(nullptr);
    const int result = RunShown(
        dialog, [&] { return dialog.Run(); },
        [&] {
          Type(dialog.PageField(), "12");
          dialog.EndModal(wxID_CANCEL);
        });
    EXPECT_EQ(result, wxID_CANCEL);
  }
}

// --- the seam that tests and scripted runs answer ---

struct ScriptCase {
  const char* name;
  const char* answer;
  int result;
  const char* text;  // what the dialog hands back
};
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }
// "ok:" followed by text accepts with that text, even an empty one; an empty or any other answer
// cancels and leaves the field's earlier value.
const ScriptCase kScriptCases[] = {
    {"OkWithAText", "ok:17", wxID_OK, "17"},
    {"OkWithUmlauts", "ok:\xC3\xA4\xC3\xB6", wxID_OK, "\xC3\xA4\xC3\xB6"},
    {"OkWithNothing", "ok:", wxID_OK, ""},
    {"EmptyAnswerCancels", "", wxID_CANCEL, "before"},
    {"OtherAnswerCancels", "cancel", wxID_CANCEL, "before"},
};

class ScriptedAskingDialogs : public SmallDialogs, public ::testing::WithParamInterface<ScriptCase> {};

// Each Run takes one queued answer and returns without showing the dialog, so an answer is queued
// before each dialog.
TEST_P(ScriptedAskingDialogs, AnswerWithoutShowing) {
  {
    prompts::QueueAnswer(GetParam().answer);
    CA_Seitenzahl dialog(nullptr);
    dialog.PageText = "before";
    EXPECT_EQ(dialog.Run(), GetParam().result);
    EXPECT_EQ(dialog.PageText, GetParam().text);
    EXPECT_FALSE(dialog.IsShown());
  }
  {
    prompts::QueueAnswer(GetParam().answer);
    CA_Suche dialog(nullptr);
    dialog.Term = "before";
    EXPECT_EQ(dialog.Run(), GetParam().result);
    EXPECT_EQ(dialog.Term, GetParam().text);
  }
  // Each question is recorded as kind, caption and prompt, separated by tabs, in the order asked.
  EXPECT_EQ(prompts::Asked(), (std::vector<std::string>{"page\t" + UiTexts[13] + "\t" + UiTexts[14],
                                                        "search\t" + UiTexts[15] + "\t" + UiTexts[16]}));
}

INSTANTIATE_TEST_SUITE_P(Answers, ScriptedAskingDialogs, ::testing::ValuesIn(kScriptCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the about box ---

TEST_F(SmallDialogs, AboutBoxShowsNameAndVersionAndClosesWithOkOrEscape) {
  // Both closings are expected to give wxID_OK, so Escape does not report a cancel.
  for (const int closing : {wxID_OK, wxID_CANCEL}) {
    CAboutDlg dialog(nullptr);
    ASSERT_TRUE(dialog.IsOk());
    std::string caption;
    const int result = RunShown(
        dialog, [&] { return dialog.Run(); },
        [&] {
          caption = dialog.GetTitle().utf8_string();
          wxWindow* ok = dialog.FindWindow(wxID_OK);
          if (closing == wxID_OK) {
            Click(ok);
          } else {
            // Esc: the dialog's escape id.
            wxCommandEvent event(wxEVT_BUTTON, dialog.GetEscapeId());
            // Sent with the dialog's escape id, as the Esc key produces.
            dialog.ProcessWindowEvent(event);
          }
        });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(caption, "Kel Orvane v 1.0");
  }
  prompts::QueueAnswer("ok");
  CAboutDlg scripted(nullptr);
  EXPECT_EQ(scripted.Run(), wxID_OK);
  // For the about box the recorded caption and text are the same string.
  EXPECT_EQ(prompts::Asked().back(), "about\tKel Orvane v 1.0\tKel Orvane v 1.0");
}

// --- the busy notice ---

TEST_F(SmallDialogs, BusyNoticeIsPaintedAndFocusedBeforeTheWorkAndGivesTheFocusBack) {
  // Owned by wx and freed by Destroy below, not by delete.
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Work");
  auto* field = new wxTextCtrl(frame, wxID_ANY);
  frame->Show();
  field->SetFocus();
  // Focus only settles after the event loop runs, so events are pumped until the field has it.
  ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == field; }, 10000))
      << "the frame's field focused";
  LoadEnglishTexts();
  {
    // No events are pumped inside this block, so whatever the checks see was done by the
    // constructor before it returned.
    BusyNotice notice(UiTexts[12]);
    CA_Mitteilung* shown = notice.Notice();
    ASSERT_NE(shown, nullptr);
    // Nothing pumped since: this is what the reader has when the work starts.
    EXPECT_TRUE(shown->Painted());
    EXPECT_TRUE(shown->IsShownOnScreen());
    EXPECT_EQ(shown->TextField()->GetValue().utf8_string(), "Searching. Please wait...");
    EXPECT_EQ(a11y::AccessibleName(shown->TextField()), "Searching. Please wait...");
    EXPECT_EQ(shown->GetTitle().utf8_string(), "Searching. Please wait...");
    EXPECT_EQ(wxWindow::FindFocus(), shown->TextField());
    // A title is set although the window has no caption bar, so that the title is still there for
    // a screen reader.
    EXPECT_FALSE(shown->GetWindowStyleFlag() & wxCAPTION);
  }
  // The focus is already back when the notice goes out of scope, before any event is pumped.
  EXPECT_EQ(wxWindow::FindFocus(), field);
  // The notice's window is removed later, after events are pumped, leaving only the frame.
  EXPECT_TRUE(PumpUntil([&] { return wxTopLevelWindows.GetCount() == 1; }, 10000)) << "the notice destroyed";
  frame->Destroy();
  EXPECT_TRUE(PumpUntil([] { return wxTopLevelWindows.IsEmpty(); }, 10000)) << "the frame destroyed";
}

}  // namespace
