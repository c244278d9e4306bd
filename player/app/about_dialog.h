#pragma once
// CAboutDlg: the about box (template 100): the program's icon, its name and
// version, and OK. Run modally by the "?" menu's about item; it hands back
// nothing.
//
//   CAboutDlg(this).Run();
//
// Run() goes through the prompts seam (kind "about"): a scripted answer
// closes it at once. GUI thread only.
#include <wx/dialog.h>

class CAboutDlg : public wxDialog {
 public:
  explicit CAboutDlg(wxWindow* parent);

  // False when the template could not be loaded (Run then shows nothing).
  bool IsOk() const { return m_loaded; }

  // Shows the box until the reader closes it: wxID_OK or wxID_CANCEL.
  int Run();

 private:
  bool m_loaded = false;
};
