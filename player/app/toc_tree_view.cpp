#include "player/app/toc_tree_view.h"

#include <dlfcn.h>
#include <wx/clntdata.h>

namespace {

// The heading index of a tree item.
class HeadingData : public wxClientData {
 public:
  explicit HeadingData(int index) : m_index(index) {}
  int Index() const { return m_index; }

 private:
  int m_index;
};

int ChildCount(wxDataViewTreeCtrl* tree, const wxDataViewItem& item) {
  if (item.IsOk() && !tree->IsContainer(item)) return 0;
  return tree->GetChildCount(item);
}

// The tree store in the order its items were added: no sorting at all.
class BookOrderStore : public wxDataViewTreeStore {
 public:
  bool HasDefaultCompare() const override { return false; }
  int Compare(const wxDataViewItem& a, const wxDataViewItem& b, unsigned int, bool) const override {
    const wxDataViewItem parent = GetParent(a);
    if (GetParent(b) != parent) return 0;
    wxDataViewItemArray children;
    GetChildren(parent, children);
    return children.Index(a) - children.Index(b);
  }
};

// GTK's tree view, for its keyboard cursor: wx's SetCurrentItem leaves the
// cursor where it was with this tree, so the next arrow key would go on from
// a row the reader has long left. Its few functions are looked up in the
// process, as the accessibility layer's are (accessible_name.cpp), so nothing
// beyond wx is needed to build.
struct GtkTree {
  struct Iter {
    int stamp;
    void* userData;
    void* userData2;
    void* userData3;
  };
  using GetModel = void* (*)(void* view);
  using IterChildren = int (*)(void* model, Iter* child, Iter* parent);
  using IterNext = int (*)(void* model, Iter* iter);
  using GetPath = void* (*)(void* model, Iter* iter);
  using PathFree = void (*)(void* path);
  using SetCursor = void (*)(void* view, void* path, void* column, int startEditing);
  GetModel getModel = reinterpret_cast<GetModel>(dlsym(RTLD_DEFAULT, "gtk_tree_view_get_model"));
  IterChildren iterChildren =
      reinterpret_cast<IterChildren>(dlsym(RTLD_DEFAULT, "gtk_tree_model_iter_children"));
  IterNext iterNext = reinterpret_cast<IterNext>(dlsym(RTLD_DEFAULT, "gtk_tree_model_iter_next"));
  GetPath getPath = reinterpret_cast<GetPath>(dlsym(RTLD_DEFAULT, "gtk_tree_model_get_path"));
  PathFree pathFree = reinterpret_cast<PathFree>(dlsym(RTLD_DEFAULT, "gtk_tree_path_free"));
  SetCursor setCursor = reinterpret_cast<SetCursor>(dlsym(RTLD_DEFAULT, "gtk_tree_view_set_cursor"));

  bool Usable() const { return getModel && iterChildren && iterNext && getPath && pathFree && setCursor; }

  // The row of the item (wx keeps an item's id in the row's iterator).
  bool Find(void* model, Iter* parent, void* id, Iter& found) const {
    Iter iter{};
    for (bool ok = iterChildren(model, &iter, parent); ok; ok = iterNext(model, &iter)) {
      if (iter.userData == id) {
        found = iter;
        return true;
      }
      Iter below = iter;
      if (Find(model, &below, id, found)) return true;
    }
    return false;
  }

  // Puts the cursor on the item's row; false when the row is not found.
  bool PutCursor(wxDataViewTreeCtrl* tree, const wxDataViewItem& item) const {
    void* view = tree->GtkGetTreeView();
    void* model = view ? getModel(view) : nullptr;
    Iter row{};
    if (!model || !Find(model, nullptr, item.GetID(), row)) return false;
    void* path = getPath(model, &row);
    if (!path) return false;
    // The cursor selects its row, which is the selected one already: the
    // tree's own notification of it is not the reader's choice.
    wxEventBlocker quiet(tree, wxEVT_DATAVIEW_SELECTION_CHANGED);
    setCursor(view, path, nullptr, 0);
    pathFree(path);
    return true;
  }
};

const GtkTree& TheGtkTree() {
  static const GtkTree gtk;
  return gtk;
}

}  // namespace

