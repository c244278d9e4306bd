// The tags and text of a book file as the reader takes them, and the same
// wherever the file's blocks happen to be cut.
#include "player/book/markup_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "player/book/book_file_lookup.h"
#include "support/temp_folder.h"

namespace {

// The tokens of a file, one a line: "S name a=v b=w" (with "/" at the end
// for an empty element), "E name", and "T" with the text between tags as it
// reads (blanks run together).
std::string Tokens(const std::string& bytes) {
  TempFolder folder;
  folder.Write("f.html", bytes);
  BookFileReader file;
  EXPECT_TRUE(file.Open(folder.Path(), "f.html"));
  MarkupReader reader(file);
  MarkupToken token;
  std::string out, text;
  const auto flushText = [&] {
    TrimEnd(text);
    if (!text.empty()) out += "T " + text + "\n";
    text.clear();
  };
  while (reader.Next(token)) {
    if (token.kind == MarkupToken::Kind::kText) {
      AppendCollapsed(text, token.raw);
      continue;
    }
    flushText();
    out += (token.kind == MarkupToken::Kind::kStartTag ? "S " : "E ") + std::string(token.name);
    ForEachAttribute(token, [&](std::string_view name, std::string_view value) {
      out += " " + std::string(name) + "=" + std::string(value);
      return true;
    });
    out += token.selfClosing ? " /\n" : "\n";
  }
  flushText();
  return out;
}

TEST(MarkupReader, TakesTagsAndTextAsTheyAreMeant) {
  const struct {
    const char* name;
    std::string bytes, tokens;
  } cases[] = {
      {"attributes in any quoting and spacing",
       "<a href = \"x.smil#1\" rel=next  title='it\"s'  checked>Go</a>",
       "S a href=x.smil#1 rel=next title=it\"s checked=\nT Go\nE a\n"},
      {"a > inside a value ends no tag", "<meta content=\"a > b\" name=\"n\"/>",
       "S meta content=a > b name=n /\n"},
      {"line ends in a value are blanks, CR LF one", "<m c=\"a\r\nb\rc\nd\"/>", "S m c=a b c d /\n"},
      {"a tag over several lines", "<par\r\n id=\"p\"\r\n\tclass=\"x\"\r\n>", "S par id=p class=x\n"},
      {"comments, declarations and instructions are passed over",
       "<?xml version=\"1.0\"?><!DOCTYPE html><!-- <h1>no</h1> -->A<!---->B", "T AB\n"},
      {"a CDATA section is text", "<p><![CDATA[<b>bold</b> & more]]></p>",
       "S p\nT <b>bold</b> & more\nE p\n"},
      {"a < that begins no tag is text", "1 < 2 <3 <", "T 1 < 2 <3 <\n"},
      {"a tag cut off by the end of the file", "<a href=\"a.smil#p", "S a href=a.smil#p\n"},
      {"an end tag cut off", "x</span", "T x\nE span\n"},
      {"a comment never closed hides the rest", "A<!-- <h1>", "T A\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokens(c.bytes), c.tokens) << c.name;
}

// The file is read a block at a time: whatever lies across the end of a
// block reads as it would inside one.
TEST(MarkupReader, ReadsTheSameWhereverABlockEnds) {
  const std::string pieces[] = {
      "<audio src=\"a.mp3\" clip-begin=\"npt=1.5s\" clip-end='npt=2s' title=\"x > y\"/>",
      "<!-- a comment <par> -->",
      "<![CDATA[some <text>]]>",
      "<m c=\"one\r\ntwo\"/>",
      "text &eacute; more</a>",
  };
  constexpr size_t kBlock = 64 * 1024;
  for (const std::string& piece : pieces) {
    const std::string alone = Tokens(piece);
    for (size_t cut = 1; cut < piece.size(); ++cut) {
      // A comment fills the file up to where the piece is to be cut.
      const std::string filler = "<!--" + std::string(kBlock - cut - 7, '-') + "-->";
      ASSERT_EQ(filler.size() + cut, kBlock);
      EXPECT_EQ(Tokens(filler + piece), alone) << piece << " cut after " << cut << " bytes";
    }
  }
}

}  // namespace
