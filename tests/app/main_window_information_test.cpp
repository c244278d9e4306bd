// Book and title information on the real main window: the two-column list in
// both languages, the ten message commands, and playback paused while the
// reader reads and on again afterwards.
#include <gtest/gtest.h>
#include <wx/dataview.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/prompts.h"
#include "player/app/control_ids.h"
#include "player/app/info_list_dialog.h"
#include "player/app/main_window.h"
#include "player/book/folders.h"
#include "player/book/scrambled_file.h"
#include "support/book_spoken_book.h"
#include "support/gui_main_window.h"
#include "support/temp_folder.h"
#include "support/wx_test_env.h"

namespace {

using spoken_book::SharedStandardBook;
using spoken_book::Written;

// Whole seconds of a clock text "h:mm:ss" as the test reads it.
int ClockSeconds(const std::string& clock) {
  // Parts that fail to parse stay 0: "1:02:03" gives 3723, and "5" gives 18000.
  int h = 0, m = 0, s = 0;
  std::sscanf(clock.c_str(), "%d:%d:%d", &h, &m, &s);
  return h * 3600 + m * 60 + s;
}

std::string German(int seconds) {
  // 3723 gives "eine Stunde, 2 Minuten und 3 Sekunden". A zero part is written as a number, "0
  // Stunden", which the no-book test relies on.
  const int h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  auto part = [](int n, const char* one, const char* many) {
    return n == 1 ? std::string(one) : std::to_string(n) + " " + many;
  };
  return part(h, "eine Stunde", "Stunden") + ", " + part(m, "eine Minute", "Minuten") + " und " +
         part(s, "eine Sekunde", "Sekunden");
}

// Same split as German: 3723 gives "one hour, 2 minutes and 3 seconds".
std::string English(int seconds) {
  const int h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  auto part = [](int n, const char* one, const char* many) {
    return n == 1 ? std::string(one) : std::to_string(n) + " " + many;
  };
  return part(h, "one hour", "hours") + ", " + part(m, "one minute", "minutes") + " and " +
         part(s, "one second", "seconds");
}

struct Row {
  std::string label, value;
  // The defaulted == compares label, then value. The operator<< below lets gtest print mismatching
  // rows.
  bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& row) { return out << row.label << " | " << row.value; }

class Information : public testing::Test {
 protected:
  void SetUp() override {
    // Writes an empty resume file, then opens the standard book by queueing its ncc.html as the
    // answer to the open prompt.
    ASSERT_TRUE(WriteScrambledLines(DataFolder + "AResume.rv", {}));
    prompts::QueueAnswer(SharedStandardBook().folder + "ncc.html");
    fx.SendCommand(kCmdOpenBook);
    ASSERT_TRUE(W().BookOpen);
    // Waits up to 20 s for playback, since the tests check that showing a list pauses it.
    ASSERT_TRUE(PumpUntil([&] { return W().MediaPlayer.get_playState() == COcx1_player::kPlaying; }, 20000))
        << "the book did not start playing";
  }
  CFennick2Dlg& W() { return fx.Window(); }

  // Runs the command and reads the list it shows, closing it with Escape's
  // answer; also tells whether playback was paused meanwhile.
  std::vector<Row> ReadList(int command, std::string* caption, bool* pausedMeanwhile) {
    std::vector<Row> rows;
    bool seen = false;
    // All retries share one 10-second deadline.
    const wxLongLong until = wxGetLocalTimeMillis() + 10000;
    // SendCommand blocks in the dialog's modal loop, so this lambda is queued beforehand and runs
    // inside that loop. It finds the modal CInfoList, records its caption, play state and rows,
    // then cancels it.
    std::function<void()> look = [&] {
      for (wxWindow* top : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<CInfoList*>(top);
        if (!dialog || !dialog->IsModal()) continue;
        wxWindow* focus = wxWindow::FindFocus();
        // Focus may sit on the data view control itself or on its inner main window; either
        // counts.
        const bool listFocused = focus == dialog->List() || focus == dialog->List()->GetMainWindow();
        if (!listFocused && wxGetLocalTimeMillis() < until) {
          // Tries again on the next idle pass until the list is focused. Past the deadline it
          // reads the dialog anyway and the focus EXPECT reports the failure.
          dialog->CallAfter(look);  // the dialog is still coming up
          return;
        }
        seen = true;
        *caption = dialog->GetTitle().utf8_string();
        *pausedMeanwhile = W().MediaPlayer.get_playState() == COcx1_player::kPaused;
        wxDataViewListCtrl* list = dialog->List();
        for (int r = 0; r < list->GetItemCount(); ++r)
          rows.push_back({list->GetTextValue(r, 0).utf8_string(), list->GetTextValue(r, 1).utf8_string()});
        EXPECT_TRUE(listFocused) << "the list has the focus";
        EXPECT_EQ(list->GetSelectedRow(), 0);
        // Ending the modal loop returns control to SendCommand below.
        dialog->EndModal(wxID_CANCEL);
        return;
      }
      // No dialog yet: requeue on the main window until the deadline passes.
      if (wxGetLocalTimeMillis() < until) W().CallAfter(look);
    };
    W().CallAfter(look);
    fx.SendCommand(command);
    // seen stays false only if the deadline passed with no modal list found.
    EXPECT_TRUE(seen) << "no information list was shown";
    return rows;
  }