TocTreeView::TocTreeView(wxDataViewTreeCtrl* tree) : m_tree(tree) { toc::KeepBookOrder(tree); }

bool TocTreeView::IsEmpty() const { return m_nodes.empty() && ChildCount(m_tree, wxDataViewItem()) == 0; }

void TocTreeView::DeleteAllItems() {
  m_nodes.clear();
  // A scroll into view the tree still owes must not outlive its item.
  m_tree->OnInternalIdle();
  m_tree->DeleteAllItems();
}

TocTreeWriter::Item TocTreeView::AppendItem(Item parent, const std::string& text, int data) {
  // Handles are node numbers + 1, so that no item is kRoot.
  const int parentNode = parent == kRoot ? -1 : static_cast<int>(reinterpret_cast<intptr_t>(parent)) - 1;
  m_nodes.push_back(Node{text, data, parentNode, {}});
  const int node = static_cast<int>(m_nodes.size()) - 1;
  if (parentNode >= 0) m_nodes[parentNode].children.push_back(node);
  return reinterpret_cast<Item>(static_cast<intptr_t>(node + 1));
}

void TocTreeView::Build() {
  for (size_t i = 0; i < m_nodes.size(); ++i)
    if (m_nodes[i].parent < 0) BuildNode(wxDataViewItem(), static_cast<int>(i));
  m_nodes.clear();
}

void TocTreeView::BuildNode(const wxDataViewItem& parent, int node) {
  const Node& n = m_nodes[node];
  const wxString text = wxString::FromUTF8(n.text);
  wxDataViewItem item = n.children.empty()
                            ? m_tree->AppendItem(parent, text, -1, new HeadingData(n.data))
                            : m_tree->AppendContainer(parent, text, -1, -1, new HeadingData(n.data));
  for (int child : n.children) BuildNode(item, child);
}

