/*
 * Loads the search dialog from an XRC template. It counts as loaded only when the group box,
 * field, OK and Cancel all exist; otherwise Run cancels. On first init it sets the texts, fills
 * the field from Term and enables OK by AcceptsTerm. Each edit then copies the field into Term and
 * checks it again, so OK stays disabled for a term IsSearchableTerm refuses.
 */
#include "player/app/search_term_dialog.h"

#include <wx/button.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "platform/prompts.h"
#include "player/app/accessible_name.h"
#include "player/app/ui_texts.h"
#include "player/app/xrc_templates.h"
#include "player/book/search_term.h"

CA_Suche::CA_Suche(wxWindow* parent) {
  if (!LoadXrcTemplates("search_term.xrc") || !wxXmlResource::Get()->LoadDialog(this, parent, "IDD_SUCHE"))
    return;
  m_group = XRCCTRL(*this, "ID_SEARCH_TERM_GROUP", wxStaticBox);
  m_edit = XRCCTRL(*this, "ID_SEARCH_TERM_TEXT", wxTextCtrl);
  // OK is looked up by its XRC name so it can be enabled and relabelled directly.
  m_ok = XRCCTRL(*this, "wxID_OK", wxButton);
  if (!m_group || !m_edit || !m_ok || !FindWindow(wxID_CANCEL)) return;
  SetClientSize(ConvertDialogToPixels(wxSize(186, 60)));
  Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
    event.Skip();
    OnFirstShow();
  });
  // Announced by a screen reader as it opens: the focus comes after it shows.
  a11y::FocusOnceShown(this, m_edit);
  // No OK handler is bound, because Term already holds the field's text when OK ends the dialog.
  m_edit->Bind(wxEVT_TEXT, &CA_Suche::OnTermChanged, this);
  m_loaded = true;
}

int CA_Suche::Run() {
  if (!m_loaded) return wxID_CANCEL;
  return prompts::AskText("search", UiTexts[15], UiTexts[16], &Term, [this] { return ShowModal(); });
}

// The term is checked in its UTF-8 form, the form Term is stored in.
bool CA_Suche::AcceptsTerm(const wxString& term) { return IsSearchableTerm(term.utf8_string()); }

void CA_Suche::OnFirstShow() {
  // Texts and the field's value are set only on the first init.
  if (m_firstPaintDone) return;
  m_firstPaintDone = true;
  SetTitle(wxString::FromUTF8(UiTexts[15]));
  m_group->SetLabel(wxString::FromUTF8(UiTexts[16]));
  // The group's label names the field for a screen reader too.
  a11y::SetAccessibleName(m_edit, UiTexts[16]);
  m_ok->SetLabel(wxString::FromUTF8(UiTexts[216]));
  FindWindow(wxID_CANCEL)->SetLabel(wxString::FromUTF8(UiTexts[217]));
  // ChangeValue sends no text event, so OnTermChanged does not run; OK's state is set by hand on
  // the next line.
  m_edit->ChangeValue(wxString::FromUTF8(Term));
  m_ok->Enable(AcceptsTerm(m_edit->GetValue()));
  m_edit->SetFocus();
}

void CA_Suche::OnTermChanged(wxCommandEvent&) {
  const wxString term = m_edit->GetValue();
  Term = term.utf8_string();
  m_ok->Enable(AcceptsTerm(term));
}
