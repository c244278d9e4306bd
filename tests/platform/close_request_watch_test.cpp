// The watch that keeps a close request for a window behind a modal dialog,
// on the real toolkit: the request must be seen wherever the dialog's loop
// is when it comes, also while it waits for a script of a page.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "platform/gtk_widgets.h"
#include "platform/text_view.h"
#include "platform/x11_windows.h"
#include "support/temp_folder.h"
#include "support/wx_test_env.h"

namespace {

constexpr int kWaitMs = 20000;

enum class During { kNothing, kPageScripts };

std::string Name(const testing::TestParamInfo<During>& info) {
  return info.param == During::kNothing ? "WhileTheDialogWaits" : "WhileThePageRunsScripts";
}

class CloseRequestBehindADialog : public testing::TestWithParam<During> {};

TEST_P(CloseRequestBehindADialog, IsSeenOnce) {
  EnsureWx();
  const std::string caption = "close request watch test " + Name({GetParam(), 0});
  auto* frame = new wxFrame(nullptr, wxID_ANY, caption, wxDefaultPosition, wxSize(400, 300));
  frame->Show();
  TempFolder folder;
  const std::string page = folder.Path() + "page.html";
  std::ofstream(page) << "<html><body><p id=\"p\">text</p></body></html>\n";
  auto view = std::make_unique<CExplorer1_textview>(frame, 1004);
  bool loaded = false;
  view->OnDocumentComplete = [&](const std::string&) { loaded = true; };
  view->Navigate(page);
  ASSERT_TRUE(PumpUntil([&] { return loaded; }, kWaitMs)) << "the page did not load";
  X11TopLevels display;
  X11TopLevels::WindowId window = 0;
  ASSERT_TRUE(PumpUntil([&] { return (window = display.FindByCaption(caption)) != 0; }, kWaitMs))
      << "the window was not mapped";

  int asked = 0;
  {
    CloseRequestWatch watch(frame, [&] { ++asked; });
    wxDialog dialog(frame, wxID_ANY, "modal dialog of the close request watch test");
    wxTimer timer(&dialog);
    dialog.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      // A script first: whatever its wait does to the display's events is
      // done before the request comes.
      if (GetParam() == During::kPageScripts) view->RunScript("1+1");
      display.RequestClose(window);
      display.RequestClose(window);
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
      while (asked == 0 && std::chrono::steady_clock::now() < until) {
        if (GetParam() == During::kPageScripts)
          view->RunScript("document.getElementById('p').textContent");
        else
          PumpFor(20);
      }
      dialog.EndModal(wxID_OK);
    });
    dialog.Bind(wxEVT_INIT_DIALOG, [&](wxInitDialogEvent&) { timer.StartOnce(200); });
    dialog.ShowModal();
  }
  EXPECT_EQ(asked, 1) << "two requests came behind the dialog";
  view.reset();
  frame->Destroy();
  PumpFor(50);
}

INSTANTIATE_TEST_SUITE_P(Moments, CloseRequestBehindADialog,
                         testing::Values(During::kNothing, During::kPageScripts), Name);

}  // namespace
