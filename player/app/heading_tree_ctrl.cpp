#include "player/app/heading_tree_ctrl.h"

#include <dlfcn.h>
#include <wx/toplevel.h>
#include <wx/xrc/xmlres.h>

#include <cstdint>
#include <vector>

#include "player/app/control_text.h"

namespace {

// The few functions of GTK's tree view the player calls itself, looked up
// in the process as the accessibility layer's are (accessible_name.cpp), so
// that nothing beyond wx is needed to build.
struct GtkTreeView {
  using SetFlag = void (*)(void* view, int on);
  using NewPath = void* (*)(int* indices, size_t depth);
  using PathFree = void (*)(void* path);
  using SetCursor = void (*)(void* view, void* path, void* column, int startEditing);
  SetFlag setEnableSearch = reinterpret_cast<SetFlag>(dlsym(RTLD_DEFAULT, "gtk_tree_view_set_enable_search"));
  NewPath newPath = reinterpret_cast<NewPath>(dlsym(RTLD_DEFAULT, "gtk_tree_path_new_from_indicesv"));
  PathFree pathFree = reinterpret_cast<PathFree>(dlsym(RTLD_DEFAULT, "gtk_tree_path_free"));
  SetCursor setCursor = reinterpret_cast<SetCursor>(dlsym(RTLD_DEFAULT, "gtk_tree_view_set_cursor"));
};

const GtkTreeView& Gtk() {
  static const GtkTreeView gtk;
  return gtk;
}

// GTK's tree model interface as GTK 3 lays it out (gtktreemodel.h).
struct GtkIter {
  int stamp;
  void* userData;
  void* userData2;
  void* userData3;
};
struct TreeModelIface {
  size_t gType, gInstanceType;  // GTypeInterface
  void* signals[5];             // row_changed ... rows_reordered
  void* getFlags;
  void* getNColumns;
  void* getColumnType;
  void* getIter;
  void* (*getPath)(void* model, GtkIter* iter);
  void* getValue;
  int (*iterNext)(void* model, GtkIter* iter);
  int (*iterPrevious)(void* model, GtkIter* iter);
  // iter_children and the rest follow; they are left as they are.
};

int NodeOf(const wxDataViewItem& item) {
  return static_cast<int>(reinterpret_cast<intptr_t>(item.GetID())) - 1;
}
wxDataViewItem ItemOf(int node) {
  return node < 0 ? wxDataViewItem()
                  : wxDataViewItem(reinterpret_cast<void*>(static_cast<intptr_t>(node) + 1));
}

}  // namespace

// The whole tree in one table, in reading order.
class HeadingTreeCtrl::Model : public wxDataViewModel {
 public:
  struct Node {
    wxString text;
    int index;
    int parent;    // -1 at the top
    int position;  // among its parent's children
    int level;     // 1 at the top
    std::vector<int> children;
  };

  void Set(const std::vector<Heading>& headings) {
    m_nodes.clear();
    m_top.clear();
    m_nodeOfIndex.clear();
    m_nodes.reserve(headings.size());
    for (const Heading& h : headings) {
      const int node = static_cast<int>(m_nodes.size());
      const bool nested = h.parent >= 0 && h.parent < node;
      std::vector<int>& siblings = nested ? m_nodes[h.parent].children : m_top;
      const std::string_view text = ControlTextPrefix(h.text);
      m_nodes.push_back(Node{wxString::FromUTF8(text.data(), text.size()),
                             h.index,
                             nested ? h.parent : -1,
                             static_cast<int>(siblings.size()),
                             nested ? m_nodes[h.parent].level + 1 : 1,
                             {}});
      siblings.push_back(node);
      if (h.index >= 0) {
        if (static_cast<size_t>(h.index) >= m_nodeOfIndex.size()) m_nodeOfIndex.resize(h.index + 1, -1);
        // The first item of an index is the one a walk in reading order meets.
        if (m_nodeOfIndex[h.index] < 0) m_nodeOfIndex[h.index] = node;
      }
    }
  }

