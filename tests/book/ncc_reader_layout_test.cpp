// A book reads the same whatever the layout of its files: the real books and a
// small book built here, each rewritten on one line, with CR-only line ends,
// one tag a line and with its attributes turned round, read exactly as the
// book as it came.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "support/book_layouts.h"
#include "support/book_reading.h"
#include "support/temp_folder.h"

namespace {

// Every real book and the built book are read in each of these four layouts.
constexpr BookLayout kLayouts[] = {BookLayout::kOneLine, BookLayout::kCrOnly, BookLayout::kTagPerLine,
                                   BookLayout::kAttributesTurned};

// Replaces each occurrence of folder with @/, searching again from the start each time, so
// readings from different folders compare equal. The folder ends with a separator, so
// /tmp/b/t.html becomes @/t.html.
std::string Normalized(std::string dump, const std::string& folder) {
  for (size_t at; (at = dump.find(folder)) != std::string::npos;) dump.replace(at, folder.size(), "@/");
  return dump;
}

// The reading of the book in folder, with the folder's name taken out.
std::string Reading(const std::string& folder) {
  BookReading reading;
  // EXPECT is used rather than ASSERT, since ASSERT can only stop a function that returns void; a
  // failed reading still yields its dump for the comparison.
  EXPECT_EQ(reading.Read(folder), kNccRead) << folder;
  return Normalized(reading.Dump(), folder);
}

void ExpectSameReading(const std::string& folder, BookLayout layout) {
  TempFolder relaid;
  ASSERT_GT(CopyBookRelaid(folder, relaid.Path(), layout), 1);
  const std::string original = Reading(folder);
  // A reading with no phrase would match any layout just as well, so the book must give at least
  // row 0 of the ParList.
  ASSERT_NE(original.find("[ParList]\n0\t"), std::string::npos) << "the book has no phrase:\n" << original;
  // The layout's name marks which of the four layouts failed.
  EXPECT_EQ(Reading(relaid.Path()), original) << LayoutName(layout);
}

class RealBookLayouts : public ::testing::TestWithParam<std::tuple<const char*, BookLayout>> {};

TEST_P(RealBookLayouts, ReadAsTheBookAsItCame) {
  // The folder path ends with /, as TempFolder paths do, since file names are appended to it
  // directly.
  const std::string folder = std::string(KEL_SHARED_BOOKS_DIR) + "/" + std::get<0>(GetParam()) + "/";
  // Books missing from the shared folder are skipped, not failed.
  if (!std::filesystem::exists(folder + "ncc.html")) GTEST_SKIP() << "no book at " << folder;
  ExpectSameReading(folder, std::get<1>(GetParam()));
}

// Five books by four layouts give twenty cases.
INSTANTIATE_TEST_SUITE_P(Books, RealBookLayouts,
                         ::testing::Combine(::testing::Values("daisy-brochure-en", "dontworrybehappy-en-tts",
                                                              "gongitsune-ja", "mental-health-en-tts",
                                                              "mountains-skip-en-win1252"),
                                            ::testing::ValuesIn(kLayouts)),
                         [](const auto& info) {
                           // Test names allow only letters, digits and underscores, so
                           // gongitsune-ja with a layout becomes gongitsune_ja_ followed by the
                           // layout's name.
                           std::string name = std::get<0>(info.param);
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name + "_" + LayoutName(std::get<1>(info.param));
                         });

// A small book with what the real books hold, and a little more: metadata,
// headings on three levels (one wrapped, one with markup in its link), pages
// and groups written over several lines, several headings in one SMIL file,
// pars with several clips and text after audio, skip classes, a rel link and
// entities.
void WriteBuiltBook(const TempFolder& book) {
  // The h2 links to tp3, the text id of par p3, and carries rel=next; the h3 and the second page
  // point into b.smil.
  book.Write("ncc.html",
             NccText({"<meta name=\"dc:title\" content=\"Built &amp; laid\"/>",
                      "<meta name=\"dc:identifier\" content=\"built-1\"/>",
                      "<meta name=\"dc:date\" content=\"2024-05-06\" scheme=\"yyyy-mm-dd\"/>",
                      "<meta name=\"ncc:charset\" content=\"utf-8\"/>",
                      "<meta name=\"ncc:tocItems\" content=\"7\"/>",
                      "<meta name=\"ncc:totalTime\" content=\"0:00:12\"/>"},
                     {"<h1 class=\"title\" id=\"h1\">",
                      "\t<a href=\"a.smil#p1\">Caf&eacute; one:", "\tthe beginning</a>", "</h1>",
                      "<span class=\"page-normal\" id=\"pg1\">", "\t<a href=\"a.smil#p2\">1</a>", "</span>",
                      "<h2 id=\"h2\"><a href=\"a.smil#tp3\" rel=\"next\">Part <b>two</b></a></h2>",
                      "<div class=\"group\" id=\"g1\">", "<a href=\"a.smil#p4\">Group 1</a>", "</div>",
                      "<h3 id=\"h3\"><a href=\"b.smil#q1\">Three</a></h3>",
                      "<span class=\"page-normal\" id=\"pg2\"><a href=\"b.smil#q2\">2&amp;3</a></span>"}));
  // a.smil names its elapsed time 0:00:00 and its own time 0:00:08. p3 has audio before its text
  // and a clip inside a seq, and p2 and p4 carry skip classes.
  book.Write("a.smil",
             SmilText({"<meta name=\"ncc:totalElapsedTime\" content=\"0:00:00\"/>",
                       "<meta name=\"ncc:timeInThisSmil\" content=\"0:00:08\"/>"},
                      {ParLines("p1", "t.html#s1", "a.mp3", "0.000", "1.000"),
                       "<par endsync=\"last\" id=\"p2\" system-required=\"pagenumber-on\">",
                       "<text src=\"t.html#s2\" id=\"tp2\"/>",
                       "<audio src=\"a.mp3\" clip-begin=\"npt=1.000s\" clip-end=\"npt=2.000s\" id=\"a2\"/>",
                       "</par>", "<par endsync=\"last\" id=\"p3\">",
                       "<audio src=\"a.mp3\" clip-begin=\"npt=2.000s\" clip-end=\"npt=3.000s\" id=\"a3\"/>",
                       "<seq>", "<audio src=\"a.mp3\" clip-begin=\"npt=3.000s\" clip-end=\"npt=4.000s\"/>",
                       "</seq>", "<text src=\"t.html#s3\" id=\"tp3\"/>", "</par>",
                       "<par endsync=\"last\" id=\"p4\" system-required=\"sidebar-on\">",
                       "<text src=\"t.html#s4\" id=\"tp4\"/>",
                       "<audio src=\"a.mp3\" clip-begin=\"npt=4.000s\" clip-end=\"npt=6.000s\"/>",
                       "<audio src=\"a.mp3\" clip-begin=\"npt=6.000s\" clip-end=\"npt=8.000s\"/></par>"}));
  // b.smil names no elapsed time of its own and has a comment before its first par.
  book.Write("b.smil",
             SmilText({"<meta name=\"ncc:timeInThisSmil\" content=\"0:00:04\"/>"},
                      {"<!-- the second chapter -->", ParLines("q1", "t.html#u1", "b.mp3", "0", "2"),
                       ParLines("q2", "t.html#u2", "b.mp3", "2", "4")}));
}

class BuiltBookLayouts : public ::testing::TestWithParam<BookLayout> {};

TEST_P(BuiltBookLayouts, ReadAsTheBookAsItCame) {
  TempFolder book;
  WriteBuiltBook(book);
  ExpectSameReading(book.Path(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Layouts, BuiltBookLayouts, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(LayoutName(info.param)); });

// What the built book holds, so that the layouts are held against a reading
// that is right.
TEST(BuiltBook, ReadsAsItIsMeant) {
  TempFolder book;
  WriteBuiltBook(book);
  BookReading reading;
  ASSERT_EQ(reading.Read(book.Path()), kNccRead);
  // The metadata title keeps &amp; as written, unlike heading text. The date's scheme attribute is
  // ignored, and setInfo stays empty because no ncc:setInfo is given.
  EXPECT_EQ(reading.info, (BookInfo{"2024-05-06", "built-1", "Built &amp; laid", "7", "0:00:12", ""}));
  auto rows = [](std::string text) {
    for (char& c : text)
      if (c == '|') c = '\t';
    return text;
  };
  // Part two takes a.smil's own elapsed 00:00:00. b.smil names none, so Three gets the running sum
  // 0 plus the 00:00:08 of the heading before. Hours come padded to two digits, and the wrapped
  // heading is joined with one blank.
  EXPECT_EQ(reading.HeadingRows(), rows("0|1|Café one: the beginning|a.smil|00:00:08|00:00:00|0\n"
                                        "1|2|Part two|a.smil|00:00:08|00:00:00|1\n"
                                        "2|3|Three|b.smil|00:00:04|00:00:08|2\n"));
  // p3's first clip comes before its text, so that row has no text cells, and its seq clip gets
  // tp3. rel=next marks p3's rows change, and the group's p4 stays under heading 1.
  EXPECT_EQ(Normalized(reading.ParRows(), book.Path()),
            rows("0|0|p1|@/t.html|s1|tp1|a.mp3|0.000|1.000|\n"
                 "1|0|p2|@/t.html|s2|tp2|a.mp3|1.000|2.000|pagenumber\n"
                 "2|1|p3||||a.mp3|2.000|3.000|change\n"
                 "3|1|p3|@/t.html|s3|tp3|a.mp3|3.000|4.000|change\n"
                 "4|1|p4|@/t.html|s4|tp4|a.mp3|4.000|6.000|sidebar\n"
                 "5|1|p4|@/t.html|s4|tp4|a.mp3|6.000|8.000|sidebar\n"
                 "6|2|q1|@/t.html|u1|tq1|b.mp3|0|2|\n"
                 "7|2|q2|@/t.html|u2|tq2|b.mp3|2|4|\n"));
  // &amp; in page text is decoded; the last cell is the heading row each page follows.
  EXPECT_EQ(reading.PageRows(), rows("0|1|a.smil|p2|0\n1|2&3|b.smil|q2|2\n"));
  EXPECT_EQ(reading.DivRows(), rows("0|Group 1|a.smil|p4|1\n"));
  // Tree rows are depth, heading row and title, in pre-order.
  EXPECT_EQ(reading.Tree(), rows("1|0|Café one: the beginning\n2|1|Part two\n3|2|Three\n"));
}

// Books that differ from a plain one only in how their markup is spelled:
// each reads as the plain one (same metadata, same tables).
TEST(SpelledOtherwise, ReadsAsThePlainBook) {
  // Two headings over two SMIL files, so a variant that drops either one would show.
  const std::string plainNcc =
      "<html>\n<head>\n<meta name=\"dc:title\" content=\"T\"/>\n<meta name=\"dc:date\" "
      "content=\"2020-01-01\"/>\n"
      "<meta name=\"ncc:totalTime\" content=\"0:00:02\"/>\n</head>\n<body>\n"
      "<h1 id=\"a\"><a href=\"a.smil#p\">A</a></h1>\n"
      "<h1 id=\"b\"><a href=\"b.smil#p\">B</a></h1>\n"
      "</body>\n</html>\n";
  const std::string plainSmil =
      "<smil>\n<head>\n<meta name=\"ncc:timeInThisSmil\" content=\"0:00:01\"/>\n</head>\n<body>\n<seq>\n"
      "<par id=\"p\">\n<text src=\"t.html#p\" id=\"tp\"/>\n"
      "<audio src=\"a.mp3\" clip-begin=\"npt=0.0s\" "
      "clip-end=\"npt=1.0s\"/>\n</par>\n</seq>\n</body>\n</smil>\n";
  // Each substitution must find its text; otherwise a variant could read as the plain book only
  // because nothing was changed.
  const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  const auto singleQuoted = [](std::string text) {
    for (char& c : text)
      if (c == '"') c = '\'';
    return text;
  };
  const struct {
    const char* name;
    std::string ncc, smil;
  } variants[] = {
      {"head with a profile", replaced(plainNcc, "<head>", "<head profile=\"http://www.daisy.org/z3986\">"),
       plainSmil},
      {"head on one line",
       replaced(replaced(replaced(plainNcc, "<head>\n", "<head>"), "/>\n<meta name=\"dc:date",
                         "/><meta name=\"dc:date"),
                "/>\n</head>", "/></head>"),
       plainSmil},
      {"body with attributes", replaced(plainNcc, "<body>", "<body id=\"ncc\" class=\"book\">"), plainSmil},
      {"heading on the line of the body's end", replaced(plainNcc, "</h1>\n</body>", "</h1></body>"),
       plainSmil},
      {"heading after a rule on its line", replaced(plainNcc, "<h1 id=\"b\">", "<hr/><h1 id=\"b\">"),
       plainSmil},
      {"SMIL head and body with attributes", plainNcc,
       replaced(replaced(plainSmil, "<head>", "<head id=\"h\">"), "<body>", "<body id=\"b\">")},
      {"single quotes throughout", singleQuoted(plainNcc), singleQuoted(plainSmil)},
      {"comments and CDATA around the markup",
       replaced(plainNcc, "<h1 id=\"b\">",
                "<!-- <h1 id=\"x\"><a href=\"a.smil#p\">Not</a></h1> --><h1 id=\"b\">"),
       replaced(plainSmil, "<seq>", "<seq><![CDATA[ <par id=\"z\"> ]]>")},
  };
  // b.smil is a.smil with each a.mp3 turned into b.mp3, so the two headings' phrases differ in
  // their audio cell. The loop ends once no a.mp3 is left.
  const auto reading = [](const std::string& ncc, std::string smil) {
    TempFolder book;
    book.Write("ncc.html", ncc);
    book.Write("a.smil", smil);
    for (size_t at; (at = smil.find("a.mp3")) != std::string::npos;) smil[at] = 'b';
    book.Write("b.smil", smil);
    return Reading(book.Path());
  };
  const std::string plain = reading(plainNcc, plainSmil);
  // The plain reading is checked for its title and for one phrase under each heading before the
  // variants are held against it.
  ASSERT_NE(plain.find("title\tT\n"), std::string::npos) << plain;
  ASSERT_NE(
      plain.find("[ParList]\n0\t0\tp\t@/t.html\tp\ttp\ta.mp3\t0.0\t1.0\t\n1\t1\tp\t@/t.html\tp\ttp\tb.mp3"),
      std::string::npos)
      << plain;
  // The comments and CDATA variant also shows that markup inside them is not read.
  for (const auto& variant : variants) EXPECT_EQ(reading(variant.ncc, variant.smil), plain) << variant.name;
}

}  // namespace
