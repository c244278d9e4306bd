#pragma once
// HeadingTreeCtrl: the heading tree as a native tree view (a screen reader
// reads its rows, their levels and whether they expand), over a model of
// the player's own that holds the whole tree in one table.
//
// The tree is handed over whole (SetHeadings) and the toolkit is told once
// that everything changed, so that a book of a hundred thousand headings is
// shown in one pass instead of one notification per heading. Every question
// the player asks of the tree (parent, n-th child, next sibling, the item of
// a heading index, level) is answered from the table without walking it.
//
// Items are node numbers + 1 (wxDataViewItem ids); the invisible root is
// the invalid item. GUI thread only.
#include <wx/dataview.h>

#include <string>
#include <vector>

class wxXmlResourceHandler;

class HeadingTreeCtrl : public wxDataViewCtrl {
 public:
  // One heading as the book gives it, in reading order: every node's
  // parent comes before it.
  struct Heading {
    std::string text;  // UTF-8
    int index;         // the heading index the item carries
    int parent;        // node number of the parent, -1 at the top
  };

  HeadingTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = wxDV_NO_HEADER | wxDV_SINGLE);
  ~HeadingTreeCtrl() override;

  // Replaces the whole tree; nothing is selected after it.
  void SetHeadings(const std::vector<Heading>& headings);
  void DeleteAllItems() { SetHeadings({}); }

  int Count() const;
  // The heading index of an item (-1 for none).
  int HeadingIndex(const wxDataViewItem& item) const;
  // The item with that heading index; invalid when none has it.
  wxDataViewItem ItemOfHeading(int index) const;
  wxDataViewItem Parent(const wxDataViewItem& item) const;
  int ChildCount(const wxDataViewItem& item) const;  // of the root for the invalid item
  wxDataViewItem NthChild(const wxDataViewItem& item, int n) const;
  // The sibling after or before the item under its parent; invalid at the end.
  wxDataViewItem NextSibling(const wxDataViewItem& item) const;
  wxDataViewItem PreviousSibling(const wxDataViewItem& item) const;
  // The number of ancestors of the item plus 1 (0 for no item).
  int Level(const wxDataViewItem& item) const;
  std::string ItemText(const wxDataViewItem& item) const;

  // Makes the item the tree's keyboard cursor (the row the arrow keys go
  // on from) as well as its selection. While another window is in front
  // only the selection moves: the cursor would claim a screen reader's
  // focus for the row there. The cursor follows when this window comes to
  // the front again. The item must be shown (EnsureVisible).
  void MoveCursor(const wxDataViewItem& item);

  // The handler that builds it from a window resource (class "HeadingTreeCtrl").
  static wxXmlResourceHandler* NewXmlHandler();

 private:
  class Model;
  bool PutCursor(const wxDataViewItem& item);
  void OnTopLevelActivate(wxActivateEvent& event);

  Model* m_model;
  wxWindow* m_topLevel = nullptr;
  bool m_cursorOwed = false;
};