  const Node* At(const wxDataViewItem& item) const {
    const int node = NodeOf(item);
    return node >= 0 && node < static_cast<int>(m_nodes.size()) ? &m_nodes[node] : nullptr;
  }
  const std::vector<int>& ChildrenOf(const wxDataViewItem& item) const {
    const Node* node = At(item);
    return node ? node->children : m_top;
  }
  int Count() const { return static_cast<int>(m_nodes.size()); }
  wxDataViewItem ItemOfIndex(int index) const {
    return index >= 0 && static_cast<size_t>(index) < m_nodeOfIndex.size() ? ItemOf(m_nodeOfIndex[index])
                                                                           : wxDataViewItem();
  }
  // The positions from the top down to the node: its row's path.
  std::vector<int> Path(const wxDataViewItem& item) const {
    std::vector<int> path;
    for (const Node* node = At(item); node; node = node->parent < 0 ? nullptr : &m_nodes[node->parent])
      path.insert(path.begin(), node->position);
    return path;
  }

  unsigned int GetColumnCount() const override { return 1; }
  wxString GetColumnType(unsigned int) const override { return "wxDataViewIconText"; }
  void GetValue(wxVariant& value, const wxDataViewItem& item, unsigned int) const override {
    const Node* node = At(item);
    value << wxDataViewIconText(node ? node->text : wxString());
  }
  bool SetValue(const wxVariant&, const wxDataViewItem&, unsigned int) override { return false; }
  wxDataViewItem GetParent(const wxDataViewItem& item) const override {
    const Node* node = At(item);
    return node ? ItemOf(node->parent) : wxDataViewItem();
  }
  bool IsContainer(const wxDataViewItem& item) const override { return !ChildrenOf(item).empty(); }
  unsigned int GetChildren(const wxDataViewItem& item, wxDataViewItemArray& children) const override {
    const std::vector<int>& nodes = ChildrenOf(item);
    children.reserve(children.size() + nodes.size());
    for (int node : nodes) children.push_back(ItemOf(node));
    return static_cast<unsigned int>(nodes.size());
  }

  // The toolkit's rows come from wx's own model of the tree, which finds an
  // item among its siblings by searching them: walking a level of n
  // headings row by row (as the view does when it builds and measures its
  // rows) then costs n * n / 2 steps, minutes for a level of a hundred
  // thousand. The two questions of that walk, the next row and a row's
  // path, are answered from the table for the view of this model; every
  // other view is answered by wx as before.
  void AnswerRowsOf(void* gtkModel) {
    if (!HookType(gtkModel)) return;
    m_gtkModel = gtkModel;
    Models().push_back(this);
  }
  void StopAnswering() { std::erase(Models(), this); }

