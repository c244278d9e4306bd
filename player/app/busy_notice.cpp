#include "player/app/busy_notice.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <chrono>

#include "player/app/accessible_name.h"
#include "player/app/xrc_templates.h"

namespace {

// How long ShowNotice waits for the first paint at most: long enough for a
// busy machine, short enough that a display that never answers costs little.
constexpr auto kPaintWait = std::chrono::milliseconds(2000);

}  // namespace

CA_Mitteilung::CA_Mitteilung(wxWindow* parent) {
  if (!LoadXrcTemplates("busy_notice.xrc") ||
      !wxXmlResource::Get()->LoadDialog(this, parent, "IDD_MITTEILUNG"))
    return;
  m_text = XRCCTRL(*this, "ID_NOTICE_TEXT", wxTextCtrl);
  if (!m_text) return;
  SetClientSize(ConvertDialogToPixels(wxSize(188, 25)));
  Bind(wxEVT_PAINT, &CA_Mitteilung::OnPaint, this);
  m_loaded = true;
}

bool CA_Mitteilung::ShowNotice() {
  if (!m_loaded) return false;
  m_firstPaintDone = false;
  m_text->ChangeValue(wxString::FromUTF8(Text));
  // The window has no caption to show; its title and the field's name are
  // what a screen reader announces when the notice takes the focus.
  SetTitle(wxString::FromUTF8(Text));
  a11y::SetAccessibleName(m_text, Text);
  m_focusBefore = wxWindow::FindFocus();
  CentreOnScreen();
  Show();
  Raise();
  m_text->SetFocus();
  Update();
  // Map, expose and focus events only: the reader's keys and clicks wait
  // until the work is done, as they would on a window that is busy.
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  const auto until = std::chrono::steady_clock::now() + kPaintWait;
  while (loop && !m_firstPaintDone && std::chrono::steady_clock::now() < until) {
    loop->YieldFor(wxEVT_CATEGORY_UI);
    Update();
  }
  // Whatever the paint left queued (the field's own drawing, the focus
  // events for the screen reader).
  if (loop) loop->YieldFor(wxEVT_CATEGORY_UI);
  return m_firstPaintDone;
}

void CA_Mitteilung::HideNotice() {
  Hide();
  if (wxWindow* back = m_focusBefore.get()) {
    if (wxWindow* top = wxGetTopLevelParent(back); top && top->IsShown()) top->Raise();
    back->SetFocus();
  }
  m_focusBefore = nullptr;
}

void CA_Mitteilung::OnPaint(wxPaintEvent& event) {
  event.Skip();
  if (m_firstPaintDone) return;
  m_firstPaintDone = true;
  m_text->ChangeValue(wxString::FromUTF8(Text));
}

BusyNotice::BusyNotice(const std::string& text) {
  m_notice = new CA_Mitteilung(nullptr);
  if (!m_notice->IsOk()) {
    delete m_notice;
    m_notice = nullptr;
    return;
  }
  m_notice->Text = text;
  m_notice->ShowNotice();
}

BusyNotice::~BusyNotice() {
  if (!m_notice) return;
  m_notice->HideNotice();
  m_notice->Destroy();
}
