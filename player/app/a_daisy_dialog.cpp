#include "player/app/a_daisy_dialog.h"

#include <wx/gauge.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>

#include "platform/gtk_widgets.h"
#include "platform/prompts.h"
#include "platform/trace.h"
#include "player/app/ui_texts.h"
#include "player/book/folders.h"

namespace {

constexpr int kIdProgress = 1010;
constexpr int kIdStatus = 1011;

bool LoadDialogResource() {
  static int loaded = -1;
  if (loaded < 0) {
    wxXmlResource* res = wxXmlResource::Get();
    res->InitAllHandlers();
    // The controls keep their fixed ids, whoever loads first.
    wxXmlResource::GetXRCID("IDC_OPEN_PROGRESS", kIdProgress);
    wxXmlResource::GetXRCID("IDC_OPEN_STATUS", kIdStatus);
    loaded = res->Load(wxString::FromUTF8(ProgramFolder + "xrc/a_daisy.xrc")) ? 1 : 0;
  }
  return loaded == 1;
}

// Fills the "%i" places of a text from the language table one by one (the
// text is not used as a format string).
std::string FillNumbers(const std::string& text, std::initializer_list<int> numbers) {
  std::string out;
  auto next = numbers.begin();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "%i") == 0 && next != numbers.end()) {
      out += std::to_string(*next++);
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

CA_Daisy::CA_Daisy(wxWindow* parent, TocTreeWriter* tocTree, BookTable* headingList, BookTable* parList,
                   BookTable* pageList, BookTable* divList, std::string bookFolder)
    : m_reader(tocTree, headingList, parList, pageList, divList, std::move(bookFolder)), m_timer(this, 1) {
  if (!LoadDialogResource() || !wxXmlResource::Get()->LoadDialog(this, parent, "IDD_A_DAISY")) return;
  m_group = XRCCTRL(*this, "IDC_OPEN_GROUP", wxStaticBox);
  m_status = XRCCTRL(*this, "IDC_OPEN_STATUS", wxStaticText);
  m_progress = XRCCTRL(*this, "IDC_OPEN_PROGRESS", wxGauge);
  if (!m_group || !m_status || !m_progress) {
    m_progress = nullptr;
    return;
  }
  m_progress->SetRange(m_range);
  m_progress->SetValue(0);
  Bind(wxEVT_TIMER, &CA_Daisy::OnTimer, this, 1);
  Bind(wxEVT_CLOSE_WINDOW, &CA_Daisy::OnClose, this);
  Bind(wxEVT_CHAR_HOOK, &CA_Daisy::OnCharHook, this);
}

int CA_Daisy::ShowModal() {
  if (!IsBuilt()) return wxID_CANCEL;
  CentreOnScreen();
  // The reading starts one second after the dialog is shown.
  m_timer.StartOnce(1000);
  CallAfter([this] { Raise(); });
  Trace("reading dialog shown");
  const int result = wxDialog::ShowModal();
  Trace("reading dialog gone, " + std::string(result == wxID_OK ? "read" : "not read"));
  return result;
}

void CA_Daisy::OnTimer(wxTimerEvent&) {
  if (m_reading || m_done) return;
  m_timer.Stop();
  m_reading = true;
  Trace(std::string("reading the book, in the dialog's own loop: ") + (IsModal() ? "yes" : "no"));
  m_group->SetLabel(wxString::FromUTF8(UiTexts[1]));
  SetTitle(wxString::FromUTF8(UiTexts[4]));
  // The reading lets no event through (no other code may touch the tables
  // meanwhile); the dialog shows the new texts when it is done, and books
  // read in well under a second.
  int result = m_reader.ReadNcc(this);
  m_reading = false;
  m_done = true;
  // Keys typed during the reading are still queued for this dialog, which
  // goes away now: take them in while it is there, and nothing else.
  TakeInQueuedKeys();
  Trace("book read (" + std::to_string(result) + "), " + std::to_string(m_typed.size()) +
        " keys typed meanwhile");
  EndModal(result == kNccRead ? wxID_OK : wxID_CANCEL);
}

void CA_Daisy::OnClose(wxCloseEvent& event) {
  // Closing before the reading would take an unread book for one that did
  // not open; the dialog has no button that Enter or Escape could press.
  // Whoever asked wants the player closed: that is done when the book is open.
  m_closeAsked = true;
  Trace(std::string("close asked in the reading dialog, ") + (m_done ? "after" : "before") + " the reading");
  if (event.CanVeto() && !m_done) event.Veto();
}

void CA_Daisy::OnCharHook(wxKeyEvent& event) {
  // The dialog itself takes no key: each is the main window's, later.
  m_typed.push_back(event);
}

void CA_Daisy::TocItemsRead(int entriesRead, int tocItems) {
  m_range = std::max(1, tocItems);
  m_progress->SetRange(m_range);
  SetBar(0);
  m_status->SetLabel(wxString::FromUTF8(FillNumbers(UiTexts[203], {entriesRead, tocItems})));
}

void CA_Daisy::EntryRead(int entriesRead, int tocItems) {
  SetBar(entriesRead);
  m_status->SetLabel(
      wxString::FromUTF8(std::to_string(entriesRead) + " " + UiTexts[40] + " " + std::to_string(tocItems)));
}

void CA_Daisy::NccNotOpened() { prompts::ShowMessage(this, UiTexts[2], UiTexts[3], wxOK | wxICON_ERROR); }

void CA_Daisy::SetBar(int position) {
  // Like a progress bar control, the position stays within the range.
  m_progress->SetValue(std::clamp(position, 0, m_range));
}