 private:
  static std::vector<const Model*>& Models() {
    static std::vector<const Model*> models;
    return models;
  }
  static const Model* Of(void* gtkModel) {
    for (const Model* model : Models())
      if (model->m_gtkModel == gtkModel) return model;
    return nullptr;
  }
  // wx's own answers, for every other view.
  struct WxAnswers {
    void* (*getPath)(void* model, GtkIter* iter) = nullptr;
    int (*iterNext)(void* model, GtkIter* iter) = nullptr;
  };
  static WxAnswers& Wx() {
    static WxAnswers wx;
    return wx;
  }
  // Puts the table's answers into the interface of wx's model type, once.
  static bool HookType(void* gtkModel) {
    using TypeOf = size_t (*)();
    using InterfacePeek = void* (*)(void* klass, size_t type);
    using ClassPeek = void* (*)(size_t type);
    static const auto modelType = reinterpret_cast<TypeOf>(dlsym(RTLD_DEFAULT, "gtk_tree_model_get_type"));
    static const auto interfacePeek =
        reinterpret_cast<InterfacePeek>(dlsym(RTLD_DEFAULT, "g_type_interface_peek"));
    static const auto classPeek = reinterpret_cast<ClassPeek>(dlsym(RTLD_DEFAULT, "g_type_class_peek"));
    if (!gtkModel || !modelType || !interfacePeek || !classPeek || !Gtk().newPath) return false;
    // A GObject begins with its class, which begins with its type.
    const size_t type = **static_cast<size_t**>(gtkModel);
    auto* iface = static_cast<TreeModelIface*>(interfacePeek(classPeek(type), modelType()));
    if (!iface || !iface->iterNext || !iface->getPath) return false;
    if (iface->iterNext != &IterNext) {
      Wx().iterNext = iface->iterNext;
      Wx().getPath = iface->getPath;
      iface->iterNext = &IterNext;
      iface->getPath = &GetPath;
    }
    return true;
  }
  static int IterNext(void* gtkModel, GtkIter* iter) {
    const Model* model = Of(gtkModel);
    const Node* node = model && iter ? model->At(wxDataViewItem(iter->userData)) : nullptr;
    if (!node) return Wx().iterNext(gtkModel, iter);
    const std::vector<int>& siblings =
        node->parent < 0 ? model->m_top : model->m_nodes[node->parent].children;
    const size_t next = static_cast<size_t>(node->position) + 1;
    if (next >= siblings.size()) return 0;
    iter->userData = ItemOf(siblings[next]).GetID();
    return 1;
  }
  static void* GetPath(void* gtkModel, GtkIter* iter) {
    const Model* model = Of(gtkModel);
    const wxDataViewItem item(iter ? iter->userData : nullptr);
    if (!model || !model->At(item)) return Wx().getPath(gtkModel, iter);
    std::vector<int> path = model->Path(item);
    return Gtk().newPath(path.data(), path.size());
  }

 private:
  std::vector<Node> m_nodes;
  std::vector<int> m_top;
  std::vector<int> m_nodeOfIndex;  // node of each heading index, -1 for none
  void* m_gtkModel = nullptr;      // the view's model, answered from the table
};

HeadingTreeCtrl::HeadingTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                 long style)
    : wxDataViewCtrl(parent, id, pos, size, style), m_model(new Model) {
  AssociateModel(m_model);
  // The control holds the only reference from here on.
  m_model->DecRef();
  AppendIconTextColumn(wxString(), 0, wxDATAVIEW_CELL_INERT, -1, wxALIGN_NOT, 0);
  using GetModel = void* (*)(void* view);
  static const auto getModel = reinterpret_cast<GetModel>(dlsym(RTLD_DEFAULT, "gtk_tree_view_get_model"));
  if (getModel && GtkGetTreeView()) m_model->AnswerRowsOf(getModel(GtkGetTreeView()));
  // No search as the reader types: a letter that no key has would start it,
  // and a search that finds nothing empties the selection.
  if (Gtk().setEnableSearch && GtkGetTreeView()) Gtk().setEnableSearch(GtkGetTreeView(), 0);
  m_topLevel = wxGetTopLevelParent(this);
  if (m_topLevel) m_topLevel->Bind(wxEVT_ACTIVATE, &HeadingTreeCtrl::OnTopLevelActivate, this);
}

HeadingTreeCtrl::~HeadingTreeCtrl() {
  m_model->StopAnswering();
  if (m_topLevel) m_topLevel->Unbind(wxEVT_ACTIVATE, &HeadingTreeCtrl::OnTopLevelActivate, this);
}

void HeadingTreeCtrl::SetHeadings(const std::vector<Heading>& headings) {
  // A scroll into view the tree still owes must not outlive its item.
  OnInternalIdle();
  m_cursorOwed = false;
  m_model->Set(headings);
  m_model->Cleared();
}

int HeadingTreeCtrl::Count() const { return m_model->Count(); }

int HeadingTreeCtrl::HeadingIndex(const wxDataViewItem& item) const {
  const Model::Node* node = m_model->At(item);
  return node ? node->index : -1;
}

wxDataViewItem HeadingTreeCtrl::ItemOfHeading(int index) const { return m_model->ItemOfIndex(index); }

