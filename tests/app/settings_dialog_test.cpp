/*
 * Tests for the settings dialog CSettings: that its labels follow the loaded language, its
 * keyboard order, its controls showing GlobalSettings and ZipTempFolder, OK storing and Cancel
 * dropping edits, the start-focus radios following hidden controls, and the folder browser. The
 * fixture puts the texts, the prompts queue, GlobalSettings and ZipTempFolder back to known values
 * before and after each test. RunDialog constructs the dialog, opens it modally and runs a test
 * body inside the modal loop. The body drives the dialog through Click and ends it with OK or
 * Cancel. prompts serves scripted answers and records each question, so message boxes and folder
 * pickers never wait for a person.
 */
#include "player/app/settings_dialog.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <filesystem>
#include <functional>

#include "platform/prompts.h"
#include "player/app/accessible_name.h"
#include "player/app/global_settings.h"
#include "player/app/ui_texts.h"
#include "player/book/folders.h"
#include "support/wx_test_env.h"

namespace {

class SettingsDialogTest : public ::testing::Test {
 protected:
  // EnsureWx runs first because the dialog and the timers below need a running toolkit. The other
  // resets stop one test's language, queued answers or edited settings from reaching the next. The
  // fixed ZipTempFolder is the value the Cancel test expects to survive.
  void SetUp() override {
    EnsureWx();
    ProgramFolder = std::string(KEL_PROGRAM_DIR) + "/";
    LoadGermanTexts();
    prompts::Reset();
    GlobalSettings = GlobalSettingsValues{};
    ZipTempFolder = "/data/ZipTemp/";
  }
  // German is loaded again because CaptionAndLabelsComeFromTheCurrentLanguage ends with the
  // English texts loaded.
  void TearDown() override {
    prompts::Reset();
    LoadGermanTexts();
  }

  // Shows the dialog modally and runs `whileShown` inside its loop; the
  // callback ends the dialog (a stuck dialog ends itself after a while).
  // Returns the dialog's result.
  int RunDialog(const std::function<void(CSettings&)>& whileShown) {
    CSettings dialog;
    EXPECT_TRUE(dialog.IsOk());
    // An unusable dialog is already recorded as a failure by the EXPECT above, and -1 keeps the
    // callback from running.
    if (!dialog.IsOk()) return -1;
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&dialog](wxTimerEvent&) {
      ADD_FAILURE() << "the dialog was still open";
      dialog.EndModal(-1);
    });
    // After 20 seconds the timer records a failure and calls EndModal(-1), so ShowModal returns -1
    // instead of hanging the run. The timer is local and stops when RunDialog returns.
    guard.StartOnce(20000);
    // CallAfter queues the body, so it runs only once ShowModal has entered its event loop. Its
    // EndModal then makes ShowModal return that code.
    dialog.CallAfter([&dialog, &whileShown] { whileShown(dialog); });
    return dialog.ShowModal();
  }

  template <class T>
  static T* Get(CSettings& d, int id) {
    // The cast yields nullptr both for an unknown id and for a control of another type. The
    // failure is recorded, but nullptr is still returned.
    T* control = dynamic_cast<T*>(d.Control(id));
    EXPECT_NE(control, nullptr) << "control " << id;
    return control;
  }
  // What a person's click does: the state changes, then the handler runs.
  static void Click(CSettings& d, int id) {
    wxWindow* control = d.Control(id);
    // ASSERT in a void helper returns at once when the id is unknown.
    ASSERT_NE(control, nullptr) << id;
    if (auto* box = dynamic_cast<wxCheckBox*>(control)) {
      // A check box is toggled before its event is sent, so the handler sees the new value in both
      // the control and the event's int.
      box->SetValue(!box->GetValue());
      wxCommandEvent event(wxEVT_CHECKBOX, id);
      event.SetEventObject(box);
      event.SetInt(box->GetValue());
      box->ProcessWindowEvent(event);
    } else if (auto* radio = dynamic_cast<wxRadioButton*>(control)) {
      // A radio button only gets its new state and no event. Whatever uses the focus choice has to
      // read the radios when it needs them.
      radio->SetValue(true);
    } else {
      // Any other control is treated as a button. For OK and Cancel, the dialog's handler is then
      // expected to end the modal loop.
      wxCommandEvent event(wxEVT_BUTTON, id);
      event.SetEventObject(control);
      control->ProcessWindowEvent(event);
    }
  }
  static bool Checked(CSettings& d, int id) {
    // One reader for both check boxes and radio buttons; any other control counts as a failure and
    // reads false.
    if (auto* box = dynamic_cast<wxCheckBox*>(d.Control(id))) return box->GetValue();
    if (auto* radio = dynamic_cast<wxRadioButton*>(d.Control(id))) return radio->GetValue();
    ADD_FAILURE() << "no check box or radio " << id;
    return false;
  }
};

