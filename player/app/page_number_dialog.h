#pragma once
// CA_Seitenzahl: go to a page (template 135), run modally by the page
// command. The reader types a page as the book names it; on OK the caller
// reads PageText.
//
//   CA_Seitenzahl dialog(this);
//   if (dialog.Run() == wxID_OK) ... dialog.PageText ...
//
// Run() goes through the prompts seam (kind "page"): a test answers it with
// "ok:<page>" or cancels it. GUI thread only.
#include <wx/dialog.h>

#include <string>

class wxStaticText;
class wxTextCtrl;

class CA_Seitenzahl : public wxDialog {
 public:
  explicit CA_Seitenzahl(wxWindow* parent);

  // False when the template could not be loaded (Run then cancels).
  bool IsOk() const { return m_loaded; }

  // Shows the dialog and waits for the reader: wxID_OK or wxID_CANCEL.
  int Run();

  // The text typed, as it stands (no trimming): the result after OK.
  std::string PageText;

  wxTextCtrl* PageField() const { return m_edit; }  // edit 1022
  wxStaticText* Prompt() const { return m_prompt; }

 private:
  void OnFirstShow();
  void OnOK(wxCommandEvent& event);

  bool m_loaded = false;
  bool m_firstPaintDone = false;
  wxStaticText* m_prompt = nullptr;
  wxTextCtrl* m_edit = nullptr;
};
