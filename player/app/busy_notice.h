#pragma once
// CA_Mitteilung: the busy notice (template 137), a small window without a
// caption that stands above the others while a long action runs on the GUI
// thread (a search, the book finder). Its text is the one line it shows.
//
// The work that follows blocks the GUI thread, so nothing would be drawn or
// answered to a screen reader until it ends: ShowNotice() returns only once
// the notice has been drawn, its text has the keyboard focus and the screen
// reader has been told. Keys the reader presses meanwhile wait for the work.
// Use it through BusyNotice, which takes it away again:
//
//   {
//     BusyNotice notice(UiTexts[12]);  // "Suche läuft. Bitte warten..."
//     ... the long work ...
//   }                                  // gone, the focus back where it was
//
// GUI thread only.
#include <wx/dialog.h>
#include <wx/weakref.h>

#include <string>

class wxPaintEvent;
class wxTextCtrl;

class CA_Mitteilung : public wxDialog {
 public:
  // Loads the template, hidden. The notice stands on its own (no parent), so
  // it is shown wherever the reader is.
  explicit CA_Mitteilung(wxWindow* parent = nullptr);

  // False when the template could not be loaded (the notice is then never shown).
  bool IsOk() const { return m_loaded; }

  // The line the notice shows; set it before ShowNotice().
  std::string Text;

  // Shows the notice with Text, centred on the screen, gives its text the
  // focus and waits (for a bounded time) until it has been painted. True
  // when it was painted in that time.
  bool ShowNotice();
  // Takes the notice off the screen and gives the focus back to the control
  // that had it before ShowNotice().
  void HideNotice();

  // Whether the notice has been painted since ShowNotice().
  bool Painted() const { return m_firstPaintDone; }
  wxTextCtrl* TextField() const { return m_text; }  // edit 1030

 private:
  void OnPaint(wxPaintEvent& event);

  bool m_loaded = false;
  bool m_firstPaintDone = false;  // the first-paint flag
  wxTextCtrl* m_text = nullptr;
  wxWeakRef<wxWindow> m_focusBefore;
};

// Shows a busy notice for the life of the object and destroys it at the end.
class BusyNotice {
 public:
  explicit BusyNotice(const std::string& text);
  ~BusyNotice();
  BusyNotice(const BusyNotice&) = delete;
  BusyNotice& operator=(const BusyNotice&) = delete;

  // The notice; nullptr when its template could not be loaded.
  CA_Mitteilung* Notice() const { return m_notice; }

 private:
  CA_Mitteilung* m_notice = nullptr;
};
