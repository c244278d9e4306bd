#pragma once
// The heading tree as the player walks it (items of a HeadingTreeCtrl whose
// data is the heading index), and the writer the book reader fills it
// through.
//
// TocTreeView collects what a reading appends and hands the tree over whole
// when the reading is done (Build), so that every item with children is a
// container and every other item a leaf, and the toolkit builds its rows in
// one pass. GUI thread only.
#include <wx/dataview.h>

#include <string>
#include <vector>

#include "player/app/heading_tree_ctrl.h"
#include "player/book/toc_tree.h"

class TocTreeView : public TocTreeWriter {
 public:
  explicit TocTreeView(HeadingTreeCtrl* tree);

  bool IsEmpty() const override;
  void DeleteAllItems() override;
  Item AppendItem(Item parent, const std::string& text, int data) override;

  // Puts the collected items into the tree, in place of what it held.
  void Build();

 private:
  HeadingTreeCtrl* m_tree;
  std::vector<HeadingTreeCtrl::Heading> m_headings;
};

namespace toc {

// The heading index an item carries (-1 for none).
int HeadingIndex(HeadingTreeCtrl* tree, const wxDataViewItem& item);
// The number of items in the whole tree.
int Count(HeadingTreeCtrl* tree);
// The first item at the root (the tree's "root item"); invalid on an empty tree.
wxDataViewItem FirstItem(HeadingTreeCtrl* tree);
wxDataViewItem FirstChild(HeadingTreeCtrl* tree, const wxDataViewItem& item);
bool HasChildren(HeadingTreeCtrl* tree, const wxDataViewItem& item);
// The item's parent; invalid at the root level.
wxDataViewItem Parent(HeadingTreeCtrl* tree, const wxDataViewItem& item);
// The next item a reader moving down the shown tree meets: the first child of
// an expanded item, else the next sibling of the item or of its nearest
// ancestor that has one; invalid after the last.
wxDataViewItem NextVisible(HeadingTreeCtrl* tree, const wxDataViewItem& item);
// Expands the item and, repeatedly, its last child, down to a heading
// without children. Nothing for no item.
void ExpandToLast(HeadingTreeCtrl* tree, const wxDataViewItem& item);
// The item a reader moving up the shown tree meets: the last shown
// descendant of the previous sibling, else the parent; invalid at the top.
wxDataViewItem PreviousVisible(HeadingTreeCtrl* tree, const wxDataViewItem& item);
// The heading after or before the item in reading order, as the heading
// buttons walk: forward, the item is expanded first, so that its children
// come next; backward, the previous sibling is expanded down to its last
// heading. Invalid past either end.
wxDataViewItem NextHeading(HeadingTreeCtrl* tree, const wxDataViewItem& item);
wxDataViewItem PreviousHeading(HeadingTreeCtrl* tree, const wxDataViewItem& item);
// The item with that heading index (the first in reading order); invalid when none has it.
wxDataViewItem FindByHeadingIndex(HeadingTreeCtrl* tree, int index);
// The number of ancestors of the item plus 1.
int Level(HeadingTreeCtrl* tree, const wxDataViewItem& item);
// Makes the item the tree's keyboard cursor as well as its selection (see
// HeadingTreeCtrl::MoveCursor); the item must be shown (EnsureVisible).
void MoveCursor(HeadingTreeCtrl* tree, const wxDataViewItem& item);

}  // namespace toc
