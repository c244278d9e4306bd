/*
 * Turns a book's info, flags, tables and table-of-contents tree into tab-separated text, with
 * every cell and value passed through EscapeCell so that each entry stays on one line; DumpBook
 * joins the sections in a fixed order.
 */
#include "player/book/book_dump.h"

#include "player/book/book_table.h"
#include "player/book/toc_tree.h"

// The backslash is doubled first, so a cell holding a backslash and "t" gives "\\t" and can never
// be mistaken for an escaped tab, "\t"; any other byte, NUL included, is copied as it is.
std::string EscapeCell(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string DumpTableRows(const BookTable& table) {
  std::string out;
  // Rows are numbered from 0, and each line holds exactly GetColumnCount cells, whatever each row
  // holds.
  for (int row = 0; row < table.GetItemCount(); ++row) {
    out += std::to_string(row);
    for (int column = 0; column < table.GetColumnCount(); ++column) {
      out += '\t';
      out += EscapeCell(table.GetItemText(row, column));
    }
    out += '\n';
  }
  return out;
}

std::string DumpTocTree(const MemoryTocTree& tree) {
  std::string out;
  // Depth and item data are written as decimal numbers; only the text is escaped, since the
  // numbers cannot hold a tab or a line end.
  for (const MemoryTocTree::Entry& entry : tree.PreOrder())
    out += std::to_string(entry.depth) + '\t' + std::to_string(entry.data) + '\t' + EscapeCell(entry.text) +
           '\n';
  return out;
}

std::string DumpBook(const BookInfo& info, const BookFlags& flags, const BookTable& headingList,
                     const BookTable& parList, const BookTable& pageList, const BookTable& divList,
                     const MemoryTocTree& tree) {
  std::string out = "[BookInfo]\n";
  // Each value line is the name, a tab and the escaped text, e.g. title "A\tB" gives
  // "title\tA\\tB".
  auto value = [&out](const char* name, const std::string& text) {
    out += std::string(name) + '\t' + EscapeCell(text) + '\n';
  };
  value("date", info.date);
  value("identifier", info.identifier);
  value("title", info.title);
  value("tocitems", info.tocItems);
  value("totaltime", info.totalTime);
  value("setinfo", info.setInfo);

  out += "[BookFlags]\n";
  // Flags are written as 1 or 0 and never escaped.
  auto flag = [&out](const char* name, bool set) {
    out += std::string(name) + '\t' + (set ? "1" : "0") + '\n';
  };
  flag("hasAudio", flags.hasAudio);
  flag("hasSidebar", flags.hasSidebar);
  flag("hasProdnote", flags.hasProdnote);
  flag("hasFootnote", flags.hasFootnote);
  flag("hasNccPages", flags.hasNccPages);
  flag("hasTextFiles", flags.hasTextFiles);
  flag("hasGroups", flags.hasGroups);
  flag("hasPageNumbers", flags.hasPageNumbers);

  // The four tables come in this order and the tree comes last; text that compares dumps relies on
  // the order.
  out += "[HeadingList]\n" + DumpTableRows(headingList);
  out += "[ParList]\n" + DumpTableRows(parList);
  out += "[PageList]\n" + DumpTableRows(pageList);
  out += "[DivList]\n" + DumpTableRows(divList);
  out += "[TocTree]\n" + DumpTocTree(tree);
  return out;
}