  MainWindowFixture fx;
};

TEST_F(Information, BookInformationInGerman) {
  std::string caption;
  bool paused = false;
  const std::vector<Row> rows = ReadList(kCmdBookInformation, &caption, &paused);
  EXPECT_EQ(caption, "Buch-Information");
  EXPECT_TRUE(paused);
  ASSERT_EQ(rows.size(), 5u);
  // Expected values come from the book's own total time text, parsed as h:mm:ss.
  const int total = ClockSeconds(SharedStandardBook().totalTime);
  EXPECT_EQ(rows[0], (Row{"Gesamtspieldauer", German(total) + "."}));
  EXPECT_EQ(rows[1].label, "Gehörte Spieldauer");
  EXPECT_EQ(rows[2].label, "Restliche Spieldauer");
  // Unlike the total, the remaining time is checked to end on "...Sekunden", with no full stop.
  EXPECT_EQ(rows[2].value.back(), 'n') << "the remaining time has no full stop";
  EXPECT_EQ(rows[3], (Row{"Einträge", "4 Einträge in diesem Buch."}));
  EXPECT_EQ(rows[4], (Row{"Hierarchieebenen", "Dieses Buch ist in 2 Hierarchieebenen gegliedert."}));
  // Automatic playback goes on once the list is closed.
  EXPECT_TRUE(PumpUntil([&] { return W().MediaPlayer.get_playState() == COcx1_player::kPlaying; }, 10000));
}

TEST_F(Information, TitleInformationInEnglish) {
  // Switching to English changes the caption and the labels. The labels shown keep their trailing
  // space, and rows 3 and 4 are labelled "Titel" and "Level".
  fx.SendCommand(kCmdEnglish);
  std::string caption;
  bool paused = false;
  const std::vector<Row> rows = ReadList(kCmdTitleInformation, &caption, &paused);
  EXPECT_EQ(caption, "Title Information");
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].label, "Total time ");
  EXPECT_EQ(rows[0].value.back(), '.');
  EXPECT_EQ(rows[2].label, "Remaining time ");
  EXPECT_EQ(rows[2].value.back(), '.');
  EXPECT_EQ(rows[3], (Row{"Titel", "You are at heading 1 of 4."}));
  EXPECT_EQ(rows[4], (Row{"Level", "You are on level 1 ."}));
}

// Each message is recorded as "message\tInformation\t" plus its text and answered by the queued
// "ok". Reset clears the record so each case sees exactly one prompt.
TEST_F(Information, MessageCommandsTellOneValueEach) {
  const int total = ClockSeconds(SharedStandardBook().totalTime);
  struct Case {
    int command;
    std::string text;
  };
  const std::vector<Case> cases = {
      {kCmdBookTotalTime, "Gesamtspieldauer " + German(total) + "."},
      {kCmdEntryCount, "4 Einträge in diesem Buch."},
      {kCmdLevelCount, "Dieses Buch ist in 2 Hierarchieebenen gegliedert."},
      {kCmdHeadingNumber, "Sie befinden sich auf Überschrift 1 von insgesamt 4."},
      {kCmdHeadingLevel, "Sie befinden sich auf Ebene 1 ."},
  };
  for (const Case& c : cases) {
    prompts::Reset();
    prompts::QueueAnswer("ok");
    fx.SendCommand(c.command);
    ASSERT_EQ(prompts::Asked().size(), 1u) << c.command;
    EXPECT_EQ(prompts::Asked()[0], "message\tInformation\t" + c.text) << c.command;
  }
  // The time commands all name their label and end as the list does.
  for (int command : {kCmdBookElapsedTime, kCmdBookRemainingTime, kCmdTitleTotalTime, kCmdTitleElapsedTime,
                      kCmdTitleRemainingTime}) {
    prompts::Reset();
    prompts::QueueAnswer("ok");
    fx.SendCommand(command);
    ASSERT_EQ(prompts::Asked().size(), 1u) << command;
    const std::string& asked = prompts::Asked()[0];
    // " Stunden, " appears only when the hour part is not 1, as German() shows, so this also
    // expects the times to be written in German.
    EXPECT_NE(asked.find("dauer "), std::string::npos) << asked;
    EXPECT_NE(asked.find(" Stunden, "), std::string::npos) << asked;
  }
  prompts::Reset();
  // After switching to English the same total is spoken in English with a full stop.
  fx.SendCommand(kCmdEnglish);
  prompts::QueueAnswer("ok");
  fx.SendCommand(kCmdBookTotalTime);
  ASSERT_EQ(prompts::Asked().size(), 1u);
  EXPECT_EQ(prompts::Asked()[0], "message\tInformation\tTotal time " + English(total) + ".");
}

TEST(InformationWithoutBook, SpeaksZeroTimes) {
  MainWindowFixture fx;
  prompts::QueueAnswer("ok");
  // With no book open, every part of the remaining time is 0, and the text has no full stop.
  fx.SendCommand(kCmdBookRemainingTime);
  ASSERT_EQ(prompts::Asked().size(), 1u);
  EXPECT_EQ(prompts::Asked()[0],
            "message\tInformation\tRestliche Spieldauer 0 Stunden, 0 Minuten und 0 Sekunden");
}

}  // namespace
