/*
 * Collects the headings a book reading appends as a flat list, each with the index of its parent,
 * and hands them to the HeadingTreeCtrl in one call when the reading ends. The toc functions walk
 * that control in the order a reader sees it, using its child, sibling and expansion queries.
 * NextHeading and PreviousHeading expand items before walking so that their steps enter
 * subheadings.
 */
#include "player/app/toc_tree_view.h"

#include <cstdint>

TocTreeView::TocTreeView(HeadingTreeCtrl* tree) : m_tree(tree) {}

// Between the appends and Build the headings exist only in m_headings, so both the list and the
// control must be empty for the tree to count as empty.
bool TocTreeView::IsEmpty() const { return m_headings.empty() && m_tree->Count() == 0; }

void TocTreeView::DeleteAllItems() {
  m_headings.clear();
  m_tree->DeleteAllItems();
}

TocTreeWriter::Item TocTreeView::AppendItem(Item parent, const std::string& text, int data) {
  // Handles are node numbers + 1, so that no item is kRoot.
  const int parentNode = parent == kRoot ? -1 : static_cast<int>(reinterpret_cast<intptr_t>(parent)) - 1;
  m_headings.push_back(HeadingTreeCtrl::Heading{text, data, parentNode});
  return reinterpret_cast<Item>(static_cast<intptr_t>(m_headings.size()));
}

void TocTreeView::Build() {
  m_tree->SetHeadings(m_headings);
  // Cleared so the next reading numbers its handles from 1 again; handles from an earlier reading
  // no longer match.
  m_headings.clear();
}

namespace toc {

int HeadingIndex(HeadingTreeCtrl* tree, const wxDataViewItem& item) { return tree->HeadingIndex(item); }

int Count(HeadingTreeCtrl* tree) { return tree->Count(); }

wxDataViewItem FirstItem(HeadingTreeCtrl* tree) { return tree->NthChild(wxDataViewItem(), 0); }

wxDataViewItem FirstChild(HeadingTreeCtrl* tree, const wxDataViewItem& item) {
  return item.IsOk() ? tree->NthChild(item, 0) : wxDataViewItem();
}

bool HasChildren(HeadingTreeCtrl* tree, const wxDataViewItem& item) {
  return item.IsOk() && tree->ChildCount(item) > 0;
}

wxDataViewItem Parent(HeadingTreeCtrl* tree, const wxDataViewItem& item) { return tree->Parent(item); }

wxDataViewItem NextVisible(HeadingTreeCtrl* tree, const wxDataViewItem& item) {
  if (!item.IsOk()) return wxDataViewItem();
  if (HasChildren(tree, item) && tree->IsExpanded(item)) return FirstChild(tree, item);
  // Climbs until some ancestor has a next sibling. From the last item of the last branch, the
  // climb passes the root level and the result is invalid.
  for (wxDataViewItem at = item; at.IsOk(); at = Parent(tree, at)) {
    const wxDataViewItem next = tree->NextSibling(at);
    if (next.IsOk()) return next;
  }
  return wxDataViewItem();
}

void ExpandToLast(HeadingTreeCtrl* tree, const wxDataViewItem& item) {
  for (wxDataViewItem at = item; at.IsOk();) {
    tree->Expand(at);
    const int children = tree->ChildCount(at);
    if (children == 0) return;
    at = tree->NthChild(at, children - 1);
  }
}

wxDataViewItem PreviousVisible(HeadingTreeCtrl* tree, const wxDataViewItem& item) {
  if (!item.IsOk()) return wxDataViewItem();
  wxDataViewItem previous = tree->PreviousSibling(item);
  if (!previous.IsOk()) return Parent(tree, item);
  // The last shown descendant of the previous sibling.
  while (tree->ChildCount(previous) > 0 && tree->IsExpanded(previous))
    previous = tree->NthChild(previous, tree->ChildCount(previous) - 1);
  return previous;
}

wxDataViewItem NextHeading(HeadingTreeCtrl* tree, const wxDataViewItem& item) {
  if (!item.IsOk()) return wxDataViewItem();
  // Expanding first makes NextVisible step into the children rather than past them.
  if (HasChildren(tree, item)) tree->Expand(item);
  return NextVisible(tree, item);
}

wxDataViewItem PreviousHeading(HeadingTreeCtrl* tree, const wxDataViewItem& item) {
  if (!item.IsOk()) return wxDataViewItem();
  // With no previous sibling the argument is invalid, ExpandToLast does nothing, and
  // PreviousVisible then gives the parent.
  ExpandToLast(tree, tree->PreviousSibling(item));
  return PreviousVisible(tree, item);
}

wxDataViewItem FindByHeadingIndex(HeadingTreeCtrl* tree, int index) { return tree->ItemOfHeading(index); }

int Level(HeadingTreeCtrl* tree, const wxDataViewItem& item) { return tree->Level(item); }

void MoveCursor(HeadingTreeCtrl* tree, const wxDataViewItem& item) { tree->MoveCursor(item); }

}  // namespace toc