// The index of each radio equals the StartFocus value it stands for. ControlsShowTheStoredSettings
// relies on this when it compares i with kStartFocusButtons.
constexpr int kFocusRadios[4] = {kIdSettingsFocusTextView, kIdSettingsFocusCurrentText,
                                 kIdSettingsFocusButtons, kIdSettingsFocusTree};

// Pairs a control id with the index of its expected text in UiTexts.
struct Labelled {
  int id;
  int text;
};
const Labelled kLabels[] = {
    {kIdSettingsOpenCdBook, 211},
    {kIdSettingsSoundOnHeading, 212},
    {kIdSettingsSoundOnSubLevels, 250},
    {kIdSettingsHideButtons, 248},
    {kIdSettingsHideCurrentText, 249},
    {kIdSettingsAlwaysShowTree, 254},
    {kIdSettingsFocusGroup, 251},
    {kIdSettingsFocusTextView, 246},
    {kIdSettingsFocusCurrentText, 247},
    {kIdSettingsFocusButtons, 253},
    {kIdSettingsFocusTree, 252},
    {kIdSettingsZipFolderCaption, 270},
    {kIdSettingsCheckUpdates, 276},
    {wxID_OK, 216},
    {wxID_CANCEL, 217},
};

TEST_F(SettingsDialogTest, CaptionAndLabelsComeFromTheCurrentLanguage) {
  // The same checks run once per language, so a label fixed at build time would fail one of the
  // two passes.
  for (auto load : {&LoadGermanTexts, &LoadEnglishTexts}) {
    load();
    RunDialog([](CSettings& d) {
      // The title is taken from the texts as they are after load(), and so is each label below.
      EXPECT_EQ(d.GetTitle().utf8_string(), UiTexts[209]);
      for (const Labelled& l : kLabels) {
        wxWindow* control = d.Control(l.id);
        ASSERT_NE(control, nullptr) << l.id;
        EXPECT_EQ(control->GetLabel().utf8_string(), UiTexts[l.text]) << "control " << l.id;
        // The screen reader reads the label without its mnemonic marker.
        if (!dynamic_cast<wxStaticBox*>(control) && !dynamic_cast<wxStaticText*>(control)) {
          EXPECT_EQ(a11y::AccessibleName(control),
                    wxControl::RemoveMnemonics(control->GetLabel()).utf8_string())
              << "control " << l.id;
        }
      }
      // The folder field is named by the caption above it.
      EXPECT_EQ(a11y::AccessibleName(d.Control(kIdSettingsZipFolder)), UiTexts[270]);
      // The browse button's "..." is the same in every language.
      EXPECT_EQ(d.Control(kIdSettingsBrowse)->GetLabel(), "...");
      Click(d, wxID_CANCEL);
    });
  }
}

