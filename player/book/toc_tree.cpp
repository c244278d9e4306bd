/*
 * Keeps the heading tree in one flat vector of nodes. Each node records its parent's index and its
 * children's indices in the order they were appended. AppendItem returns handles that encode index
 * + 1, and PreOrder walks depth-first from the roots.
 */
#include "player/book/toc_tree.h"

#include <cstdint>

namespace {
// Handles are the node index + 1, so that no item is kRoot.
int IndexOf(TocTreeWriter::Item item) { return static_cast<int>(reinterpret_cast<std::uintptr_t>(item)) - 1; }
TocTreeWriter::Item ItemOf(int index) {
  return reinterpret_cast<TocTreeWriter::Item>(std::uintptr_t(index) + 1);
}
}  // namespace

TocTreeWriter::Item MemoryTocTree::AppendItem(Item parent, const std::string& text, int data) {
  int parentIndex = IndexOf(parent);
  // kRoot gives -1 here, and a handle past the end is also turned into -1, so both add the item as
  // a root.
  if (parentIndex >= static_cast<int>(m_nodes.size())) parentIndex = -1;
  int index = static_cast<int>(m_nodes.size());
  m_nodes.push_back(Node{text, data, parentIndex, {}});
  if (parentIndex >= 0) m_nodes[parentIndex].children.push_back(index);
  return ItemOf(index);
}

std::vector<MemoryTocTree::Entry> MemoryTocTree::PreOrder() const {
  std::vector<Entry> out;
  out.reserve(m_nodes.size());
  std::vector<std::pair<int, int>> stack;  // node, depth
  // Roots are pushed last-first, so the first root appended is the first one popped.
  for (int i = static_cast<int>(m_nodes.size()) - 1; i >= 0; --i)
    if (m_nodes[i].parent < 0) stack.emplace_back(i, 1);
  while (!stack.empty()) {
    auto [index, depth] = stack.back();
    stack.pop_back();
    const Node& node = m_nodes[index];
    out.push_back(Entry{depth, node.data, node.text});
    // Children are also pushed in reverse. For root A with children B and C, the walk yields A at
    // depth 1, then B and C at depth 2.
    for (auto child = node.children.rbegin(); child != node.children.rend(); ++child)
      stack.emplace_back(*child, depth + 1);
  }
  return out;
}
