// Books that are broken or made to harm: the reading finishes, the tables hold
// what the reading rules give, and nothing is read outside a buffer (these
// tests also run under AddressSanitizer and UndefinedBehaviorSanitizer).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <random>
#include <string>

#include "player/book/ncc_reader.h"
#include "support/book_reading.h"
#include "support/temp_folder.h"

namespace {

// Expected rows are written with | standing for the tab between cells.
std::string Rows(std::string text) {
  for (char& c : text)
    if (c == '|') c = '\t';
  return text;
}

// A head that names utf-8 and a title, and stops right after <body>, so each test appends the body
// it needs.
const std::string kHead =
    "<html><head>\n<meta name=\"ncc:charset\" content=\"utf-8\"/>\n<meta name=\"dc:title\" content=\"T\"/>\n"
    "</head>\n<body>\n";
// One par p of five seconds, so any heading that links to a.smil gets a time and one phrase.
const std::string kSmil = SmilText({"<meta name=\"ncc:timeInThisSmil\" content=\"0:00:05\"/>"},
                                   {ParLines("p", "t.html#p", "a.mp3", "0", "5")});

TEST(NccReaderHostile, TruncatedNccEndsInsideAHeading) {
  TempFolder book;
  book.Write("ncc.html", kHead + "<h1 id=\"a\"><a href=\"a.smil#x\">Trunc");
  book.Write("a.smil", kSmil);
  BookReading reading;
  // A heading cut off inside its link text still makes a row, with the text read so far and the
  // SMIL's time.
  ASSERT_EQ(reading.Read(book.Path()), kNccRead);
  EXPECT_EQ(reading.HeadingRows(), Rows("0|1|Trunc|a.smil|00:00:05|00:00:00|0\n"));
  EXPECT_EQ(reading.parList.GetItemCount(), 1);
  // With no dc:date in the head, the date stays at 00-00-0000.
  EXPECT_EQ(reading.info.date, "00-00-0000");

  // Cut inside the head and inside a page entry.
  for (const std::string& cut : {std::string("<html><head><meta name=\"dc:title\" content=\"Cut"),
                                 kHead + "<span class=\"page-normal\"><a href=\"a.smil#p"}) {
    book.Write("ncc.html", cut);
    ASSERT_EQ(reading.Read(book.Path()), kNccRead);
  }
  // Only the last cut is looked at here: the page link cut inside its href still gives a row with
  // file a.smil, fragment p, no text and an empty heading cell.
  EXPECT_EQ(reading.PageRows(), Rows("0||a.smil|p|\n"));
}

TEST(NccReaderHostile, BinaryNccAndSmil) {
  // A fixed seed makes the noise and the keyword positions the same on every run.
  std::mt19937 random(5);
  std::string noise(256 * 1024, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  // Keywords scattered through the noise, so the rules run on it.
  const char* words[] = {"<body>", "<h1", "<h3 ",   "<a href=\"",  "a.smil#", "class=\"page", "<div", "</h",
                         "</span", "\">", "<head>", "ncc:charset", "=\"",     "</div",        "\n",   "\r\n"};
  for (int i = 0; i < 4000; ++i) {
    const char* word = words[random() % std::size(words)];
    // Each replace writes strlen(word) bytes over as many bytes, so the noise keeps its length.
    // Positions stop 16 bytes short of the end, so every keyword fits.
    noise.replace(random() % (noise.size() - 16), std::strlen(word), word);
  }
  TempFolder book;
  book.Write("ncc.html", kHead + noise);
  // The SMIL opens a par and an audio src whose quote is never closed before more noise follows.
  book.Write("a.smil", "<body>\n" + noise.substr(0, 64 * 1024) + "<par id=\"x\"><audio src=\"" + noise);
  BookReading reading;
  ASSERT_EQ(reading.Read(book.Path()), kNccRead);
  // Whatever headings the noise yields, the tree and the heading list end up with as many entries.
  EXPECT_EQ(reading.tree.GetCount(), reading.headingList.GetItemCount());
}

TEST(NccReaderHostile, TenMegabyteLines) {
  const std::string big(10 * 1024 * 1024, 'x');
  TempFolder book;
  book.Write("a.smil", kSmil);
  // One heading whose text is ten megabytes long.
  book.Write("ncc.html", kHead + "<h1 id=\"a\"><a href=\"a.smil#x\">" + big + "</a></h1>\n</body></html>\n");
  BookReading reading;
  ASSERT_EQ(reading.Read(book.Path()), kNccRead);
  ASSERT_EQ(reading.headingList.GetItemCount(), 1);
  // Column 1 is the heading title, kept whole at ten megabytes.
  EXPECT_EQ(reading.headingList.GetItemText(0, 1).size(), big.size());
  EXPECT_EQ(reading.parList.GetItemCount(), 1);

  // A heading that never ends, followed by a million short lines: its link's
  // text ends where the first paragraph begins.
  std::string lines;
  // About twelve megabytes of short lines follow a heading that is left open.
  for (int i = 0; i < 1000000; ++i) lines += "<p>line</p>\n";
  book.Write("ncc.html", kHead + "<h2 id=\"a\"><a href=\"a.smil#x\">Open\n" + lines);
  ASSERT_EQ(reading.Read(book.Path()), kNccRead);
  ASSERT_EQ(reading.headingList.GetItemCount(), 1);
  EXPECT_EQ(reading.headingList.GetItemText(0, 1), "Open");

  // A page entry whose end tag never comes, likewise.
  book.Write("ncc.html", kHead + "<span class=\"page-normal\"><a href=\"a.smil#p\">12\n" + lines);
  ASSERT_EQ(reading.Read(book.Path()), kNccRead);
  // The page gets the text 12 and, with no heading before it, an empty last cell.
  EXPECT_EQ(reading.PageRows(), Rows("0|12|a.smil|p|\n"));
}

TEST(NccReaderHostile, NulBytesEndTheCell) {
  const std::string nul(1, '\0');
  TempFolder book;
  book.Write("ncc.html", kHead + "<h1 id=\"a\"><a href=\"a.smil#x\">Be" + nul + "fore</a></h1>\n" +
                             "<span class=\"page-normal\"><a href=\"a.smil#p\">1" + nul + "2</a></span>\n" +
                             "<div class=\"g\"><a href=\"a" + nul + ".smil#g\">G" + nul + "H</a></div>\n");
  book.Write("a.smil",
             SmilText({}, {"<par id=\"p" + nul + "q\">",
                           "<audio src=\"a" + nul + ".mp3\" clip-begin=\"npt=1s\" clip-end=\"npt=2s\"/>",
                           "</par>"}));
  BookReading reading;
  ASSERT_EQ(reading.Read(book.Path()), kNccRead);
  // The heading text ends at the NUL; the time cell is empty because this SMIL names no time and
  // no heading came before.
  EXPECT_EQ(reading.HeadingRows(), Rows("0|1|Be|a.smil||00:00:00|0\n"));
  // The par id and the audio file are cut at the NUL, and npt=1s and npt=2s become 1 and 2.
  EXPECT_EQ(reading.ParRows(), Rows("0|0|p||||a|1|2|\n"));
  EXPECT_EQ(reading.PageRows(), Rows("0|1|a.smil|p|0\n"));
  // The group's file cell is cut at the NUL, yet its fragment g after the # is still found.
  EXPECT_EQ(reading.DivRows(), Rows("0|G|a|g|0\n"));
}

TEST(NccReaderHostile, MissingAudioAndLinksOutOfTheBook) {
  TempFolder outer;
  // The book sits one folder down, so ../outside.smil names a real SMIL file outside it.
  const std::string book = outer.Path() + "book/";
  outer.Write("outside.smil", kSmil);
  outer.Write("book/a.smil", SmilText({}, {ParLines("p", "../../etc/passwd#p", "nowhere.mp3", "0", "1")}));
  outer.Write("book/ncc.html", kHead + "<h1 id=\"a\"><a href=\"a.smil#x\">In</a></h1>\n" +
                                   "<h1 id=\"b\"><a href=\"../outside.smil#x\">Out</a></h1>\n" +
                                   "<h1 id=\"c\"><a href=\"sub/../../outside.smil#x\">Out too</a></h1>\n" +
                                   "<h1 id=\"d\"><a href=\"/etc/passwd#x\">Rooted</a></h1>\n");
  BookReading reading;
  ASSERT_EQ(reading.Read(book), kNccRead);
  // Audio and text are recorded as written (they are not opened here); SMIL
  // files outside the book are not read.
  EXPECT_EQ(reading.HeadingRows(), Rows("0|1|In|a.smil||00:00:00|0\n"
                                        "1|1|Out|../outside.smil|||1\n"
                                        "2|1|Out too|sub/../../outside.smil|||2\n"
                                        "3|1|Rooted|/etc/passwd|||3\n"));
  // The text path is the book folder joined with the src as written, ../ parts and all, and the
  // audio file need not exist.
  EXPECT_EQ(reading.ParRows(), Rows("0|0|p|" + book + "../../etc/passwd|p|tp|nowhere.mp3|0|1|\n"));
  EXPECT_TRUE(reading.flags.hasAudio);
}

TEST(NccReaderHostile, PipesAndFoldersInPlaceOfSmilFiles) {
  TempFolder book;
  book.Write("ncc.html", kHead + "<h1 id=\"a\"><a href=\"pipe.smil#x\">Pipe</a></h1>\n" +
                             "<h1 id=\"b\"><a href=\"dir.smil#x\">Dir</a></h1>\n" +
                             "<h1 id=\"c\"><a href=\"#x\">Empty</a></h1>\n");
  // A FIFO opened for reading would block until a writer comes. The expected reading returns, with
  // the pipe, the folder and the empty href each giving a row without times.
  ASSERT_EQ(mkfifo((book.Path() + "pipe.smil").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((book.Path() + "dir.smil").c_str(), 0700), 0);
  BookReading reading;
  ASSERT_EQ(reading.Read(book.Path()), kNccRead);  // and does not hang on the pipe
  EXPECT_EQ(reading.HeadingRows(), Rows("0|1|Pipe|pipe.smil|||0\n1|1|Dir|dir.smil|||1\n2|1|Empty||||2\n"));
}

TEST(NccReaderHostile, InvalidUtf8InAUtf8Book) {
  TempFolder book;
  // Each text holds byte sequences that are not valid UTF-8, in a book that names utf-8.
  book.Write("ncc.html", kHead + "<h1 id=\"a\"><a href=\"m#x\">Caf\xC3 \xFF\xE2\x82</a></h1>\n" +
                             "<div class=\"g\"><a href=\"m#g\">\xC0\xAF</a></div>\n" +
                             "<span class=\"page-normal\"><a href=\"m#p\">\xFE</a></span>\n");
  BookReading reading;
  ASSERT_EQ(reading.Read(book.Path()), kNccRead);
  const std::string bad = "\xEF\xBF\xBD";  // U+FFFD
  std::string title = reading.headingList.GetItemText(0, 1);
  // The first four bytes show that a replacement sequence follows Caf directly.
  EXPECT_EQ(title.substr(0, 4), "Caf" + bad.substr(0, 1));
  EXPECT_EQ(title.find('\xFF'), std::string::npos);
  EXPECT_NE(title.find(" " + bad), std::string::npos);
  EXPECT_EQ(reading.divList.GetItemText(0, 0).find('\xC0'), std::string::npos);
  // The tree item's text is the same repaired title.
  EXPECT_EQ(reading.tree.PreOrder().at(0).text, title);
  // Page text is read as the heading's is.
  EXPECT_EQ(reading.pageList.GetItemText(0, 0), bad);
}

}  // namespace