TEST_F(SettingsDialogTest, EveryControlIsReachableByKeyboardInTemplateOrder) {
  RunDialog([](CSettings& d) {
    // The tab order is the order of the children; every stop is shown, enabled
    // and takes the focus from the keyboard.
    const int order[] = {kIdSettingsOpenCdBook,
                         kIdSettingsSoundOnHeading,
                         kIdSettingsSoundOnSubLevels,
                         kIdSettingsHideButtons,
                         kIdSettingsHideCurrentText,
                         kIdSettingsAlwaysShowTree,
                         kIdSettingsFocusTextView,
                         kIdSettingsFocusCurrentText,
                         kIdSettingsFocusButtons,
                         kIdSettingsFocusTree,
                         kIdSettingsZipFolder,
                         kIdSettingsBrowse,
                         kIdSettingsCheckUpdates,
                         wxID_OK,
                         wxID_CANCEL};
    std::vector<int> stops;
    // Only direct children are walked. A control is a stop only if it is shown, enabled and
    // accepts keyboard focus, so a hidden or greyed control would drop out of the list.
    for (wxWindow* child : d.GetChildren())
      if (child->IsShown() && child->IsEnabled() && child->AcceptsFocusFromKeyboard())
        stops.push_back(child->GetId());
    EXPECT_EQ(stops, std::vector<int>(std::begin(order), std::end(order)));

    // And the toolkit's own Tab traversal moves the focus along them. It is
    // driven inside the toolkit, not through the display, which the tests
    // running beside this one share.
    using ChildFocus = int (*)(void*, int);
    using GrabFocus = void (*)(void*);
    using GetFocus = void* (*)(void*);
    // The GTK functions are looked up at run time in the libraries already loaded. A native handle
    // is passed straight to them, so the test needs the GTK port of wxWidgets.
    auto childFocus = reinterpret_cast<ChildFocus>(dlsym(RTLD_DEFAULT, "gtk_widget_child_focus"));
    auto grabFocus = reinterpret_cast<GrabFocus>(dlsym(RTLD_DEFAULT, "gtk_widget_grab_focus"));
    auto getFocus = reinterpret_cast<GetFocus>(dlsym(RTLD_DEFAULT, "gtk_window_get_focus"));
    using IsMapped = int (*)(void*);
    auto isMapped = reinterpret_cast<IsMapped>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
    ASSERT_TRUE(childFocus && grabFocus && getFocus && isMapped);
    // Only a control on the screen takes the focus.
    ASSERT_TRUE(PumpUntil([&] { return isMapped(d.Control(wxID_CANCEL)->GetHandle()) != 0; }, 5000));
    constexpr int kTabForward = 0;  // GTK_DIR_TAB_FORWARD
    // Maps the focused GTK widget back to a direct child by its handle. Focus outside the dialog's
    // children gives wxID_NONE.
    auto focusedId = [&]() -> int {
      void* widget = getFocus(d.GetHandle());
      for (wxWindow* child : d.GetChildren())
        if (child->GetHandle() == widget) return child->GetId();
      return wxID_NONE;
    };
    // The dialog opens with the focus on its first control.
    PumpUntil([&] { return focusedId() != wxID_NONE; }, 2000);
    EXPECT_EQ(focusedId(), kIdSettingsOpenCdBook);
    // The focus is put on the first control by hand, so the walk starts from a known place even
    // when the check above failed.
    grabFocus(d.Control(kIdSettingsOpenCdBook)->GetHandle());
    std::vector<int> reached{focusedId()};
    // 20 steps are more than the 12 stops, so a walk that never wraps around still ends.
    for (int i = 0; i < 20; ++i) {
      // While other tests' windows take the display's focus, the toolkit may
      // let a step pass without a move; the step is taken again then.
      const int before = focusedId();
      int now = before;
      // Up to 10 tries per step, 50 ms apart, before a step that does not move is accepted as the
      // end.
      for (int attempt = 0; attempt < 10 && now == before; ++attempt) {
        if (attempt > 0) PumpFor(50);
        childFocus(d.GetHandle(), kTabForward);
        now = focusedId();
      }
      // Coming back to the first control means the walk has wrapped around. Losing the focus means
      // it can go no further.
      if (now == kIdSettingsOpenCdBook || now == wxID_NONE) break;
      reached.push_back(now);
    }
    // The radio group is one stop, at its chosen button (the tree by default).
    const std::vector<int> expected = {kIdSettingsOpenCdBook,
                                       kIdSettingsSoundOnHeading,
                                       kIdSettingsSoundOnSubLevels,
                                       kIdSettingsHideButtons,
                                       kIdSettingsHideCurrentText,
                                       kIdSettingsAlwaysShowTree,
                                       kIdSettingsFocusTree,
                                       kIdSettingsZipFolder,
                                       kIdSettingsBrowse,
                                       kIdSettingsCheckUpdates,
                                       wxID_OK,
                                       wxID_CANCEL};
    EXPECT_EQ(reached, expected);
    Click(d, wxID_CANCEL);
  });
}

