#pragma once
// The heading tree as the player walks it: items of a wxDataViewTreeCtrl
// whose data is the heading index, and the writer the book reader fills it
// through.
//
// TocTreeView collects what a reading appends and builds the visible tree in
// one go when the reading is done (Build), so that every item with children
// is a container and every other item a leaf: a native tree cannot turn a
// leaf into a parent later, and a container without children would be read
// out as collapsible. GUI thread only.
#include <wx/dataview.h>

#include <string>
#include <vector>

#include "player/book/toc_tree.h"

class TocTreeView : public TocTreeWriter {
 public:
  // Gives the tree a store that keeps the book's order (see toc::KeepBookOrder).
  explicit TocTreeView(wxDataViewTreeCtrl* tree);

  bool IsEmpty() const override;
  void DeleteAllItems() override;
  Item AppendItem(Item parent, const std::string& text, int data) override;

  // Puts the collected items into the tree, after the ones it holds.
  void Build();

 private:
  struct Node {
    std::string text;
    int data;
    int parent;  // -1 at the root
    std::vector<int> children;
  };
  void BuildNode(const wxDataViewItem& parent, int node);

  wxDataViewTreeCtrl* m_tree;
  std::vector<Node> m_nodes;
};

namespace toc {

// The heading index an item carries (-1 for none).
int HeadingIndex(wxDataViewTreeCtrl* tree, const wxDataViewItem& item);
// The number of items in the whole tree.
int Count(wxDataViewTreeCtrl* tree);
// The first item at the root (the tree's "root item"); invalid on an empty tree.
wxDataViewItem FirstItem(wxDataViewTreeCtrl* tree);
wxDataViewItem FirstChild(wxDataViewTreeCtrl* tree, const wxDataViewItem& item);
bool HasChildren(wxDataViewTreeCtrl* tree, const wxDataViewItem& item);
// The item's parent; invalid at the root level.
wxDataViewItem Parent(wxDataViewTreeCtrl* tree, const wxDataViewItem& item);
// The next item a reader moving down the shown tree meets: the first child of
// an expanded item, else the next sibling of the item or of its nearest
// ancestor that has one; invalid after the last.
wxDataViewItem NextVisible(wxDataViewTreeCtrl* tree, const wxDataViewItem& item);
// Expands the item and, repeatedly, its last child, down to a heading
// without children. Nothing for no item.
void ExpandToLast(wxDataViewTreeCtrl* tree, const wxDataViewItem& item);
// The item a reader moving up the shown tree meets: the last shown
// descendant of the previous sibling, else the parent; invalid at the top.
wxDataViewItem PreviousVisible(wxDataViewTreeCtrl* tree, const wxDataViewItem& item);
// The heading after or before the item in reading order, as the heading
// buttons walk: forward, the item is expanded first, so that its children
// come next; backward, the previous sibling is expanded down to its last
// heading. Invalid past either end.
wxDataViewItem NextHeading(wxDataViewTreeCtrl* tree, const wxDataViewItem& item);
wxDataViewItem PreviousHeading(wxDataViewTreeCtrl* tree, const wxDataViewItem& item);
// The item with that heading index, walking in reading order; invalid when none has it.
wxDataViewItem FindByHeadingIndex(wxDataViewTreeCtrl* tree, int index);
// The number of ancestors of the item plus 1.
int Level(wxDataViewTreeCtrl* tree, const wxDataViewItem& item);
// Makes the item the tree's keyboard cursor (the row the arrow keys go on
// from) as well as its selection; the item must be shown (EnsureVisible).
void MoveCursor(wxDataViewTreeCtrl* tree, const wxDataViewItem& item);
// The toolkit's tree store sorts the items that have children before those
// that have none, on every level; a heading tree must keep the book's
// order. Gives the tree a store that keeps the order items were added in
// (the tree's items go: call it on an empty tree). Does nothing when the
// tree has such a store already.
void KeepBookOrder(wxDataViewTreeCtrl* tree);

}  // namespace toc
