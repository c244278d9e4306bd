/*
 * Runs the book reader over one folder without a player and keeps what it reported, and builds the
 * text of small ncc.html and SMIL files. Read hands the reader this object's tables and tree, and
 * this object as the progress sink, so the reader's reports during ReadNcc land in progress. The
 * row, tree and dump methods then print what the reader filled.
 */
#include "book_reading.h"

#include "player/book/book_dump.h"

int BookReading::Read(const std::string& folder) {
  // Only progress is emptied here; the tables and the tree are not emptied here.
  progress.clear();
  NccReader reader(&tree, &headingList, &parList, &pageList, &divList, folder);
  // Passing this makes TocItemsRead, EntryRead and NccNotOpened run on this object during the
  // call.
  result = reader.ReadNcc(this);
  // Copied from the reader before it goes out of scope at the end of Read.
  info = reader.Info();
  flags = reader.Flags();
  codePage = reader.CodePage();
  return result;
}

std::string BookReading::HeadingRows() const { return DumpTableRows(headingList); }
std::string BookReading::ParRows() const { return DumpTableRows(parList); }
std::string BookReading::PageRows() const { return DumpTableRows(pageList); }
std::string BookReading::DivRows() const { return DumpTableRows(divList); }
std::string BookReading::Tree() const { return DumpTocTree(tree); }
std::string BookReading::Dump() const {
  return DumpBook(info, flags, headingList, parList, pageList, divList, tree);
}

void BookReading::TocItemsRead(int entriesRead, int tocItems) {
  progress.push_back("toc " + std::to_string(entriesRead) + " " + std::to_string(tocItems));
}
void BookReading::EntryRead(int entriesRead, int tocItems) {
  progress.push_back("entry " + std::to_string(entriesRead) + " " + std::to_string(tocItems));
}
void BookReading::NccNotOpened() { progress.push_back("missing"); }

std::string NccText(const std::vector<std::string>& head, const std::vector<std::string>& body) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n"
      "<head>\r\n";
  for (const std::string& line : head) out += line + "\r\n";
  out += "</head>\r\n<body>\r\n";
  for (const std::string& line : body) out += line + "\r\n";
  out += "</body>\r\n</html>\r\n";
  return out;
}

std::string SmilText(const std::vector<std::string>& head, const std::vector<std::string>& body) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
      "<smil>\r\n<head>\r\n";
  for (const std::string& line : head) out += line + "\r\n";
  out += "</head>\r\n<body>\r\n<seq>\r\n";
  for (const std::string& line : body) out += line + "\r\n";
  out += "</seq>\r\n</body>\r\n</smil>\r\n";
  return out;
}

std::string ParLines(const std::string& id, const std::string& textSrc, const std::string& audio,
                     const std::string& begin, const std::string& end) {
  // The lines inside are joined by CR LF with none after the closing tag, so the result fits as
  // one body line of SmilText, which adds that line end.
  return "<par endsync=\"last\" id=\"" + id + "\">\r\n<text src=\"" + textSrc + "\" id=\"t" + id +
         "\"/>\r\n<audio src=\"" + audio + "\" clip-begin=\"npt=" + begin + "s\" clip-end=\"npt=" + end +
         "s\" id=\"a" + id + "\"/>\r\n</par>";
}
