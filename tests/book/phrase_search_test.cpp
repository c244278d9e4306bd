/*
 * Tests phrase search over a book. FoldForSearch normalises text and terms, and CountOccurrences
 * counts matches in folded text. PhraseDocument parses a page and gives the folded text of an
 * element by id. SearchPhrases walks a ParList of (heading, document, fragment) rows, reads each
 * page from the book folder and returns matching rows with their counts plus a total. Fixtures
 * write small pages into a temporary folder and build the ParList with FillParList, so expected
 * row numbers are positions in the row vectors.
 */
#include "player/book/phrase_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "player/book/book_file_lookup.h"
#include "player/book/book_table.h"
#include "support/book_reading.h"
#include "support/temp_folder.h"

namespace {

// One FoldForSearch case: name labels the test, text is the input and folded is the exact expected
// output.
struct FoldCase {
  const char* name;
  const char* text;
  const char* folded;
};
// Lets gtest print a parameter by its name instead of its raw contents in failure messages.
void PrintTo(const FoldCase& c, std::ostream* os) { *os << c.name; }

// Folding lowers case across scripts and leaves text without case unchanged. It turns every run of
// white space, including no-break and ideographic space, into one blank and trims both ends. It
// drops bytes that are not valid UTF-8.
const FoldCase kFoldCases[] = {
    {"AsciiCapitals", "Hello WORLD", "hello world"},
    {"Umlauts", "ÄRGER ÖL ÜBER", "ärger öl über"},
    {"CapitalSharpS", "GROẞ", "groß"},
    {"Greek", "ΣΟΦΙΑ", "σοφια"},
    {"Cyrillic", "ДОМ", "дом"},
    {"FullWidthLatin", "ＡＢＣ", "ａｂｃ"},
    {"JapaneseUnchanged", "ごん狐", "ごん狐"},
    {"WhiteSpaceRunsAreOneBlank", "  two \t\r\n  words  ", "two words"},
    {"NoBreakAndIdeographicSpace", "a\u00A0b\u3000c", "a b c"},
    {"InvalidBytesDropped",
     "a\xFF"
     "b",
     "ab"},
};

class FoldForSearchCases : public ::testing::TestWithParam<FoldCase> {};

TEST_P(FoldForSearchCases, FoldsCaseAndSpace) {
  EXPECT_EQ(FoldForSearch(GetParam().text), GetParam().folded);
}

// The lambda names each instance after its case, and gtest accepts only letters, digits and
// underscores there, so every name must keep that form.
INSTANTIATE_TEST_SUITE_P(Texts, FoldForSearchCases, ::testing::ValuesIn(kFoldCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PhraseSearch, CountsEveryStartPosition) {
  EXPECT_EQ(CountOccurrences("abc abc", "abc"), 2);
  // Matches may overlap: in aaa the term aa starts at 0 and at 1, giving 2. An empty term or empty
  // text counts 0.
  EXPECT_EQ(CountOccurrences("aaa", "aa"), 2);
  EXPECT_EQ(CountOccurrences("abc", ""), 0);
  EXPECT_EQ(CountOccurrences("", "a"), 0);
}

// A document's element texts, by id.
struct DocumentCase {
  const char* name;
  std::string bytes;
  // Charset passed to Parse for a page that declares none; the empty-fallback cases show that
  // without one the bytes decide between UTF-8 and windows-1252.
  const char* fallback;
  const char* id;
  const char* folded;  // nullptr: no such element
};
void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.name; }

// Ids match regardless of letter case, entities are decoded, and tags and script content are left
// out. Nested elements join without a gap. A late meta in a long head still sets the charset. In
// the mixed case the valid two-byte UTF-8 pair becomes two characters, because the whole page is
// read as windows-1252.
const DocumentCase kDocumentCases[] = {
    {"MarkupIsNotText", "<html><body><p><span class=\"note\" id=\"p1\">Some text</span></p></body></html>",
     "", "p1", "some text"},
    {"NestedElementsJoin", "<html><body><span id=\"p1\">Hel<b>lo</b> <i>there</i></span></body></html>", "",
     "p1", "hello there"},
    {"EntitiesDecoded",
     "<html><body><span id=\"p1\">K&auml;se &amp; Brot &#8211; &#x4E00;</span></body></html>", "", "p1",
     "käse & brot – 一"},
    {"LineBreaksInText", "<html><body><span id=\"p1\">first\r\n\t\tsecond</span></body></html>", "", "p1",
     "first second"},
    {"XmlDeclarationWindows1252",
     "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<html><body><span id=\"p1\">Gr\xF6\xDF"
     "e</span></body></html>",
     "", "p1", "größe"},
    {"MetaCharsetLatin1",
     "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\"></head>"
     "<body><span id=\"p1\">M\xDCLLER</span></body></html>",
     "", "p1", "müller"},
    // "Привет мир" in windows-1251, declared as old page makers wrote it.
    {"MetaCharsetInCapitals",
     "<HTML><HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; CHARSET=windows-1251\"></HEAD>"
     "<BODY><P ID=\"p1\">\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0</P></BODY></HTML>",
     "", "p1", "привет мир"},
    {"MetaCharsetLateInTheHead",
     "<html><head><title>t</title><style>" + std::string(6000, ' ') +
         "</style><meta charset=\"windows-1251\"></head><body><p id=\"p1\">\xEC\xE8\xF0</p></body></html>",
     "", "p1", "мир"},
    {"UndeclaredTakesTheBooksCharset", "<html><body><span id=\"p1\">\xC4pfel</span></body></html>",
     "windows-1252", "p1", "äpfel"},
    {"UndeclaredUtf8", "<html><body><span id=\"p1\">\xC3\x84pfel</span></body></html>", "", "p1", "äpfel"},
    // A book without a charset, made on Windows: not UTF-8, so windows-1252.
    {"UndeclaredWindows1252",
     "<html><body><span id=\"p1\">Stra\xDF"
     "e M\xFCller \x84"
     "a\x93</span></body></html>",
     "", "p1", "straße müller „a“"},
    // One byte that is not UTF-8 makes the whole page windows-1252.
    {"UndeclaredMixedIsWindows1252", "<html><body><span id=\"p1\">\xC3\x84 \xC4</span></body></html>", "",
     "p1", "ã„ ä"},
    {"ScriptsAreNoText", "<html><body><div id=\"p1\">a<script>var span=1;</script>b</div></body></html>", "",
     "p1", "ab"},
    {"IdInOtherCase", "<html><body><span id=\"Frag_01\">found</span></body></html>", "", "frag_01", "found"},
    {"MissingId", "<html><body><span id=\"p1\">x</span></body></html>", "", "p2", nullptr},
    {"TagSoup", "<html><body><p id=\"p1\">open <b>bold <i>both</p><p id=\"p2\">next", "", "p2", "next"},
};

class PhraseDocumentCases : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(PhraseDocumentCases, GivesTheElementsText) {
  PhraseDocument document;
  // Parse must succeed even for the tag soup case, which leaves elements unclosed; only the lookup
  // result differs between cases.
  ASSERT_TRUE(document.Parse(GetParam().bytes, GetParam().fallback));
  const std::string* text = document.FoldedText(GetParam().id);
  // A null expected text marks an id that must be absent, and FoldedText must then return nullptr.
  if (!GetParam().folded) {
    EXPECT_EQ(text, nullptr);
    return;
  }
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(*text, GetParam().folded);
}

INSTANTIATE_TEST_SUITE_P(Documents, PhraseDocumentCases, ::testing::ValuesIn(kDocumentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A ParList of rows (heading, document, fragment) over documents in a folder.
struct ParRow {
  // Converted to text and passed to AppendRow, which creates the row.
  int heading;
  std::string document;
  std::string fragment;
};

// CreateParListColumns runs before any row is added so the document and fragment columns exist.
// Rows are appended in vector order, so index i in rows is the row number the hits report.
void FillParList(BookTable& parList, const std::vector<ParRow>& rows) {
  CreateParListColumns(parList);
  for (const ParRow& r : rows) {
    const int row = parList.AppendRow(std::to_string(r.heading));
    parList.SetItemText(row, par_col::kDocument, r.document);
    parList.SetItemText(row, par_col::kFragment, r.fragment);
  }
}

// Builds a UTF-8 page declared by an XML declaration, with each (id, text) pair as a span inside a
// paragraph of class para. Words such as span, class and para therefore appear only as markup.
std::string Page(const std::vector<std::pair<std::string, std::string>>& phrases) {
  std::string html =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html><head><title>t</title></head><body>\n";
  for (const auto& [id, text] : phrases)
    html += "<p class=\"para\"><span id=\"" + id + "\">" + text + "</span></p>\n";
  return html + "</body></html>\n";
}

class PhraseSearchBook : public ::testing::Test {
 protected:
  // a.html holds the phrases of two headings, b.html those of a second document, and ncc.html has
  // a needle that must never be found. The ParList lists a2 twice and has a row whose file does
  // not exist.
  void SetUp() override {
    folder.Write("a.html", Page({{"h0", "Chapter One"},
                                 {"a1", "The first phrase has the Needle."},
                                 {"a2", "A needle and a NEEDLE."},
                                 {"a3", "Last phrase of the chapter: needle"},
                                 {"h1", "Chapter Two"},
                                 {"b1", "Nothing here, only a span of class."}}));
    folder.Write("b.html", Page({{"c1", "Needle in the second document"}, {"c2", "no"}}));
    folder.Write("ncc.html", Page({{"n1", "needle in the ncc"}}));
    FillParList(parList, {{0, "ncc.html", "n1"},
                          {0, "a.html", "a1"},
                          {0, "a.html", "a2"},
                          {0, "a.html", "a2"},  // a further clip of the same phrase
                          {0, "a.html", "a3"},
                          {1, "a.html", "h1"},
                          {1, "a.html", "b1"},
                          {2, "missing.html", "x1"},
                          {2, "b.html", "c1"},
                          {2, "b.html", "c2"}});
  }
  // Both members are built before SetUp runs and last for one test, so a test may rewrite files or
  // rows freely.
  TempFolder folder;
  BookTable parList;
};

TEST_F(PhraseSearchBook, BookSearchFindsEachPhraseOnceWithItsCount) {
  // Row 0 is in ncc.html and is left out. Row 1 has one needle and row 2 has two once case is
  // folded. Row 3 repeats row 2's phrase and is not reported again. Row 4 has one, rows 5 and 6
  // have none, row 7's file is missing and row 8 has one, so 1+2+1+1 gives 5.
  const PhraseSearchResult result = SearchPhrases(parList, folder.Path(), FoldForSearch("NEEDLE"), {});
  const std::vector<PhraseHit> expected = {{1, 1}, {2, 2}, {4, 1}, {8, 1}};
  EXPECT_EQ(result.hits, expected);  // the NCC is not searched, the missing file skipped
  EXPECT_EQ(result.occurrences, 5);
}

TEST_F(PhraseSearchBook, InTextSearchStaysInTheHeadingAndDocument) {
  PhraseSearchScope scope;
  scope.headingId = 0;
  scope.document = "a.html";
  // With a heading and a document set, only heading 0 rows in a.html are searched, so row 0 in
  // ncc.html and all heading 2 rows drop out: 1+2+1 gives 4.
  const PhraseSearchResult result = SearchPhrases(parList, folder.Path(), FoldForSearch("needle"), scope);
  // The first and the last phrase of the heading are found.
  const std::vector<PhraseHit> expected = {{1, 1}, {2, 2}, {4, 1}};
  EXPECT_EQ(result.hits, expected);
  EXPECT_EQ(result.occurrences, 4);
}

TEST_F(PhraseSearchBook, MarkupAloneFindsNothing) {
  // Each term occurs only in the tags and attributes that Page writes, so a search that saw raw
  // markup would report heading 0's phrases.
  for (const char* term : {"span", "class=", "para", "<p", "html"}) {
    PhraseSearchScope scope;
    scope.headingId = 0;
    EXPECT_TRUE(SearchPhrases(parList, folder.Path(), FoldForSearch(term), scope).hits.empty()) << term;
  }
  // In heading 1 "span" and "class" are words of the text.
  EXPECT_EQ(SearchPhrases(parList, folder.Path(), FoldForSearch("span of class"), {}).hits,
            (std::vector<PhraseHit>{{6, 1}}));
}

TEST_F(PhraseSearchBook, TermAcrossMarkupAndLinesIsFound) {
  // Rewrites b.html so that phrase c1 splits a word across an inline element and a line break.
  // Folding must join the pieces and collapse the white space for row 8 to match.
  folder.Write("b.html",
               "<html><body><span id=\"c1\">split <em>acro</em>ss\n   lines</span><span "
               "id=\"c2\">x</span></body></html>");
  EXPECT_EQ(SearchPhrases(parList, folder.Path(), FoldForSearch("across lines"), {}).hits,
            (std::vector<PhraseHit>{{8, 1}}));
}

TEST_F(PhraseSearchBook, FullPathsAndOtherLetterCaseAreFound) {
  BookTable rows;
  // The rows give absolute paths, and a file name and id in capitals that differ from a.html and
  // a1 on disk, yet both rows are found.
  FillParList(rows, {{0, folder.Path() + "A.HTML", "A1"}, {0, folder.Path() + "b.html", "c1"}});
  EXPECT_EQ(SearchPhrases(rows, folder.Path(), FoldForSearch("needle"), {}).hits,
            (std::vector<PhraseHit>{{0, 1}, {1, 1}}));
}

TEST(PhraseSearch, ReadsAPageInTheCharsetItDeclaresInCapitals) {
  TempFolder folder;
  // The page names its charset only in an uppercase http-equiv meta, and its bytes must be decoded
  // with that charset for the Cyrillic term to match.
  folder.Write(
      "ru.html",
      "<HTML><HEAD><TITLE>t</TITLE><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
      "CHARSET=windows-1251\"></HEAD><BODY>\n<P ID=\"r0\">\xC3\xEB\xE0\xE2\xE0</P>\n"
      "<P ID=\"r1\">\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0</P>\n<P ID=\"r2\">x</P>\n</BODY></HTML>\n");
  BookTable parList;
  FillParList(parList, {{0, folder.Path() + "ru.html", "r0"},
                        {0, folder.Path() + "ru.html", "r1"},
                        {0, folder.Path() + "ru.html", "r2"}});
  PhraseSearchScope inText;
  inText.headingId = 0;
  inText.document = folder.Path() + "ru.html";
  // The default scope searches the whole book, while the in-text scope names the same absolute
  // document; both must find only row 1.
  for (const PhraseSearchScope& scope : {PhraseSearchScope{}, inText})
    EXPECT_EQ(SearchPhrases(parList, folder.Path(), FoldForSearch("мир"), scope).hits,
              (std::vector<PhraseHit>{{1, 1}}));
}

TEST(PhraseSearch, OnlyRegularFilesInsideTheBookAreSearched) {
  TempFolder outer;
  const std::string book = outer.Path() + "book/";
  // Writing book/in.html first means the book folder exists before mkfifo, whose success the
  // assert requires.
  outer.Write("book/in.html", "<html><body><p id=\"i1\">needle inside</p></body></html>");
  outer.Write("outside.html", "<html><body><p id=\"o1\">needle outside</p></body></html>");
  ASSERT_EQ(mkfifo((book + "pipe.html").c_str(), 0600), 0);
  BookTable parList;
  // Rows 1 to 3 reach outside.html by a relative climb, by an absolute path outside the book and
  // by a path relative to the working directory. /dev/zero is not a regular file. Only row 5 lies
  // inside the book.
  FillParList(parList, {{0, book + "pipe.html", "p1"},  // no writer: would wait for ever
                        {0, book + "../outside.html", "o1"},
                        {0, outer.Path() + "outside.html", "o1"},
                        {0, "../outside.html", "o1"},
                        {0, "/dev/zero", "z1"},
                        {0, book + "in.html", "i1"}});
  // Passing book as the folder bounds the search, so the single hit is row 5 with one occurrence;
  // reading the pipe would block the test.
  EXPECT_EQ(SearchPhrases(parList, book, FoldForSearch("needle"), {}).hits, (std::vector<PhraseHit>{{5, 1}}));
}

TEST(PhraseSearch, FindsTermsInADocumentWithoutCharset) {
  TempFolder folder;
  // w.html declares no charset and has bytes that are not valid UTF-8, so it is read as
  // windows-1252, while u.html is plain UTF-8. One folded term must match in both.
  folder.Write("w.html",
               "<html><head><title>t</title></head><body>\n<p><span id=\"w1\">Die Stra\xDF"
               "e</span></p>\n<p><span id=\"w2\">Herr M\xFCller</span></p>\n</body></html>\n");
  folder.Write("u.html",
               "<html><body>\n<p><span id=\"u1\">Stra\xC3\x9F"
               "e in UTF-8</span></p>\n</body></html>\n");
  BookTable parList;
  FillParList(parList, {{0, "w.html", "w1"}, {0, "w.html", "w2"}, {1, "u.html", "u1"}});
  const PhraseSearchResult street = SearchPhrases(parList, folder.Path(), FoldForSearch("Straße"), {});
  EXPECT_EQ(street.hits, (std::vector<PhraseHit>{{0, 1}, {2, 1}}));
  // The capital term folds to lower case and matches only row 1, which needs the non-ASCII letter
  // in w.html to be decoded correctly.
  const PhraseSearchResult name = SearchPhrases(parList, folder.Path(), FoldForSearch("MÜLLER"), {});
  EXPECT_EQ(name.hits, (std::vector<PhraseHit>{{1, 1}}));
}

TEST_F(PhraseSearchBook, EmptyTermFindsNothing) {
  // An empty term must yield no hits, even though every phrase trivially contains it.
  EXPECT_TRUE(SearchPhrases(parList, folder.Path(), "", {}).hits.empty());
}

// The real books: Japanese text, and capitals finding small letters.
struct RealBookCase {
  const char* name;
  const char* folder;
  const char* term;
  const char* sameAs;  // a spelling that must find the same phrases
};
void PrintTo(const RealBookCase& c, std::ostream* os) { *os << c.name; }

// Each folder names a sample book under KEL_SHARED_BOOKS_DIR. The pairs check that capitals and
// small letters find the same phrases, and the Japanese pair repeats one term to check search in
// text without case.
const RealBookCase kRealBookCases[] = {
    {"JapaneseWord", "gongitsune-ja", "ごん", "ごん"},
    {"CapitalsFindSmallLetters", "mental-health-en-tts", "MENTAL HEALTH", "mental health"},
    {"Windows1252Book", "mountains-skip-en-win1252", "MOUNTAIN", "mountain"},
    {"BrochureWithPictures", "daisy-brochure-en", "DAISY", "daisy"},
};

class PhraseSearchRealBook : public ::testing::TestWithParam<RealBookCase> {};

TEST_P(PhraseSearchRealBook, FindsTheTermInThePhrases) {
  const std::string folder = std::string(KEL_SHARED_BOOKS_DIR) + "/" + GetParam().folder + "/";
  // The books are optional, so a missing ncc.html skips the case instead of failing it.
  if (!std::filesystem::exists(folder + "ncc.html")) GTEST_SKIP() << "no book at " << folder;
  BookReading reading;
  // Read fills reading.parList from the book, and kNccRead is the result the test requires before
  // searching.
  ASSERT_EQ(reading.Read(folder), kNccRead);
  const PhraseSearchResult result =
      SearchPhrases(reading.parList, folder, FoldForSearch(GetParam().term), {});
  ASSERT_FALSE(result.hits.empty());
  // Every hit holds at least one match, so the total can never be below the number of hits.
  EXPECT_GE(result.occurrences, static_cast<int>(result.hits.size()));
  const PhraseSearchResult same =
      SearchPhrases(reading.parList, folder, FoldForSearch(GetParam().sameAs), {});
  EXPECT_EQ(same.hits, result.hits);
  // Every hit's own text holds the term.
  for (const PhraseHit& hit : result.hits) {
    PhraseDocument document;
    // Each hit's page is reloaded on its own through PathAsOnDisk, and the term is recounted in
    // the element's folded text. That count must equal the one SearchPhrases reported for the row.
    ASSERT_TRUE(document.Load(PathAsOnDisk(reading.parList.GetItemText(hit.row, par_col::kDocument))));
    const std::string* text = document.FoldedText(reading.parList.GetItemText(hit.row, par_col::kFragment));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(CountOccurrences(*text, FoldForSearch(GetParam().term)), hit.occurrences);
  }
}

INSTANTIATE_TEST_SUITE_P(Books, PhraseSearchRealBook, ::testing::ValuesIn(kRealBookCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