TEST_F(SettingsDialogTest, ControlsShowTheStoredSettings) {
  // The settings are set before RunDialog because the dialog takes them over when RunDialog
  // constructs it.
  GlobalSettings.OpenCdBookAtStart = 0;
  GlobalSettings.SoundOnHeadingChange = 1;
  GlobalSettings.SoundOnSubLevels = 0;
  GlobalSettings.HideButtons = 0;
  GlobalSettings.HideCurrentTextLine = 1;
  GlobalSettings.AlwaysShowTree = 1;
  GlobalSettings.CheckUpdatesAtStart = 1;
  GlobalSettings.StartFocus = kStartFocusButtons;
  ZipTempFolder = "/home/reader/Entpackt/";
  RunDialog([](CSettings& d) {
    EXPECT_FALSE(Checked(d, kIdSettingsOpenCdBook));
    EXPECT_TRUE(Checked(d, kIdSettingsSoundOnHeading));
    EXPECT_FALSE(Checked(d, kIdSettingsSoundOnSubLevels));
    EXPECT_FALSE(Checked(d, kIdSettingsHideButtons));
    EXPECT_TRUE(Checked(d, kIdSettingsHideCurrentText));
    EXPECT_TRUE(Checked(d, kIdSettingsAlwaysShowTree));
    EXPECT_TRUE(Checked(d, kIdSettingsCheckUpdates));
    // Exactly one radio is checked: the one whose index equals the stored StartFocus, here the
    // buttons.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Checked(d, kFocusRadios[i]), i == kStartFocusButtons) << i;
    // The current-text field is hidden, so its radio is greyed.
    EXPECT_FALSE(d.Control(kIdSettingsFocusCurrentText)->IsEnabled());
    EXPECT_TRUE(d.Control(kIdSettingsFocusButtons)->IsEnabled());
    EXPECT_TRUE(d.Control(kIdSettingsFocusTree)->IsEnabled());
    EXPECT_EQ(Get<wxTextCtrl>(d, kIdSettingsZipFolder)->GetValue().utf8_string(), "/home/reader/Entpackt/");
    Click(d, wxID_CANCEL);
  });
}

TEST_F(SettingsDialogTest, OkStoresEveryControlAndCancelStoresNothing) {
  // The same edits run twice, first ended by Cancel and then by OK. Because Cancel leaves
  // everything as it was, both runs start from the same values.
  auto edit = [](CSettings& d) {
    Click(d, kIdSettingsOpenCdBook);      // 1 -> 0
    Click(d, kIdSettingsSoundOnHeading);  // 1 -> 0
    // No direction is noted here; the checks below expect 1 after Cancel and 0 after OK.
    Click(d, kIdSettingsSoundOnSubLevels);
    Click(d, kIdSettingsCheckUpdates);  // 0 -> 1
    Click(d, kIdSettingsFocusCurrentText);
    // ChangeValue sets the text without sending a text event. The field is therefore read when OK
    // is pressed, not while it is being typed in.
    Get<wxTextCtrl>(d, kIdSettingsZipFolder)->ChangeValue(wxString::FromUTF8("/tmp/Bücher/"));
  };

  EXPECT_EQ(RunDialog([&](CSettings& d) {
              edit(d);
              Click(d, wxID_CANCEL);
            }),
            wxID_CANCEL);
  // After Cancel every edited value still holds its default, including StartFocus on the heading
  // tree.
  EXPECT_EQ(GlobalSettings.OpenCdBookAtStart, 1);
  EXPECT_EQ(GlobalSettings.SoundOnHeadingChange, 1);
  EXPECT_EQ(GlobalSettings.SoundOnSubLevels, 1);
  EXPECT_EQ(GlobalSettings.CheckUpdatesAtStart, 0);
  EXPECT_EQ(GlobalSettings.StartFocus, kStartFocusHeadingTree);
  EXPECT_EQ(ZipTempFolder, "/data/ZipTemp/");

  EXPECT_EQ(RunDialog([&](CSettings& d) {
              edit(d);
              Click(d, wxID_OK);
            }),
            wxID_OK);
  EXPECT_EQ(GlobalSettings.OpenCdBookAtStart, 0);
  EXPECT_EQ(GlobalSettings.SoundOnHeadingChange, 0);
  EXPECT_EQ(GlobalSettings.SoundOnSubLevels, 0);
  EXPECT_EQ(GlobalSettings.CheckUpdatesAtStart, 1);
  EXPECT_EQ(GlobalSettings.StartFocus, kStartFocusCurrentText);
  EXPECT_EQ(ZipTempFolder, "/tmp/Bücher/");
  // OK with a focus chosen stores everything without asking anything.
  EXPECT_TRUE(prompts::Asked().empty());
}