namespace toc {

int HeadingIndex(wxDataViewTreeCtrl* tree, const wxDataViewItem& item) {
  if (!item.IsOk()) return -1;
  const auto* data = dynamic_cast<HeadingData*>(tree->GetItemData(item));
  return data ? data->Index() : -1;
}

namespace {
int CountBelow(wxDataViewTreeCtrl* tree, const wxDataViewItem& parent) {
  const int children = ChildCount(tree, parent);
  int count = children;
  for (int i = 0; i < children; ++i) count += CountBelow(tree, tree->GetNthChild(parent, i));
  return count;
}

wxDataViewItem FindBelow(wxDataViewTreeCtrl* tree, const wxDataViewItem& parent, int index) {
  const int children = ChildCount(tree, parent);
  for (int i = 0; i < children; ++i) {
    const wxDataViewItem item = tree->GetNthChild(parent, i);
    if (HeadingIndex(tree, item) == index) return item;
    const wxDataViewItem found = FindBelow(tree, item, index);
    if (found.IsOk()) return found;
  }
  return wxDataViewItem();
}

// The sibling after item under its parent; invalid for the last.
wxDataViewItem NextSibling(wxDataViewTreeCtrl* tree, const wxDataViewItem& item) {
  const wxDataViewItem parent = Parent(tree, item);
  const int children = ChildCount(tree, parent);
  for (int i = 0; i + 1 < children; ++i)
    if (tree->GetNthChild(parent, i) == item) return tree->GetNthChild(parent, i + 1);
  return wxDataViewItem();
}
}  // namespace

int Count(wxDataViewTreeCtrl* tree) { return CountBelow(tree, wxDataViewItem()); }

wxDataViewItem FirstItem(wxDataViewTreeCtrl* tree) { return FirstChild(tree, wxDataViewItem()); }

wxDataViewItem FirstChild(wxDataViewTreeCtrl* tree, const wxDataViewItem& item) {
  return ChildCount(tree, item) > 0 ? tree->GetNthChild(item, 0) : wxDataViewItem();
}

bool HasChildren(wxDataViewTreeCtrl* tree, const wxDataViewItem& item) {
  return item.IsOk() && ChildCount(tree, item) > 0;
}

wxDataViewItem Parent(wxDataViewTreeCtrl* tree, const wxDataViewItem& item) {
  return item.IsOk() ? tree->GetStore()->GetParent(item) : wxDataViewItem();
}

wxDataViewItem NextVisible(wxDataViewTreeCtrl* tree, const wxDataViewItem& item) {
  if (!item.IsOk()) return wxDataViewItem();
  if (HasChildren(tree, item) && tree->IsExpanded(item)) return FirstChild(tree, item);
  for (wxDataViewItem at = item; at.IsOk(); at = Parent(tree, at)) {
    const wxDataViewItem next = NextSibling(tree, at);
    if (next.IsOk()) return next;
  }
  return wxDataViewItem();
}

void ExpandToLast(wxDataViewTreeCtrl* tree, const wxDataViewItem& item) {
  for (wxDataViewItem at = item; at.IsOk();) {
    tree->Expand(at);
    const int children = tree->GetChildCount(at);
    if (children == 0) return;
    at = tree->GetNthChild(at, children - 1);
  }
}

wxDataViewItem PreviousVisible(wxDataViewTreeCtrl* tree, const wxDataViewItem& item) {
  if (!item.IsOk()) return wxDataViewItem();
  const wxDataViewItem parent = Parent(tree, item);
  const int count = tree->GetChildCount(parent);
  int at = 0;
  while (at < count && tree->GetNthChild(parent, at) != item) ++at;
  if (at == 0 || at >= count) return parent;
  // The last shown descendant of the previous sibling.
  wxDataViewItem previous = tree->GetNthChild(parent, at - 1);
  while (tree->IsExpanded(previous) && tree->GetChildCount(previous) > 0)
    previous = tree->GetNthChild(previous, tree->GetChildCount(previous) - 1);
  return previous;
}

wxDataViewItem NextHeading(wxDataViewTreeCtrl* tree, const wxDataViewItem& item) {
  if (!item.IsOk()) return wxDataViewItem();
  tree->Expand(item);
  return NextVisible(tree, item);
}

wxDataViewItem PreviousHeading(wxDataViewTreeCtrl* tree, const wxDataViewItem& item) {
  if (!item.IsOk()) return wxDataViewItem();
  const wxDataViewItem parent = Parent(tree, item);
  const int count = tree->GetChildCount(parent);
  for (int i = 1; i < count; ++i)
    if (tree->GetNthChild(parent, i) == item) {
      ExpandToLast(tree, tree->GetNthChild(parent, i - 1));
      break;
    }
  return PreviousVisible(tree, item);
}

wxDataViewItem FindByHeadingIndex(wxDataViewTreeCtrl* tree, int index) {
  return FindBelow(tree, wxDataViewItem(), index);
}

int Level(wxDataViewTreeCtrl* tree, const wxDataViewItem& item) {
  int level = 0;
  for (wxDataViewItem at = item; at.IsOk(); at = Parent(tree, at)) ++level;
  return level;
}

void MoveCursor(wxDataViewTreeCtrl* tree, const wxDataViewItem& item) {
  if (!item.IsOk()) return;
  if (tree->GetSelection() != item) tree->Select(item);
  if (!TheGtkTree().Usable() || !TheGtkTree().PutCursor(tree, item)) tree->SetCurrentItem(item);
}

void KeepBookOrder(wxDataViewTreeCtrl* tree) {
  if (!tree || dynamic_cast<BookOrderStore*>(tree->GetModel())) return;
  auto* store = new BookOrderStore;
  tree->AssociateModel(store);
  store->DecRef();
}

}  // namespace toc
