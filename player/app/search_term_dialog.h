#pragma once
// CA_Suche: the search term (template 138), run modally by the searches.
// OK stays greyed until the term has two characters as the search folds it
// (characters, not bytes: "ä" is one; blanks at either end do not count).
// On OK the caller reads Term.
//
//   CA_Suche dialog(this);
//   if (dialog.Run() == wxID_OK) ... dialog.Term ...
//
// Run() goes through the prompts seam (kind "search"): a test answers it
// with "ok:<term>" or cancels it. GUI thread only.
#include <wx/dialog.h>

#include <string>

class wxButton;
class wxStaticBox;
class wxTextCtrl;

class CA_Suche : public wxDialog {
 public:
  explicit CA_Suche(wxWindow* parent);

  // False when the template could not be loaded (Run then cancels).
  bool IsOk() const { return m_loaded; }

  // Shows the dialog and waits for the reader: wxID_OK or wxID_CANCEL.
  int Run();

  // The term as typed: the result after OK.
  std::string Term;

  // Whether a term may be searched for: IsSearchableTerm.
  static bool AcceptsTerm(const wxString& term);

  wxTextCtrl* TermField() const { return m_edit; }  // edit 1030
  wxButton* OkButton() const { return m_ok; }
  wxStaticBox* Group() const { return m_group; }

 private:
  void OnFirstShow();
  void OnTermChanged(wxCommandEvent& event);

  bool m_loaded = false;
  bool m_firstPaintDone = false;
  wxStaticBox* m_group = nullptr;
  wxTextCtrl* m_edit = nullptr;
  wxButton* m_ok = nullptr;
};