TEST_F(SettingsDialogTest, HidingAControlMovesTheFocusChoiceOffIt) {
  GlobalSettings.StartFocus = kStartFocusButtons;
  RunDialog([](CSettings& d) {
    // Hiding the buttons greys their radio and moves the choice to the text view at once, without
    // waiting for OK.
    Click(d, kIdSettingsHideButtons);
    EXPECT_FALSE(d.Control(kIdSettingsFocusButtons)->IsEnabled());
    EXPECT_TRUE(Checked(d, kIdSettingsFocusTextView));
    EXPECT_FALSE(Checked(d, kIdSettingsFocusButtons));

    // The tree is chosen first, so the next click has a checked radio to move off.
    Click(d, kIdSettingsFocusTree);
    Click(d, kIdSettingsAlwaysShowTree);  // clears it
    EXPECT_FALSE(d.Control(kIdSettingsFocusTree)->IsEnabled());
    EXPECT_TRUE(Checked(d, kIdSettingsFocusTextView));

    Click(d, kIdSettingsHideButtons);  // shown again: the radio comes back, the choice stays
    EXPECT_TRUE(d.Control(kIdSettingsFocusButtons)->IsEnabled());
    EXPECT_TRUE(Checked(d, kIdSettingsFocusTextView));
    Click(d, wxID_CANCEL);
  });
  // What the clicks took over stays after Cancel.
  EXPECT_EQ(GlobalSettings.StartFocus, kStartFocusTextView);
  EXPECT_EQ(GlobalSettings.AlwaysShowTree, 0);
  EXPECT_EQ(GlobalSettings.HideButtons, 0);
}

TEST_F(SettingsDialogTest, OkWithNoFocusChosenAsksAndStaysOpen) {
  // 7 matches none of the four radios, so the dialog opens with none of them checked.
  GlobalSettings.StartFocus = 7;  // from the file: no range check there
  // One answer is queued for each refused OK, so each message box is answered without waiting.
  prompts::QueueAnswer("ok");
  prompts::QueueAnswer("ok");
  int refusals = 0;
  const int result = RunDialog([&](CSettings& d) {
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Checked(d, kFocusRadios[i])) << i;
    Click(d, wxID_OK);
    EXPECT_TRUE(d.IsModal()) << "closed without a focus choice";
    // The refused OK already leaves StartFocus at 0 while the dialog stays open.
    EXPECT_EQ(GlobalSettings.StartFocus, 0);
    // The radios are read again on the next OK: still none chosen.
    Click(d, wxID_OK);
    EXPECT_TRUE(d.IsModal());
    // The count is taken before the last OK, which has a choice and closes the dialog without
    // asking.
    refusals = static_cast<int>(prompts::Asked().size());
    Click(d, kIdSettingsFocusCurrentText);
    Click(d, wxID_OK);
  });
  EXPECT_EQ(result, wxID_OK);
  EXPECT_EQ(refusals, 2);
  ASSERT_FALSE(prompts::Asked().empty());
  // A message is recorded as "message", the caption and the text, separated by tabs. The text is
  // UiTexts[255].
  EXPECT_EQ(prompts::Asked()[0], "message\tKEL Orvane\t" + UiTexts[255]);
  EXPECT_EQ(GlobalSettings.StartFocus, kStartFocusCurrentText);
}

TEST_F(SettingsDialogTest, BrowseButtonChoosesTheZipFolder) {
  std::error_code ignored;
  // The folder picker is expected to start in the current directory; an error reading it is
  // ignored and leaves the path empty.
  const std::string cwd = std::filesystem::current_path(ignored).string();
  RunDialog([&](CSettings& d) {
    auto* field = Get<wxTextCtrl>(d, kIdSettingsZipFolder);
    Click(d, kIdSettingsOpenCdBook);  // taken over by the browse click as well

    // The answer is given without a trailing slash. ZipTempFolder and the field get one added,
    // while BrowsedTempFolder keeps the answer as it came.
    prompts::QueueAnswer("/media/stick/Bücher");
    Click(d, kIdSettingsBrowse);
    EXPECT_EQ(ZipTempFolder, "/media/stick/Bücher/");
    EXPECT_EQ(BrowsedTempFolder, "/media/stick/Bücher");
    EXPECT_EQ(field->GetValue().utf8_string(), "/media/stick/Bücher/");
    // The check box clicked before browsing is expected in GlobalSettings once the browse click
    // has been handled.
    EXPECT_EQ(GlobalSettings.OpenCdBookAtStart, 0);

    prompts::QueueAnswer("");  // cancelled: nothing changes
    Click(d, kIdSettingsBrowse);
    EXPECT_EQ(ZipTempFolder, "/media/stick/Bücher/");
    EXPECT_EQ(field->GetValue().utf8_string(), "/media/stick/Bücher/");
    Click(d, wxID_CANCEL);
  });
  // Both browse clicks asked. The first question is "folder", the caption UiTexts[270] and the
  // start folder, separated by tabs.
  ASSERT_EQ(prompts::Asked().size(), 2u);
  EXPECT_EQ(prompts::Asked()[0], "folder\t" + UiTexts[270] + "\t" + cwd);
}

}  // namespace