wxDataViewItem HeadingTreeCtrl::Parent(const wxDataViewItem& item) const { return m_model->GetParent(item); }

int HeadingTreeCtrl::ChildCount(const wxDataViewItem& item) const {
  return static_cast<int>(m_model->ChildrenOf(item).size());
}

wxDataViewItem HeadingTreeCtrl::NthChild(const wxDataViewItem& item, int n) const {
  const std::vector<int>& children = m_model->ChildrenOf(item);
  return n >= 0 && n < static_cast<int>(children.size()) ? ItemOf(children[n]) : wxDataViewItem();
}

wxDataViewItem HeadingTreeCtrl::NextSibling(const wxDataViewItem& item) const {
  const Model::Node* node = m_model->At(item);
  return node ? NthChild(Parent(item), node->position + 1) : wxDataViewItem();
}

wxDataViewItem HeadingTreeCtrl::PreviousSibling(const wxDataViewItem& item) const {
  const Model::Node* node = m_model->At(item);
  return node ? NthChild(Parent(item), node->position - 1) : wxDataViewItem();
}

int HeadingTreeCtrl::Level(const wxDataViewItem& item) const {
  const Model::Node* node = m_model->At(item);
  return node ? node->level : 0;
}

std::string HeadingTreeCtrl::ItemText(const wxDataViewItem& item) const {
  const Model::Node* node = m_model->At(item);
  return node ? node->text.utf8_string() : std::string();
}

void HeadingTreeCtrl::MoveCursor(const wxDataViewItem& item) {
  if (!m_model->At(item)) return;
  if (GetSelection() != item) Select(item);
  auto* top = dynamic_cast<wxTopLevelWindow*>(m_topLevel);
  if (top && !top->IsActive()) {
    m_cursorOwed = true;
    return;
  }
  m_cursorOwed = false;
  if (!PutCursor(item)) SetCurrentItem(item);
}

bool HeadingTreeCtrl::PutCursor(const wxDataViewItem& item) {
  // wx's SetCurrentItem leaves GTK's cursor where it was with this tree, so
  // the next arrow key would go on from a row the reader has long left: the
  // cursor is put on the row's path itself.
  const GtkTreeView& gtk = Gtk();
  void* view = GtkGetTreeView();
  if (!view || !gtk.newPath || !gtk.pathFree || !gtk.setCursor) return false;
  std::vector<int> indices = m_model->Path(item);
  void* path = gtk.newPath(indices.data(), indices.size());
  if (!path) return false;
  // The cursor selects its row, which is the selected one already: the
  // tree's own notification of it is not the reader's choice.
  wxEventBlocker quiet(this, wxEVT_DATAVIEW_SELECTION_CHANGED);
  gtk.setCursor(view, path, nullptr, 0);
  gtk.pathFree(path);
  return true;
}

void HeadingTreeCtrl::OnTopLevelActivate(wxActivateEvent& event) {
  event.Skip();
  if (!event.GetActive() || !m_cursorOwed) return;
  m_cursorOwed = false;
  const wxDataViewItem selected = GetSelection();
  if (selected.IsOk() && !PutCursor(selected)) SetCurrentItem(selected);
}

namespace {

class HeadingTreeXmlHandler : public wxXmlResourceHandler {
 public:
  HeadingTreeXmlHandler() {
    XRC_ADD_STYLE(wxDV_NO_HEADER);
    XRC_ADD_STYLE(wxDV_SINGLE);
    AddWindowStyles();
  }
  wxObject* DoCreateResource() override {
    auto* tree = new HeadingTreeCtrl(m_parentAsWindow, GetID(), GetPosition(), GetSize(), GetStyle());
    SetupWindow(tree);
    return tree;
  }
  bool CanHandle(wxXmlNode* node) override { return IsOfClass(node, "HeadingTreeCtrl"); }
};

}  // namespace

wxXmlResourceHandler* HeadingTreeCtrl::NewXmlHandler() { return new HeadingTreeXmlHandler; }
