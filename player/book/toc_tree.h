#pragma once
// TocTreeWriter: what the book reader needs of the heading tree it fills. The
// player implements it on its visible tree; MemoryTocTree keeps the items in
// memory for headless readings and tests.
//
// An item's data is its heading index. Items are only ever appended as the last
// child of their parent. One thread only.
#include <string>
#include <vector>

class TocTreeWriter {
 public:
  // Opaque handle of an item; kRoot stands for the (invisible) root.
  using Item = void*;
  static constexpr Item kRoot = nullptr;

  virtual ~TocTreeWriter() = default;
  virtual bool IsEmpty() const = 0;
  virtual void DeleteAllItems() = 0;
  // Appends an item as the last child of parent; never returns kRoot.
  virtual Item AppendItem(Item parent, const std::string& text, int data) = 0;
};

class MemoryTocTree : public TocTreeWriter {
 public:
  // One item as a pre-order walk meets it.
  struct Entry {
    int depth;  // 1 at the root
    int data;
    std::string text;
  };

  bool IsEmpty() const override { return m_nodes.empty(); }
  void DeleteAllItems() override { m_nodes.clear(); }
  Item AppendItem(Item parent, const std::string& text, int data) override;

  int GetCount() const { return static_cast<int>(m_nodes.size()); }
  // Every item in pre-order.
  std::vector<Entry> PreOrder() const;

 private:
  struct Node {
    std::string text;
    int data;
    int parent;  // -1 at the root
    std::vector<int> children;
  };
  std::vector<Node> m_nodes;
};
