// The reader over small books written into a temporary folder: each case shows
// one rule of how the NCC and its SMIL files become the book tables.
#include "player/book/ncc_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/book_reading.h"
#include "support/temp_folder.h"

namespace {

// Expected rows are written with "|" between cells and "@/" for the book folder.
std::string Rows(std::string text) {
  for (char& c : text)
    if (c == '|') c = '\t';
  return text;
}
// Replaces every occurrence of folder with @/, so a text path such as the folder followed by
// t.html reads @/t.html, whichever temporary folder was used.
std::string Normalized(std::string dump, const std::string& folder) {
  for (size_t at; (at = dump.find(folder)) != std::string::npos;) dump.replace(at, folder.size(), "@/");
  return dump;
}

// Head lines shared by most cases; they name utf-8, so the texts are read as UTF-8.
const std::vector<std::string> kHead = {
    "<meta name=\"dc:title\" content=\"Test Book\"/>",
    "<meta name=\"dc:date\" content=\"2024-01-02\"/>",
    "<meta name=\"ncc:charset\" content=\"utf-8\"/>",
    "<meta name=\"ncc:tocItems\" content=\"3\"/>",
};

// A one-line heading with the fixed id x. smil is the whole href, fragment included, so Heading(2,
// "m#", "B") gives <h2 id="x"><a href="m#">B</a></h2>.
std::string Heading(int level, const std::string& smil, const std::string& text) {
  std::string h = "h" + std::to_string(level);
  return "<" + h + " id=\"x\"><a href=\"" + smil + "\">" + text + "</a></" + h + ">";
}

// A SMIL file whose head names its time in this file.
std::string TimedSmil(const std::string& time, const std::vector<std::string>& body) {
  return SmilText({"<meta name=\"ncc:timeInThisSmil\" content=\"" + time + "\"/>"}, body);
}

// One book and its expected tables. An empty string, unlike nullptr, expects the table to have no
// rows.
struct Case {
  const char* name;
  std::map<std::string, std::string> files;  // below the book folder
  // Heading rows hold the number, the level, the title, the href without its fragment, the time in
  // this SMIL padded to two-digit hours, the elapsed time, and a last cell that equals the row
  // number in these cases. A level two deeper than the one before is raised by one, so levels 1,
  // 3, 4 read as 1, 2, 3, while a jump from 1 to 4 stays 4.
  const char* headings;                      // nullptr: not checked
  // Par rows hold the number, the heading row, the par id, the text file with the book folder put
  // before it, the text fragment, the text id, the audio file as written, the clip begin and end
  // without npt= and s, and the skip class. In the skip class, footnote-on reads footnote and a
  // rel=next link gives change. A par with several clips gives a row per clip, and a par with none
  // still gives one row.
  const char* pars;
  // Page rows hold the number, the text, the SMIL file, the fragment, and the heading row the page
  // follows, which is empty before the first heading.
  const char* pages;
  // Group rows have the same cells as page rows.
  const char* divs;
  // Tree rows hold depth, heading row and title, in pre-order. A deep heading joins the last item
  // one level above it: in DeepHeadingJoinsTheLastItemOfTheLevelAbove, E at level 4 after D at
  // level 1 goes under C, the last level-3 item, and is listed before D. With no such item, as in
  // LargerJumpStaysAndGoesToTheRoot, the heading goes to the root at depth 1.
  const char* tree;
};

// gtest prints a parameter with PrintTo when a case fails, so the case is shown by its name
// instead of as a dump of its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Parameterized over kCases; each case builds its own book in a fresh TempFolder.
class NccReaderCases : public ::testing::TestWithParam<Case> {};

// Writes the case's files, reads the folder and compares each table the case gives, after putting
// @/ for the folder and tabs for |. The tree is compared without Normalized, since its rows hold
// no paths.
TEST_P(NccReaderCases, FillsTheTables) {
  const Case& c = GetParam();
  TempFolder folder;
  // Files are written under the names given, upper-case names such as NCC.HTML included.
  for (const auto& [name, bytes] : c.files) folder.Write(name, bytes);
  BookReading reading;
  // A failed reading stops the case before any table is compared.
  ASSERT_EQ(reading.Read(folder.Path()), kNccRead);
  if (c.headings) {
    EXPECT_EQ(Normalized(reading.HeadingRows(), folder.Path()), Rows(c.headings)) << "HeadingList";
  }
  if (c.pars) {
    EXPECT_EQ(Normalized(reading.ParRows(), folder.Path()), Rows(c.pars)) << "ParList";
  }
  if (c.pages) {
    EXPECT_EQ(Normalized(reading.PageRows(), folder.Path()), Rows(c.pages)) << "PageList";
  }
  if (c.divs) {
    EXPECT_EQ(Normalized(reading.DivRows(), folder.Path()), Rows(c.divs)) << "DivList";
  }
  if (c.tree) {
    EXPECT_EQ(reading.Tree(), Rows(c.tree)) << "TocTree";
  }
}

// In these cases a SMIL file's total-elapsed meta is taken, padded to two-digit hours. Otherwise a
// running sum grows by the time of the heading before, and a heading whose file is missing changes
// nothing. In SmilWithoutTimesKeepsTheLastTimeAndSumsTheElapsed, B gets 0 + 10 = 00:00:10, C takes
// its own 00:01:00 without touching the sum, and D gets 10 + 10 = 00:00:20. A file that names no
// time keeps the time of the heading before it, so B, C and D all show 00:00:10.
const Case kCases[] = {
    {"PageBeforeTheFirstHeadingHasNoHeadingId",
     {{"ncc.html",
       NccText(kHead, {"<span class=\"page-normal\" id=\"p1\"><a href=\"a.smil#t1\">1</a></span>",
                       Heading(1, "a.smil#t1", "A"),
                       "<span class=\"page-normal\" id=\"p2\"><a href=\"a.smil#t2\">2</a></span>"})},
      {"a.smil", TimedSmil("0:00:10", {ParLines("t1", "a.html#s1", "a.mp3", "0.000", "1.5"),
                                       ParLines("t2", "a.html#s2", "a.mp3", "1.5", "10.000")})}},
     "0|1|A|a.smil|00:00:10|00:00:00|0\n",
     "0|0|t1|@/a.html|s1|tt1|a.mp3|0.000|1.5|\n"
     "1|0|t2|@/a.html|s2|tt2|a.mp3|1.5|10.000|\n",
     "0|1|a.smil|t1|\n"
     "1|2|a.smil|t2|0\n",
     "",
     "1|0|A\n"},

    {"HeadingWithMissingSmilKeepsItsRowAndItem",
     {{"ncc.html", NccText(kHead, {Heading(1, "a.smil#x", "A"), Heading(1, "missing.smil#x", "B"),
                                   Heading(1, "c.smil#x", "C")})},
      {"a.smil", TimedSmil("0:00:10", {ParLines("a", "t.html#a", "a.mp3", "0", "10")})},
      {"c.smil", TimedSmil("00:00:05.250", {ParLines("c", "t.html#c", "c.mp3", "0", "5.25")})}},
     // The elapsed sum adds the heading before each one without an elapsed
     // time of its own: B adds nothing, C adds B's empty time.
     "0|1|A|a.smil|00:00:10|00:00:00|0\n"
     "1|1|B|missing.smil|||1\n"
     "2|1|C|c.smil|00:00:05.250|00:00:00|2\n",
     "0|0|a|@/t.html|a|ta|a.mp3|0|10|\n"
     "1|2|c|@/t.html|c|tc|c.mp3|0|5.25|\n",
     "",
     "",
     "1|0|A\n1|1|B\n1|2|C\n"},

    {"SmilWithoutTimesKeepsTheLastTimeAndSumsTheElapsed",
     {{"ncc.html", NccText(kHead, {Heading(1, "a.smil#x", "A"), Heading(1, "b.smil#x", "B"),
                                   Heading(1, "c.smil#x", "C"), Heading(1, "d.smil#x", "D")})},
      {"a.smil", TimedSmil("0:00:10", {})},
      {"b.smil", SmilText({}, {})},
      {"c.smil", SmilText({"<meta name=\"ncc:totalElapsedTime\" content=\"0:01:00\"/>"}, {})},
      {"d.smil", SmilText({}, {})}},
     "0|1|A|a.smil|00:00:10|00:00:00|0\n"
     "1|1|B|b.smil|00:00:10|00:00:10|1\n"
     "2|1|C|c.smil|00:00:10|00:01:00|2\n"
     "3|1|D|d.smil|00:00:10|00:00:20|3\n",
     "",
     nullptr,
     nullptr,
     nullptr},

    {"HyphenatedSmilTimeNamesAreReadToo",
     {{"ncc.html", NccText(kHead, {Heading(1, "a.smil#x", "A")})},
      {"a.smil", SmilText({"<meta name=\"time-in-this-smil\" content=\"0:00:07\"/>",
                           "<meta name=\"total-elapsed-time\" content=\"01:00:00.5\"/>"},
                          {})}},
     "0|1|A|a.smil|00:00:07|01:00:00.5|0\n",
     "",
     nullptr,
     nullptr,
     nullptr},

    {"ParClipsOnSeparateLinesGiveARowEach",
     {{"ncc.html", NccText(kHead, {Heading(1, "a.smil#x", "A")})},
      {"a.smil",
       TimedSmil("0:00:09", {"<par id=\"p\" system-required=\"footnote-on\">",
                             "<audio src=\"a.mp3\" clip-begin=\"npt=0.000s\" clip-end=\"npt=1.000s\"/>",
                             "<audio src=\"b.mp3\" clip-begin=\"npt=1.000s\" clip-end=\"npt=2.000s\"/>",
                             "<text src=\"t.html#f\" id=\"tid\"/>",
                             "<audio src=\"c.mp3\" clip-begin=\"npt=2.000s\" clip-end=\"npt=3.000s\"/>",
                             "</par>", ParLines("q", "t.html#g", "d.mp3", "3", "4")})}},
     nullptr,
     // Text cells go to the last row written; the second par starts clean.
     "0|0|p||||a.mp3|0.000|1.000|footnote\n"
     "1|0|p|@/t.html|f|tid|b.mp3|1.000|2.000|footnote\n"
     "2|0|p|@/t.html|f|tid|c.mp3|2.000|3.000|footnote\n"
     "3|0|q|@/t.html|g|tq|d.mp3|3|4|\n",
     nullptr,
     nullptr,
     nullptr},

    {"ParWithoutTextRepeatsTheTextLastRead",
     {{"ncc.html", NccText(kHead, {Heading(1, "a.smil#x", "A")})},
      {"a.smil",
       TimedSmil("0:00:09", {ParLines("p", "t.html#f", "a.mp3", "0", "1"), "<par id=\"q\">",
                             "<audio src=\"a.mp3\" clip-begin=\"npt=1s\" clip-end=\"npt=2s\"/>",
                             "<audio src=\"a.mp3\" clip-begin=\"npt=2s\" clip-end=\"npt=3s\"/>", "</par>"})}},
     nullptr,
     "0|0|p|@/t.html|f|tp|a.mp3|0|1|\n"
     "1|0|q||||a.mp3|1|2|\n"
     "2|0|q|@/t.html|f|tp|a.mp3|2|3|\n",
     nullptr,
     nullptr,
     nullptr},

    {"ElementsBeforeAnyParGoToTheLastRowWritten",
     {{"ncc.html", NccText(kHead, {Heading(1, "a.smil#x", "A"), Heading(1, "b.smil#x", "B")})},
      // Before the first par there is no row: the first clip goes nowhere,
      // the second begins a row of its own.
      {"a.smil", SmilText({}, {"<audio src=\"x.mp3\" clip-begin=\"npt=0s\" clip-end=\"npt=1s\"/>",
                               "<audio src=\"y.mp3\" clip-begin=\"npt=1s\" clip-end=\"npt=2s\"/>",
                               ParLines("p", "t.html#p", "a.mp3", "2", "3")})},
      // Text and clips before the first par of the next file go to the last
      // row of the file before.
      {"b.smil", SmilText({}, {"<text src=\"u.html#u\" id=\"tu\"/>",
                               "<audio src=\"z.mp3\" clip-begin=\"npt=5s\" clip-end=\"npt=6s\"/>",
                               ParLines("q", "t.html#q", "b.mp3", "0", "1")})}},
     nullptr,
     "0|0|||||y.mp3|1|2|\n"
     "1|0|p|@/u.html|u|tu|a.mp3|2|3|\n"
     "2|1|p|@/u.html|u|tu|z.mp3|5|6|\n"
     "3|1|q|@/t.html|q|tq|b.mp3|0|1|\n",
     nullptr,
     nullptr,
     nullptr},

    // Each heading starts at the par its link names; the file is read once.
    {"TwoHeadingsInOneSmilShareItsPars",
     {{"ncc.html", NccText(kHead, {Heading(1, "s.smil#a", "A"), Heading(2, "s.smil#b", "B")})},
      {"s.smil", TimedSmil("0:00:04", {ParLines("a", "t.html#a", "s.mp3", "0", "2"),
                                       ParLines("b", "t.html#b", "s.mp3", "2", "4")})}},
     "0|1|A|s.smil|00:00:04|00:00:00|0\n"
     "1|2|B|s.smil|00:00:04|00:00:04|1\n",
     "0|0|a|@/t.html|a|ta|s.mp3|0|2|\n"
     "1|1|b|@/t.html|b|tb|s.mp3|2|4|\n",
     nullptr,
     nullptr,
     "1|0|A\n2|1|B\n"},

    {"LevelJumpOfTwoBecomesOne",
     {{"ncc.html", NccText(kHead, {Heading(1, "m#", "A"), Heading(3, "m#", "B"), Heading(4, "m#", "C")})}},
     "0|1|A|m|||0\n1|2|B|m|||1\n2|3|C|m|||2\n",
     "",
     nullptr,
     nullptr,
     "1|0|A\n2|1|B\n3|2|C\n"},

    {"LargerJumpStaysAndGoesToTheRoot",
     {{"ncc.html", NccText(kHead, {Heading(1, "m#", "A"), Heading(4, "m#", "B")})}},
     "0|1|A|m|||0\n1|4|B|m|||1\n",
     "",
     nullptr,
     nullptr,
     "1|0|A\n1|1|B\n"},

    {"DeepHeadingJoinsTheLastItemOfTheLevelAbove",
     {{"ncc.html", NccText(kHead, {Heading(1, "m#", "A"), Heading(2, "m#", "B"), Heading(3, "m#", "C"),
                                   Heading(1, "m#", "D"), Heading(4, "m#", "E")})}},
     "0|1|A|m|||0\n1|2|B|m|||1\n2|3|C|m|||2\n3|1|D|m|||3\n4|4|E|m|||4\n",
     "",
     nullptr,
     nullptr,
     "1|0|A\n2|1|B\n3|2|C\n4|4|E\n1|3|D\n"},

    {"HeadingOverSeveralLinesIsJoinedWithABlank",
     {{"ncc.html", NccText(kHead, {"<h2 id=\"x\">", "<a href=\"m#x\">Split", "Title</a>", "</h2>",
                                   Heading(1, "m#", "Next")})}},
     "0|2|Split Title|m|||0\n1|1|Next|m|||1\n",
     nullptr,
     nullptr,
     nullptr,
     "1|0|Split Title\n1|1|Next\n"},

    {"EndTagAndRuleAreNoHeadingsButWhatFollowsThem",
     {{"ncc.html",
       NccText(kHead, {"<h1/><span class=\"page-normal\" id=\"p\"><a href=\"a.smil#p1\">7</a></span>",
                       "<hr/>" + Heading(1, "m#", "Hidden"), Heading(1, "m#", "Real")})}},
     "0|1|Hidden|m|||0\n1|1|Real|m|||1\n",
     nullptr,
     "0|7|a.smil|p1|\n",
     nullptr,
     "1|0|Hidden\n1|1|Real\n"},

    {"HeadingWithoutLinkHasEmptyText",
     {{"ncc.html", NccText(kHead, {"<h1 id=\"x\">No link</h1>", Heading(2, "m#", "B")})}},
     "0|1|||||0\n1|2|B|m|||1\n",
     "",
     nullptr,
     nullptr,
     "1|0|\n2|1|B\n"},

    {"BodyTagWithAttributesIsTheBody",
     {{"ncc.html", "<html>\n<head>\n<meta name=\"dc:title\" content=\"T\"/>\n</head>\n<body class=\"b\">\n" +
                       Heading(1, "a.smil#x", "A") +
                       "\n<span class=\"page-normal\"><a href=\"a.smil#p\">1</a></span>\n</body>\n</html>\n"},
      {"a.smil", TimedSmil("0:00:01", {ParLines("p", "t.html#p", "a.mp3", "0", "1")})}},
     "0|1|A|a.smil|00:00:01|00:00:00|0\n",
     "0|0|p|@/t.html|p|tp|a.mp3|0|1|\n",
     "0|1|a.smil|p|0\n",
     "",
     "1|0|A\n"},

    {"PagesAndGroupsOverSeveralLinesAreReadAsOne",
     {{"ncc.html",
       NccText(kHead,
               {Heading(1, "m#", "A"), "\t\t<span class=\"page-normal\" id=\"p1\">",
                "\t\t\t<a href=\"a.smil#t1\">iv</a>", "\t\t</span>", "\t\t<div class=\"group\" id=\"g1\">",
                "", "  \t<a href=\"b.smil#t2\">Gr&uuml;ppe &amp; mehr</a>", "\t\t</div>",
                "<span class=\"page-front\" id=\"p2\"><a href=\"c.smil#t3\">v</a></span>"})}},
     nullptr,
     nullptr,
     "0|iv|a.smil|t1|0\n1|v|c.smil|t3|0\n",
     "0|Gr\xC3\xBCppe & mehr|b.smil|t2|0\n",
     nullptr},

    {"EntriesInsideAWrappingDivAreEachRead",
     {{"ncc.html", NccText(kHead, {"<div id=\"content\">", Heading(1, "a.smil#x", "One"),
                                   "\t<span class=\"page-normal\" id=\"p1\">",
                                   "\t\t<a href=\"a.smil#p1\">1</a>", "\t</span>", "<h1 id=\"y\">",
                                   "<a href=\"b.smil#y\">Two</a>", "</h1>", "<div class=\"group\" id=\"g1\">",
                                   "<a href=\"b.smil#g\">Gruppe</a>", "</div>", "</div>"})},
      {"a.smil", TimedSmil("0:00:02", {ParLines("p", "t.html#p", "a.mp3", "0", "2")})},
      {"b.smil", TimedSmil("0:00:03", {ParLines("q", "t.html#q", "b.mp3", "0", "3")})}},
     "0|1|One|a.smil|00:00:02|00:00:00|0\n1|1|Two|b.smil|00:00:03|00:00:02|1\n",
     "0|0|p|@/t.html|p|tp|a.mp3|0|2|\n1|1|q|@/t.html|q|tq|b.mp3|0|3|\n",
     "0|1|a.smil|p1|0\n",
     "0|Gruppe|b.smil|g|1\n",
     "1|0|One\n1|1|Two\n"},

    {"AnEntryWithoutItsEndTagTakesNoOtherEntrysText",
     {{"ncc.html",
       NccText(kHead, {"<span class=\"page-normal\"><a href=\"a.smil#p1\">1</a>", "<h1 id=\"a\">",
                       "<a href=\"a.smil#x\">A</a>", Heading(2, "a.smil#y", "B"),
                       "<div class=\"group\"><a href=\"a.smil#g\">G</a>",
                       "<div id=\"wrap\"><h3 id=\"c\"><a href=\"a.smil#z\">C</a></h3>", "</div>"})}},
     "0|1|A|a.smil|||0\n1|2|B|a.smil|||1\n2|3|C|a.smil|||2\n",
     nullptr,
     "0|1|a.smil|p1|\n",
     "0|G|a.smil|g|1\n",
     "1|0|A\n2|1|B\n3|2|C\n"},

    {"NamesAreFoundRegardlessOfCase",
     {{"NCC.HTML", NccText(kHead, {Heading(1, "A.SMIL#x", "A"), Heading(1, "#x", "NoName")})},
      {"a.smil", TimedSmil("0:00:03", {ParLines("p", "T.html#p", "A.MP3", "0", "3")})}},
     "0|1|A|A.SMIL|00:00:03|00:00:00|0\n1|1|NoName||||1\n",
     "0|0|p|@/T.html|p|tp|A.MP3|0|3|\n",
     nullptr,
     nullptr,
     nullptr},

    {"RelLinkMarksThePhrasesUntilTheParEnds",
     {{"ncc.html", NccText(kHead, {"<h1 id=\"x\"><a href=\"a.smil#x\" rel=\"next\">A</a></h1>"})},
      {"a.smil", TimedSmil("0:00:02", {ParLines("p", "t.html#p", "a.mp3", "0", "1"),
                                       ParLines("q", "t.html#q", "a.mp3", "1", "2")})}},
     nullptr,
     "0|0|p|@/t.html|p|tp|a.mp3|0|1|change\n"
     "1|0|q|@/t.html|q|tq|a.mp3|1|2|\n",
     nullptr,
     nullptr,
     nullptr},

    {"RelLinkOnTheSecondLineOfAHeadingMarksItsPhrases",
     {{"ncc.html", NccText(kHead, {"<h1 id=\"x\">", "<a href=\"a.smil#x\" rel=\"next\">A</a>", "</h1>",
                                   Heading(1, "b.smil#y", "B")})},
      {"a.smil", TimedSmil("0:00:02", {ParLines("p", "t.html#p", "a.mp3", "0", "1")})},
      {"b.smil", TimedSmil("0:00:02", {ParLines("q", "t.html#q", "a.mp3", "1", "2")})}},
     nullptr,
     "0|0|p|@/t.html|p|tp|a.mp3|0|1|change\n"
     "1|1|q|@/t.html|q|tq|a.mp3|1|2|\n",
     nullptr,
     nullptr,
     nullptr},

    {"SkipClassOfTheParLastFoundWins",
     {{"ncc.html", NccText(kHead, {Heading(1, "a.smil#x", "A")})},
      {"a.smil", TimedSmil("0:00:02", {"<par id=\"p\" system-required=\"pagenumber-on\" x=\"sidebar-on\">",
                                       "<text src=\"t.html#p\" id=\"tp\"/>", "</par>",
                                       "<par id=\"q\" system-required=\"prodnote-on\">", "</par>"})}},
     nullptr,
     "0|0|p|@/t.html|p|tp||||pagenumber\n"
     "1|0|q|||||||prodnote\n",
     nullptr,
     nullptr,
     nullptr},

    // No charset named: windows-1252 text (not UTF-8) and UTF-8 text each read right.
    {"Windows1252WithoutCharset",
     {{"ncc.html",
       NccText({"<meta name=\"dc:title\" content=\"T\"/>"}, {Heading(1, "m#",
                                                                     "\xDC"
                                                                     "ber M\xFC"
                                                                     "ller"),
                                                             "<div class=\"group\"><a href=\"m#g\">\x84Gr\xFC"
                                                             "n\x93</a></div>"})}},
     "0|1|\xC3\x9C"
     "ber M\xC3\xBC"
     "ller|m|||0\n",
     nullptr,
     nullptr,
     "0|\xE2\x80\x9EGr\xC3\xBCn\xE2\x80\x9C|m|g|0\n",
     "1|0|\xC3\x9C"
     "ber M\xC3\xBC"
     "ller\n"},

    {"Utf8WithoutCharset",
     {{"ncc.html",
       NccText({"<meta name=\"dc:title\" content=\"T\"/>"},
               {Heading(1, "m#",
                        "\xC3\x9C"
                        "ber M&uuml;ller"),
                "<div class=\"group\"><a href=\"m#g\">\xE2\x80\x9EGr\xC3\xBCn\xE2\x80\x9C</a></div>"})}},
     "0|1|\xC3\x9C"
     "ber M\xC3\xBC"
     "ller|m|||0\n",
     nullptr,
     nullptr,
     "0|\xE2\x80\x9EGr\xC3\xBCn\xE2\x80\x9C|m|g|0\n",
     "1|0|\xC3\x9C"
     "ber M\xC3\xBC"
     "ller\n"},

    {"WindowsCodePageTextIsConverted",
     {{"ncc.html", NccText({"<meta name=\"ncc:charset\" content=\"windows-1252\"/>"},
                           {Heading(1, "m#",
                                    "Gr\xFC\xDF"
                                    "e"),
                            "<div class=\"group\"><a href=\"m#g\">\xC4rger</a></div>",
                            "<span class=\"page-normal\"><a href=\"m#p\">\xE4</a></span>"})}},
     "0|1|Gr\xC3\xBC\xC3\x9F"
     "e|m|||0\n",
     nullptr,
     "0|\xC3\xA4|m|p|0\n",
     "0|\xC3\x84rger|m|g|0\n",
     "1|0|Gr\xC3\xBC\xC3\x9F"
     "e\n"},

    // Layout carries no meaning: entries, pars and clips side by side.
    {"SeveralEntriesParsAndClipsOnOneLine",
     {{"ncc.html",
       NccText(kHead, {"<h1 id=\"a\"><a href=\"a.smil#p1\">One</a></h1><span class=\"page-normal\" id=\"g1\">"
                       "<a href=\"a.smil#p2\">1</a></span><h2 id=\"b\"><a href=\"b.smil#q1\">Two</a></h2>"
                       "<div class=\"group\"><a href=\"b.smil#q1\">G</a></div><span class=\"page-normal\">"
                       "<a href=\"b.smil#q2\">2</a></span>"})},
      {"a.smil",
       TimedSmil("0:00:03",
                 {"<par id=\"p1\"><text src=\"t.html#s1\" id=\"t1\"/><audio src=\"a.mp3\" "
                  "clip-begin=\"npt=0s\" clip-end=\"npt=1s\"/><audio src=\"a.mp3\" clip-begin=\"npt=1s\" "
                  "clip-end=\"npt=2s\"/></par><par id=\"p2\"><text src=\"t.html#s2\" id=\"t2\"/>"
                  "<audio src=\"a.mp3\" clip-begin=\"npt=2s\" clip-end=\"npt=3s\"/></par>"})},
      {"b.smil",
       TimedSmil("0:00:02", {"<par id=\"q1\"><text src=\"t.html#u1\" id=\"u1\"/><audio src=\"b.mp3\" "
                             "clip-begin=\"npt=0s\" clip-end=\"npt=1s\"/></par><par id=\"q2\"><text "
                             "src=\"t.html#u2\" id=\"u2\"/><audio src=\"b.mp3\" clip-begin=\"npt=1s\" "
                             "clip-end=\"npt=2s\"/></par>"})}},
     "0|1|One|a.smil|00:00:03|00:00:00|0\n1|2|Two|b.smil|00:00:02|00:00:03|1\n",
     "0|0|p1|@/t.html|s1|t1|a.mp3|0|1|\n"
     "1|0|p1|@/t.html|s1|t1|a.mp3|1|2|\n"
     "2|0|p2|@/t.html|s2|t2|a.mp3|2|3|\n"
     "3|1|q1|@/t.html|u1|u1|b.mp3|0|1|\n"
     "4|1|q2|@/t.html|u2|u2|b.mp3|1|2|\n",
     "0|1|a.smil|p2|0\n1|2|b.smil|q2|1\n",
     "0|G|b.smil|q1|1\n",
     "1|0|One\n2|1|Two\n"},

    // A heading's phrases start at the par its link names (by the par's id
    // or its text's) and end before the one the next heading names; the
    // pars before the first named one are the first heading's.
    {"SeveralHeadingsInOneSmilEachStartAtTheirPar",
     {{"ncc.html", NccText(kHead, {Heading(1, "s.smil#p1", "One"), Heading(2, "s.smil#tp3", "Two"),
                                   Heading(2, "S.SMIL#p5", "Three"), Heading(1, "u.smil#x", "Four")})},
      {"s.smil",
       TimedSmil(
           "0:00:06",
           {ParLines("p0", "t.html#0", "s.mp3", "0", "1"), ParLines("p1", "t.html#1", "s.mp3", "1", "2"),
            ParLines("p2", "t.html#2", "s.mp3", "2", "3"), ParLines("p3", "t.html#3", "s.mp3", "3", "4"),
            ParLines("p4", "t.html#4", "s.mp3", "4", "5"), ParLines("p5", "t.html#5", "s.mp3", "5", "6")})},
      {"u.smil", TimedSmil("0:00:01", {ParLines("x", "t.html#x", "u.mp3", "0", "1")})}},
     "0|1|One|s.smil|00:00:06|00:00:00|0\n"
     "1|2|Two|s.smil|00:00:06|00:00:06|1\n"
     "2|2|Three|S.SMIL|00:00:06|00:00:12|2\n"
     "3|1|Four|u.smil|00:00:01|00:00:18|3\n",
     "0|0|p0|@/t.html|0|tp0|s.mp3|0|1|\n"
     "1|0|p1|@/t.html|1|tp1|s.mp3|1|2|\n"
     "2|0|p2|@/t.html|2|tp2|s.mp3|2|3|\n"
     "3|1|p3|@/t.html|3|tp3|s.mp3|3|4|\n"
     "4|1|p4|@/t.html|4|tp4|s.mp3|4|5|\n"
     "5|2|p5|@/t.html|5|tp5|s.mp3|5|6|\n"
     "6|3|x|@/t.html|x|tx|u.mp3|0|1|\n",
     nullptr,
     nullptr,
     "1|0|One\n2|1|Two\n2|2|Three\n1|3|Four\n"},

    // A heading that names an earlier par than the one before it, or none of
    // the file, gets the whole file again rather than nothing.
    {"AHeadingNamingNoLaterParReadsTheFileAgain",
     {{"ncc.html", NccText(kHead, {Heading(1, "s.smil#p1", "A"), Heading(1, "s.smil#p0", "B"),
                                   Heading(1, "s.smil#nowhere", "C")})},
      {"s.smil", TimedSmil("0:00:02", {ParLines("p0", "t.html#0", "s.mp3", "0", "1"),
                                       ParLines("p1", "t.html#1", "s.mp3", "1", "2")})}},
     nullptr,
     "0|0|p0|@/t.html|0|tp0|s.mp3|0|1|\n"
     "1|0|p1|@/t.html|1|tp1|s.mp3|1|2|\n"
     "2|1|p0|@/t.html|0|tp0|s.mp3|0|1|\n"
     "3|1|p1|@/t.html|1|tp1|s.mp3|1|2|\n"
     "4|2|p0|@/t.html|0|tp0|s.mp3|0|1|\n"
     "5|2|p1|@/t.html|1|tp1|s.mp3|1|2|\n",
     nullptr,
     nullptr,
     nullptr},

    // The text of a heading's link as it reads: a line end is a blank,
    // markup inside it is no text, its attributes come in any order and
    // quoting; text outside the link is not the heading's.
    {"HeadingTextAsItReads",
     {{"ncc.html",
       NccText(kHead, {"<h1 id=\"a\"><a href=\"m#a\">Chapter one:", "\t\tThe   beginning</a></h1>",
                       "<h2 id=\"b\"><a id=\"x\" class=\"y\" href=\"m#b\">Attributed</a></h2>",
                       "<h2 id=\"c\"><a href=\"m#c\"><b>Bold</b></a></h2>",
                       "<h2 id=\"d\"><a href=\"m#d\">A<b>B</b> C<br/>D</a></h2>",
                       "<h2 id='e'><a href = 'm#e' >Single</a></h2>",
                       "<h2 id=\"f\"><span>Before</span> <a href=\"m#f\">Link</a> after</h2>"})}},
     "0|1|Chapter one: The beginning|m|||0\n1|2|Attributed|m|||1\n2|2|Bold|m|||2\n3|2|AB C D|m|||3\n"
     "4|2|Single|m|||4\n5|2|Link|m|||5\n",
     "",
     nullptr,
     nullptr,
     "1|0|Chapter one: The beginning\n2|1|Attributed\n2|2|Bold\n2|3|AB C D\n2|4|Single\n2|5|Link\n"},

    // HTML's named entities, in headings, pages and groups alike.
    {"NamedEntities",
     {{"ncc.html",
       NccText(kHead, {Heading(1, "m#a", "Caf&eacute; gar&ccedil;on&hellip;"), Heading(1, "m#b", "a&zwnj;b"),
                       "<span class=\"page-normal\"><a href=\"m#p\">2&amp;3</a></span>",
                       "<div class=\"group\"><a href=\"m#g\">x&nbsp;&amp;&nbsp;&auml;</a></div>"})}},
     "0|1|Caf\xC3\xA9 gar\xC3\xA7on\xE2\x80\xA6|m|||0\n1|1|a\xE2\x80\x8C"
     "b|m|||1\n",
     nullptr,
     "0|2&3|m|p|1\n",
     "0|x & \xC3\xA4|m|g|1\n",
     nullptr},

    {"NamedEntitiesInAWindows1252Book",
     {{"ncc.html", NccText({"<meta name=\"ncc:charset\" content=\"windows-1252\"/>"},
                           {Heading(1, "m#a", "Caf&eacute;&hellip; \xE9")})}},
     "0|1|Caf\xC3\xA9\xE2\x80\xA6 \xC3\xA9|m|||0\n",
     nullptr,
     nullptr,
     nullptr,
     nullptr},

    // A class belongs to its own par however the pars are laid out.
    {"SkipClassesOfParsOnOneLine",
     {{"ncc.html", NccText(kHead, {Heading(1, "a.smil#s", "A")})},
      {"a.smil",
       TimedSmil("0:00:05",
                 {"<par id=\"s\" system-required=\"sidebar-on\"><text src=\"t.html#s\" id=\"ts\"/><audio "
                  "src=\"a.mp3\" clip-begin=\"npt=0s\" clip-end=\"npt=1s\"/></par><par id=\"n\"><text "
                  "src=\"t.html#n\" id=\"tn\"/><audio src=\"a.mp3\" clip-begin=\"npt=1s\" "
                  "clip-end=\"npt=2s\"/></par>",
                  "<par id=\"f\" system-required=\"footnote-on\">", "<text src=\"t.html#f\" id=\"tf\"/>",
                  "<audio src=\"a.mp3\" clip-begin=\"npt=2s\" clip-end=\"npt=3s\"/>",
                  "<audio src=\"a.mp3\" clip-begin=\"npt=3s\" clip-end=\"npt=4s\"/></par>",
                  "<par id=\"m\"><audio src=\"a.mp3\" clip-begin=\"npt=4s\" clip-end=\"npt=5s\"/></par>"})}},
     nullptr,
     "0|0|s|@/t.html|s|ts|a.mp3|0|1|sidebar\n"
     "1|0|n|@/t.html|n|tn|a.mp3|1|2|\n"
     "2|0|f|@/t.html|f|tf|a.mp3|2|3|footnote\n"
     "3|0|f|@/t.html|f|tf|a.mp3|3|4|footnote\n"
     "4|0|m||||a.mp3|4|5|\n",
     nullptr,
     nullptr,
     nullptr},
};

// Each case is named by its name field, which holds only letters, so it is a valid test name.
INSTANTIATE_TEST_SUITE_P(Books, NccReaderCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every heading, page and group text of the real books decodes to clean
// UTF-8 in the code page the book names.
TEST(NccReader, RealBooksTextsDecodeCleanly) {
  const std::filesystem::path books = KEL_SHARED_BOOKS_DIR;
  // The test is skipped, not failed, when the shared books are not there.
  if (!std::filesystem::is_directory(books)) GTEST_SKIP() << "no shared books";
  int texts = 0;
  for (const auto& entry : std::filesystem::directory_iterator(books)) {
    // Entries without an ncc.html, files among them, are passed over.
    if (!std::filesystem::exists(entry.path() / "ncc.html")) continue;
    BookReading reading;
    // The folder is passed with a trailing /, as TempFolder paths have.
    ASSERT_EQ(reading.Read(entry.path().string() + "/"), kNccRead) << entry.path();
    EXPECT_NE(reading.codePage, 0) << entry.path();
    // Checks every row of one column of a table and counts the non-empty texts.
    const auto check = [&](const BookTable& table, int column) {
      for (int row = 0; row < table.GetItemCount(); ++row) {
        const std::string text = table.GetItemText(row, column);
        // A replacement character marks bytes that did not decode; &# marks a numeric character
        // reference left as text.
        EXPECT_EQ(text.find("\uFFFD"), std::string::npos) << entry.path() << ": " << text;
        EXPECT_EQ(text.find("&#"), std::string::npos) << entry.path() << ": " << text;
        // Adds one for each non-empty text across all books and tables.
        texts += !text.empty();
      }
    };
    check(reading.headingList, heading_col::kTitle);
    check(reading.pageList, page_col::kText);
    // Group rows share the layout of page rows, so their text column is page_col::kText.
    check(reading.divList, page_col::kText);
  }
  // More than 20 non-empty texts overall, so a run in which the books give almost nothing does not
  // pass.
  EXPECT_GT(texts, 20);
}

// Checks, case by case, the head values in BookInfo and the BookFlags a reading sets.
TEST(NccReader, HeadValuesAndFlags) {
  // One book per case: head lines, body lines placed before the final heading, SMIL body lines,
  // and the expected BookInfo and BookFlags.
  struct FlagCase {
    const char* name;
    std::vector<std::string> head;
    std::vector<std::string> ncc;
    std::vector<std::string> smil;
    BookInfo info;
    BookFlags flags;
  };
  // An empty SMIL body: a.smil then has no par, and the first case expects no flags at all.
  const std::vector<std::string> noSmil;
  // In the first case, identifiers come in the order A, B, then X and Y on one line, and end as Y.
  // The body's dc:title and dc:date are ignored, and totalTime keeps its one-digit hour as
  // written, unlike heading times. In the second case, a text src whose file is NCC.HTML or
  // x/ncc.html sets no hasTextFiles. In the third, Ncc.html does, and the six flags come from it,
  // the four skip classes and the page-special span.
  const FlagCase cases[] = {
      {"no date, last identifier wins, both kinds on one line take ncc:identifier",
       {"<meta name=\"dc:identifier\" content=\"A\"/>", "<meta name=\"ncc:identifier\" content=\"B\"/>",
        "<meta name=\"dc:title\" content=\"T\"/><meta name=\"ncc:setInfo\" content=\"2 of 3\"/>",
        "<meta name=\"dc:identifier\" content=\"X\"/><meta name=\"ncc:identifier\" content=\"Y\"/>",
        "<meta name=\"ncc:totalTime\" content=\"1:02:03\"/>", "<meta name=\"ncc:tocItems\" content=\"12\"/>"},
       {"<meta name=\"dc:title\" content=\"Body title\"/>", "<meta name=\"dc:date\" content=\"1999\"/>"},
       noSmil,
       {"00-00-0000", "Y", "T", "12", "1:02:03", "2 of 3"},
       {}},
      {"content before name counts as well; text in NCC.HTML is no text file",
       {"<meta content=\"Title\" name=\"dc:title\"/>", "<meta name=\"dc:date\" content=\"2001-02-03\"/>"},
       {"<div class=\"group\"><a href=\"a.smil#g\">G</a></div>"},
       {ParLines("p", "NCC.HTML#p", "a.mp3", "0", "1"), ParLines("q", "x/ncc.html#q", "a.mp3", "1", "2")},
       {"2001-02-03", "", "Title", "", "", ""},
       {.hasAudio = true, .hasGroups = true}},
      {"Ncc.html is a text file of its own; skip classes",
       {},
       {"<span class=\"page-special\"><a href=\"a.smil#g\">A</a></span>"},
       {"<par id=\"a\" system-required=\"sidebar-on\">", "<text src=\"Ncc.html#p\" id=\"p\"/>", "</par>",
        "<par id=\"b\" system-required=\"prodnote-on\">", "</par>",
        "<par id=\"c\" system-required=\"footnote-on\">", "</par>",
        "<par id=\"d\" system-required=\"pagenumber-on\">", "</par>"},
       {"00-00-0000", "", "", "", "", ""},
       {.hasSidebar = true,
        .hasProdnote = true,
        .hasFootnote = true,
        .hasNccPages = true,
        .hasTextFiles = true,
        .hasPageNumbers = true}},
  };
  for (const FlagCase& c : cases) {
    // Names the failing case in any failure message inside the loop.
    SCOPED_TRACE(c.name);
    TempFolder folder;
    std::vector<std::string> body = c.ncc;
    // Every case links one heading to a.smil, so its SMIL file is read and its pars reach the
    // flags.
    body.push_back(Heading(1, "a.smil#x", "A"));
    // The case's body lines come before the heading, so their pages and groups precede it.
    folder.Write("ncc.html", NccText(c.head, body));
    // SmilText gets no head lines, so no SMIL file in these cases names a time.
    folder.Write("a.smil", SmilText({}, c.smil));
    BookReading reading;
    ASSERT_EQ(reading.Read(folder.Path()), kNccRead);
    // On a mismatch the whole dump is printed, to show what was read.
    EXPECT_EQ(reading.info, c.info) << reading.Dump();
    EXPECT_EQ(reading.flags, c.flags) << reading.Dump();
  }
}

TEST(NccReader, ReportsEntriesAsItReads) {
  TempFolder folder;
  // tocItems reads 4 from " 4 entries", and five links follow: A, pages 1 and 2 on one line,
  // Split, and C.
  folder.Write("ncc.html",
               NccText({"<meta name=\"dc:title\" content=\"T\"/>",
                        "<meta name=\"ncc:tocItems\" content=\" 4 entries\"/>"},
                       {Heading(1, "m#a", "A"),
                        "<span class=\"page-normal\"><a href=\"m#1\">1</a><a href=\"m#2\">2</a></span>",
                        "<h2 id=\"s\">", "<a href=\"m#b\">Split</a></h2>", Heading(2, "m#c", "C")}));
  BookReading reading;
  // progress starts with toc 0 and the total, then one entry per link with its count. The count
  // passes the total, 5 of 4, because the total comes from the head.
  ASSERT_EQ(reading.Read(folder.Path()), kNccRead);
  // Every link counts, two on one line as well as one within a heading over
  // several lines.
  EXPECT_EQ(reading.progress, (std::vector<std::string>{"toc 0 4", "entry 1 4", "entry 2 4", "entry 3 4",
                                                        "entry 4 4", "entry 5 4"}));
}

TEST(NccReader, MissingNccEmptiesTheTablesAndReportsIt) {
  TempFolder book, other;
  // The book has a heading, a page and a div with class g, which the divList count below shows is
  // read as a group, so every table holds a row before the failed reading.
  book.Write("ncc.html",
             NccText(kHead, {Heading(1, "a.smil#x", "A"), "<div class=\"g\"><a href=\"a.smil#g\">G</a></div>",
                             "<span class=\"page-normal\"><a href=\"a.smil#p\">1</a></span>"}));
  book.Write("a.smil", TimedSmil("0:00:01", {ParLines("p", "t.html#p", "a.mp3", "0", "1")}));
  BookReading reading;
  ASSERT_EQ(reading.Read(book.Path()), kNccRead);
  // One par row confirms that the SMIL was read before the failure.
  ASSERT_EQ(reading.parList.GetItemCount(), 1);

  // The other folder has no ncc.html, so the reading reports kNccNotOpened and progress holds only
  // missing, nothing left from the reading before.
  EXPECT_EQ(reading.Read(other.Path()), kNccNotOpened);
  EXPECT_EQ(reading.progress, std::vector<std::string>{"missing"});
  EXPECT_EQ(reading.headingList.GetItemCount(), 0);
  EXPECT_EQ(reading.parList.GetItemCount(), 0);
  EXPECT_EQ(reading.pageList.GetItemCount(), 0);
  EXPECT_TRUE(reading.tree.IsEmpty());
  // The groups are the flows' to clear: a reading only starts on a reset view.
  EXPECT_EQ(reading.divList.GetItemCount(), 1);

  // A folder called ncc.html does not open either.
  TempFolder folderNcc;
  // A folder named ncc.html exists but is not a file, and it reads as not opened.
  mkdir((folderNcc.Path() + "ncc.html").c_str(), 0700);
  EXPECT_EQ(reading.Read(folderNcc.Path()), kNccNotOpened);
}

// Two readings with one BookReading: the second book's rows are numbered from 0, and nothing of
// the first book is left.
TEST(NccReader, ReadingAgainStartsTheRowsAtZero) {
  TempFolder first, second;
  // The first book has two headings sharing a.smil, so stale rows would show as a second heading
  // row.
  first.Write("ncc.html", NccText(kHead, {Heading(1, "a.smil#x", "A"), Heading(1, "a.smil#y", "B")}));
  first.Write("a.smil", TimedSmil("0:00:01", {ParLines("p", "t.html#p", "a.mp3", "0", "1")}));
  second.Write("ncc.html", NccText(kHead, {Heading(1, "b.smil#x", "Z")}));
  second.Write("b.smil", TimedSmil("0:00:02", {ParLines("z", "t.html#z", "b.mp3", "0", "2")}));
  BookReading reading;
  ASSERT_EQ(reading.Read(first.Path()), kNccRead);
  ASSERT_EQ(reading.Read(second.Path()), kNccRead);
  // One heading row, numbered 0, whose elapsed 00:00:00 shows that the running sum begins again at
  // zero.
  EXPECT_EQ(reading.HeadingRows(), Rows("0|1|Z|b.smil|00:00:02|00:00:00|0\n"));
  // The par rows of the second book name its own folder.
  EXPECT_EQ(Normalized(reading.ParRows(), second.Path()), Rows("0|0|z|@/t.html|z|tz|b.mp3|0|2|\n"));
  // The tree holds only Z, at depth 1.
  EXPECT_EQ(reading.Tree(), Rows("1|0|Z\n"));
}

}  // namespace
