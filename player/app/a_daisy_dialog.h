#pragma once
// CA_Daisy: the small modal dialog shown while a book opens. One second after
// it is shown it reads the book (NccReader) into the main window's tables and
// tree, showing the entries read on its progress bar, and ends itself:
// wxID_OK when the NCC was read (whatever became of its SMIL files),
// wxID_CANCEL when ncc.html did not open (after telling the reader so).
// The reading cannot be cancelled, nor the dialog closed before it is done:
// a request to close it and the keys typed while it is up are kept for the
// main window, which acts on them once the book is open. Created for one
// run; GUI thread only.
#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/timer.h>

#include <string>
#include <vector>

#include "player/book/book_info.h"
#include "player/book/ncc_reader.h"
#include "player/book/read_progress.h"

class BookTable;
class TocTreeWriter;
class wxGauge;
class wxStaticBox;
class wxStaticText;

class CA_Daisy : public wxDialog, private ReadProgress {
 public:
  // The tables and the tree are the main window's; bookFolder ends in "/".
  CA_Daisy(wxWindow* parent, TocTreeWriter* tocTree, BookTable* headingList, BookTable* parList,
           BookTable* pageList, BookTable* divList, std::string bookFolder);

  // false when the dialog's resources did not load (nothing can be shown).
  bool IsBuilt() const { return m_progress != nullptr; }
  int ShowModal() override;

  // After wxID_OK: what the reading found.
  BookInfo Info() const { return m_reader.Info(); }
  const BookFlags& Flags() const { return m_reader.Flags(); }
  // After the run: whether someone asked to close the dialog (the window
  // manager's close, Alt+F4 on a desktop), and the key presses it received,
  // in their order.
  bool CloseAsked() const { return m_closeAsked; }
  const std::vector<wxKeyEvent>& TypedKeys() const { return m_typed; }

 private:
  void OnTimer(wxTimerEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnCharHook(wxKeyEvent& event);

  // ReadProgress
  void TocItemsRead(int entriesRead, int tocItems) override;
  void EntryRead(int entriesRead, int tocItems) override;
  void NccNotOpened() override;
  void SetBar(int position);

  NccReader m_reader;
  wxGauge* m_progress = nullptr;     // control 1010
  wxStaticText* m_status = nullptr;  // control 1011
  wxStaticBox* m_group = nullptr;
  wxTimer m_timer;
  bool m_reading = false;
  bool m_done = false;
  int m_range = 1;
  bool m_closeAsked = false;
  std::vector<wxKeyEvent> m_typed;
};
