/*
 * Loads the page-number dialog from an XRC template and finds its prompt and edit field. It counts
 * as loaded only when the prompt, the field and both buttons exist; otherwise Run cancels. The
 * texts are set on the first init, and the field starts from PageText. OK copies the field back
 * into PageText before ending the modal loop.
 */
#include "player/app/page_number_dialog.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "platform/prompts.h"
#include "player/app/accessible_name.h"
#include "player/app/ui_texts.h"
#include "player/app/xrc_templates.h"

CA_Seitenzahl::CA_Seitenzahl(wxWindow* parent) {
  if (!LoadXrcTemplates("page_number.xrc") ||
      !wxXmlResource::Get()->LoadDialog(this, parent, "IDD_SEITENZAHL"))
    return;
  m_prompt = XRCCTRL(*this, "ID_PAGE_NUMBER_PROMPT", wxStaticText);
  m_edit = XRCCTRL(*this, "ID_PAGE_NUMBER_TEXT", wxTextCtrl);
  // Later steps use these controls and both buttons directly, so a template missing any of them
  // leaves m_loaded false.
  if (!m_prompt || !m_edit || !FindWindow(wxID_OK) || !FindWindow(wxID_CANCEL)) return;
  SetClientSize(ConvertDialogToPixels(wxSize(186, 54)));
  // Skip lets the dialog's default init handling run as well as OnFirstShow.
  Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
    event.Skip();
    OnFirstShow();
  });
  Bind(wxEVT_BUTTON, &CA_Seitenzahl::OnOK, this, wxID_OK);
  m_loaded = true;
}

int CA_Seitenzahl::Run() {
  if (!m_loaded) return wxID_CANCEL;
  return prompts::AskText("page", UiTexts[13], UiTexts[14], &PageText, [this] { return ShowModal(); });
}

void CA_Seitenzahl::OnFirstShow() {
  // Labels and the field's text are set once, even if init fires again.
  if (m_firstPaintDone) return;
  m_firstPaintDone = true;
  SetTitle(wxString::FromUTF8(UiTexts[13]));
  m_prompt->SetLabel(wxString::FromUTF8(UiTexts[14]));
  // Wrapping at the control's width breaks a long prompt over lines.
  m_prompt->Wrap(m_prompt->GetSize().GetWidth());
  // A field has no label of its own for a screen reader: the prompt names it.
  a11y::SetAccessibleName(m_edit, UiTexts[14]);
  FindWindow(wxID_OK)->SetLabel(wxString::FromUTF8(UiTexts[216]));
  FindWindow(wxID_CANCEL)->SetLabel(wxString::FromUTF8(UiTexts[217]));
  // ChangeValue, unlike SetValue, sends no text event.
  m_edit->ChangeValue(wxString::FromUTF8(PageText));
  m_edit->SetFocus();
}

void CA_Seitenzahl::OnOK(wxCommandEvent&) {
  PageText = m_edit->GetValue().utf8_string();
  EndModal(wxID_OK);
}
