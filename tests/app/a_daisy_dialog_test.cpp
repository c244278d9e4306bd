// The open-book dialog on the real toolkit: it reads the book one second after
// it is shown and ends itself with the reading's result.
#include "player/app/a_daisy_dialog.h"

#include <gtest/gtest.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <chrono>
#include <string>

#include "platform/prompts.h"
#include "player/app/ui_texts.h"
#include "player/book/reader_tables.h"
#include "player/book/book_table.h"
#include "player/book/folders.h"
#include "player/book/toc_tree.h"
#include "support/book_reading.h"
#include "support/temp_folder.h"
#include "support/wx_test_env.h"

namespace {

using Tables = ReaderTables;

class DaisyDialog : public ::testing::Test {
 protected:
  // A program folder that is already set is left as it is. Prompts are reset before and after each
  // test, so Asked() lists only this test's questions.
  void SetUp() override {
    EnsureWx();
    if (ProgramFolder.empty()) ProgramFolder = KEL_PROGRAM_DIR "/";
    LoadGermanTexts();
    prompts::Reset();
  }
  void TearDown() override { prompts::Reset(); }
};

TEST_F(DaisyDialog, ReadsTheBookAfterOneSecondAndEndsWithOk) {
  TempFolder book;
  book.Write("ncc.html", NccText({"<meta name=\"dc:title\" content=\"Titel\"/>",
                                  "<meta name=\"ncc:tocItems\" content=\"2\"/>"},
                                 {"<h1 id=\"a\"><a href=\"a.smil#x\">Eins</a></h1>",
                                  "<span class=\"page-normal\"><a href=\"a.smil#p\">1</a></span>",
                                  "<span class=\"page-normal\"><a href=\"a.smil#q\">2</a></span>"}));
  // The book has a single phrase, which the counts below expect.
  book.Write("a.smil", SmilText({}, {ParLines("p", "t.html#p", "a.mp3", "0", "1")}));
  Tables t;
  CA_Daisy dialog(nullptr, &t.tree, &t.headingList, &t.parList, &t.pageList, &t.divList, book.Path());
  ASSERT_TRUE(dialog.IsBuilt());
  EXPECT_EQ(dialog.GetTitle().utf8_string(), "Buch öffnen...");
  EXPECT_EQ(dialog.FindWindow(1010)->GetId(), 1010);

  // Closing the window before the reading does not end it.
  bool tried = false;
  // The queued Close runs once the modal loop starts. The test checks that it ran and that the
  // dialog still ended with wxID_OK.
  dialog.CallAfter([&] {
    dialog.Close();
    tried = true;
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(dialog.ShowModal(), wxID_OK);
  EXPECT_TRUE(tried);
  auto waited = std::chrono::steady_clock::now() - start;
  // The reading started only after about one second; 950 ms is the lower bound accepted.
  EXPECT_GE(waited, std::chrono::milliseconds(950));

  EXPECT_EQ(dialog.Info().title, "Titel");
  EXPECT_TRUE(dialog.Flags().hasNccPages);
  // There is one heading, one par and one tree item.
  EXPECT_EQ(t.headingList.GetItemCount(), 1);
  EXPECT_EQ(t.parList.GetItemCount(), 1);
  EXPECT_EQ(t.tree.GetCount(), 1);
  // The language texts and the progress of the last entry; three links on
  // three lines, the bar held at its range of two.
  EXPECT_EQ(dialog.GetTitle().utf8_string(), UiTexts[4]);
  auto* status = dynamic_cast<wxStaticText*>(dialog.FindWindow(1011));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->GetLabel().utf8_string(), "3 von 2");
  auto* bar = dynamic_cast<wxGauge*>(dialog.FindWindow(1010));
  ASSERT_NE(bar, nullptr);
  // The range of 2 matches the book's ncc:tocItems value.
  EXPECT_EQ(bar->GetRange(), 2);
  EXPECT_EQ(bar->GetValue(), 2);
  EXPECT_TRUE(prompts::Asked().empty());
}

TEST_F(DaisyDialog, MissingNccIsReportedAndEndsWithCancel) {
  LoadEnglishTexts();
  TempFolder empty;
  Tables t;
  // This row, put in beforehand, lets the last check show that the failed reading emptied the
  // heading list.
  t.headingList.AppendRow("1");
  CA_Daisy dialog(nullptr, &t.tree, &t.headingList, &t.parList, &t.pageList, &t.divList, empty.Path());
  // This answers the error message box so that the modal dialog can end.
  prompts::QueueAnswer("ok");
  EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
  ASSERT_EQ(prompts::Asked().size(), 1u);
  // The prompt is recorded as its kind, caption and text, separated by tabs.
  EXPECT_EQ(prompts::Asked()[0], "message\tRead error - ncc.html\tCould not open ncc.html!");
  EXPECT_EQ(t.headingList.GetItemCount(), 0);
}

}  // namespace
