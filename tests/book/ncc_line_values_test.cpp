#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "player/book/text_decoding.h"

namespace {

struct Case {
  const char* what;
  std::string line;
  std::string marker;  // the extractor starts where this stands (npos when absent)
  std::string value;
};

size_t At(const Case& c) { return std::string_view(c.line).find(c.marker); }

template <size_t N, typename Extract>
void CheckAll(const Case (&cases)[N], Extract extract) {
  for (const Case& c : cases) EXPECT_EQ(extract(c.line, At(c)), c.value) << c.what << ": " << c.line;
}

TEST(NccLineValues, MetaValue) {
  const Case cases[] = {
      {"name before content", R"(<meta name="dc:title" content="Die Straße" />)", "dc:title", "Die Straße"},
      {"content before name", R"(<meta content="Die Straße" name="dc:title" />)", "dc:title", ""},
      {"no closing quote", R"(<meta name="dc:date" content="2003-04-12)", "dc:date", "2003-04-12"},
      {"empty value", R"(<meta name="ncc:setinfo" content="" />)", "ncc:setinfo", ""},
      {"marker at the end", R"(<meta name=")", "<meta", ""},
      {"start past the end", R"(<meta name="x">)", "absent", ""},
  };
  CheckAll(cases, ExtractMetaValue);
}

TEST(NccLineValues, SmilTimeGetsItsLeadingZero) {
  const Case cases[] = {
      {"short hours", R"(<meta name="ncc:timeInThisSmil" content="0:00:37" />)", "timeInThisSmil",
       "00:00:37"},
      {"eight characters and more", R"(<meta name="ncc:timeInThisSmil" content="00:00:37.5" />)",
       "timeInThisSmil", "00:00:37.5"},
      {"exactly eight", R"(<meta name="x" content="00:00:37"/>)", "x", "00:00:37"},
      {"found but empty", R"(<meta name="x" content=""/>)", "x", "0"},
      {"no marker at all", R"(<meta name=x content=0:00:37/>)", "x", ""},
  };
  CheckAll(cases, ExtractSmilTime);
}

TEST(NccLineValues, AnchorText) {
  const Case cases[] = {
      {"plain link", R"(<h1 id="h1"><a href="a.smil#t1">Kapitel 1</a></h1>)", "<a href", "Kapitel 1"},
      {"inner element with an attribute", R"(<h1><a href="a.smil#t1"><span class="x">Innen</span></a></h1>)",
       "<a href", "Innen"},
      {"inner element without attribute", R"(<h1><a href="a.smil#t1"><b>Fett</b></a></h1>)", "<a href", ""},
      {"a < that starts no end tag is text", R"(<a href="a.smil#t">1 < 2 <b </a>)", "<a href", "1 < 2 <b "},
      {"no end tag", R"(<a href="a.smil#t">bis zum Ende)", "<a href", "bis zum Ende"},
      {"marker at the very end", R"(<a href="a.smil#t">)", "<a href", ""},
      {"entities decoded", R"(<a href="a.smil#t">Tom &amp; Jerry &lt;3&gt; &#x41;</a>)", "<a href",
       "Tom & Jerry <3> A"},
      {"no link", R"(<h1>Titel</h1>)", "<a href", ""},
      {"invalid UTF-8 replaced", "<a href=\"a.smil#t\">ab\xFF\xC3</a>", "<a href", "ab\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtractAnchorText(c.line, At(c), 65001), c.value) << c.what;
}

TEST(NccLineValues, AnchorTextOfABookWithoutCharset) {
  // References go in as the rest of the text is read: windows-1252 beside
  // windows-1252 bytes, UTF-8 beside UTF-8.
  EXPECT_EQ(ExtractAnchorText("<a href=\"a#t\">M\xFCller &amp; &ouml;l &#8364; &#x3042;</a>", 0, 0),
            "Müller & öl € &#x3042;");
  EXPECT_EQ(ExtractAnchorText("<a href=\"a#t\">Gr&uuml;n \xC3\xA4 &#x3042;</a>", 0, 0), "Grün ä あ");
  EXPECT_EQ(ExtractAnchorText("<a href=\"a#t\">&Uuml;ber</a>", 0, 0), "Über");
  EXPECT_EQ(ExtractDivText("<div class=\"g\"><a href=\"a#t\">\xDC"
                           "ber M\xFC"
                           "ller</a>",
                           0, 0),
            "Über Müller");
}

TEST(NccLineValues, AnchorTextDecodesInTheBooksCodePage) {
  const std::string line = "<a href=\"a.smil#t\">Gr\xFC\xDF &ouml;l &ndash; &#8364;</a>";
  EXPECT_EQ(ExtractAnchorText(line, 0, 1252), "Grüß öl – €");
  EXPECT_EQ(ExtractAnchorText("<a href=\"a#t\">Gr&uuml;&#223;e</a>", 0, 65001), "Grüße");
}

TEST(NccLineValues, PageAndDivText) {
  const std::string page = R"(<span class="page-normal" id="p1"><a href="t.html#p1">12 &amp;</a></span>)";
  EXPECT_EQ(ExtractPageText(page, page.find("class=\"page")), "12 &amp;");
  const std::string div = "<div class=\"group\"><a href=\"g.smil#d\">Gr\xFC\x6E &amp;</a></div>";
  EXPECT_EQ(ExtractDivText(div, div.find("<div"), 1252), "Grün &amp;");
  EXPECT_EQ(ExtractPageText(R"(<span class="page"><a href="x">7)", 0), "7");
  EXPECT_EQ(ExtractPageText(R"(<span class="page">)", 0), "");
}

TEST(NccLineValues, HrefFileAndFragment) {
  const Case files[] = {
      {"with fragment", R"(<h1><a href="kap_01.smil#t001">Eins</a></h1>)", "href", "kap_01.smil"},
      {"without fragment: rest of the line", R"(<a href="seite.html">x</a>)", "href", "seite.html\">x</a>"},
      {"no equals sign", R"(<a href kap.smil#x>)", "href", " kap.smil"},
      {"no quote", R"(<a href=kap.smil#x>)", "href", "kap.smil"},
      {"href at the end", R"(<a href)", "href", ""},
      {"from the heading's start", R"(<h2 class="x"><a href="b.smil#c">)", "<h", "b.smil"},
  };
  CheckAll(files, ExtractHrefFile);
  const Case fragments[] = {
      {"fragment", R"(<a href="kap_01.smil#t001">Eins</a>)", "href", "t001"},
      {"fragment without closing quote", R"(<a href="k.smil#t001)", "href", "t001"},
      {"no fragment", R"(<a href="k.smil">)", "href", ""},
  };
  CheckAll(fragments, ExtractFragment);
}

TEST(NccLineValues, SmilAttributes) {
  const std::string par = R"(<par endsync="last" id="par_0001">)";
  EXPECT_EQ(ExtractId(par, par.find("<par")), "par_0001");
  const std::string text = R"(<text src="kapitel.html#satz_12" id="tx12"/>)";
  EXPECT_EQ(ExtractTextSrc(text, text.find("<text")), "kapitel.html");
  EXPECT_EQ(ExtractFragment(text, text.find("<text")), "satz_12");
  EXPECT_EQ(ExtractId(text, text.find("<text")), "tx12");
  EXPECT_EQ(ExtractTextSrc(R"(<text src="kapitel.html" id="t"/>)", 0), "kapitel.html\" id=\"t\"/>");
  const std::string audio = R"(<audio src="a01.mp3" clip-begin="npt=12.345s" clip-end="npt=17.5s" id="a1"/>)";
  EXPECT_EQ(ExtractAudioSrc(audio, audio.find("<audio")), "a01.mp3");
  EXPECT_EQ(ExtractClipTime(audio, audio.find("<audio"), ClipEdge::kBegin), "12.345");
  EXPECT_EQ(ExtractClipTime(audio, audio.find("<audio"), ClipEdge::kEnd), "17.5");
  // The clock prefix is skipped whatever it holds, and a value without "s" runs on.
  EXPECT_EQ(ExtractClipTime(R"(<audio clip-begin="XXXX3.5)", 0, ClipEdge::kBegin), "3.5");
  EXPECT_EQ(ExtractClipTime(R"(<audio clip-end="npt=4.25)", 0, ClipEdge::kEnd), "4.25");
  EXPECT_EQ(ExtractClipTime(R"(<audio clip-begin="npt)", 0, ClipEdge::kBegin), "");
  EXPECT_EQ(ExtractId(R"(<par id=)", 0), "");
  EXPECT_EQ(ExtractAudioSrc(R"(<audio src=)", 0), "");
}

TEST(NccLineValues, StartPositionCounts) {
  const std::string line = R"(<a href="eins.smil#a">1</a> <a href="zwei.smil#b">2</a>)";
  EXPECT_EQ(ExtractHrefFile(line, 0), "eins.smil");
  EXPECT_EQ(ExtractHrefFile(line, line.find("href") + 1), "zwei.smil");
  EXPECT_EQ(ExtractAnchorText(line, line.find("</a>"), 0), "2");
  EXPECT_EQ(ExtractHrefFile(line, line.size()), "");
  EXPECT_EQ(ExtractHrefFile(line, std::string::npos), "");
}

// Lines from a damaged or hostile book: the extractors finish and stay in
// the line.
TEST(NccLineValues, HostileLines) {
  std::string huge(10 * 1024 * 1024, 'x');
  huge.replace(0, 9, "<a href=\"");
  huge[5000000] = '#';
  EXPECT_EQ(ExtractHrefFile(huge, 0).size(), 5000000u - 9);
  EXPECT_EQ(ExtractFragment(huge, 0).size(), huge.size() - 5000001);
  EXPECT_EQ(ExtractMetaValue(huge, 0).size(), huge.size() - 9);
  std::string text(10 * 1024 * 1024, 'y');
  text.replace(0, 3, "\">a");
  EXPECT_EQ(ExtractAnchorText(text, 0, 65001).size(), text.size() - 2);
  EXPECT_EQ(ExtractDivText(text, 0, 1252).size(), text.size() - 2);

  const std::string with_nul("<a href=\"a.smil#f\">vor\0nach</a>", 31);
  EXPECT_EQ(ExtractHrefFile(with_nul, 0), "a.smil");
  EXPECT_EQ(ExtractPageText(with_nul, 0), std::string("vor\0nach", 8));
  EXPECT_EQ(ExtractAnchorText(with_nul, 0, 65001), "vor");  // the text ends at its NUL

  for (std::string_view line :
       {"\"", "\">", "=\"", "href", "#", "id=\"", "src=\"", "clip-begin=\"npt", "\xFF\xFE"}) {
    for (size_t start = 0; start <= line.size() + 1; ++start) {
      ExtractMetaValue(line, start);
      ExtractSmilTime(line, start);
      ExtractAnchorText(line, start, 932);
      ExtractPageText(line, start);
      ExtractDivText(line, start, 50220);
      ExtractHrefFile(line, start);
      ExtractFragment(line, start);
      ExtractId(line, start);
      ExtractTextSrc(line, start);
      ExtractAudioSrc(line, start);
      ExtractClipTime(line, start, ClipEdge::kBegin);
      ExtractClipTime(line, start, ClipEdge::kEnd);
    }
  }
}

}  // namespace

namespace {

// Random lines of the markers' pieces and of bytes no book should hold: the
// extractors finish, stay in the line, and a value is always a piece of it
// (or, for the texts, the decoded form of one).
TEST(NccLineValues, RandomLines) {
  const std::string pieces[] = {
      "\"",   ">",          "<",        "/",      "=\"", "\">", "</", "#",     "href", "id=",
      "src=", "clip-begin", "clip-end", "npt=",   "s",   "&#",  ";",  "&amp;", "x",    std::string(1, '\0'),
      "\xFF", "\xC3",       "\xE2\x82", "\x1B$B", "+",   "\r",  "a"};
  std::mt19937 random(3);
  for (int round = 0; round < 20000; ++round) {
    std::string line;
    for (int i = random() % 16; i > 0; --i) line += pieces[random() % std::size(pieces)];
    const size_t start = random() % (line.size() + 2);
    for (const std::string& value :
         {ExtractMetaValue(line, start), ExtractPageText(line, start), ExtractHrefFile(line, start),
          ExtractFragment(line, start), ExtractId(line, start), ExtractTextSrc(line, start),
          ExtractAudioSrc(line, start), ExtractClipTime(line, start, ClipEdge::kBegin),
          ExtractClipTime(line, start, ClipEdge::kEnd)}) {
      ASSERT_NE(line.find(value, std::min(start, line.size())), std::string::npos) << line;
    }
    const std::string smil = ExtractSmilTime(line, start);
    ASSERT_TRUE(smil.empty() || line.find(smil) != std::string::npos ||
                line.find(smil.substr(1)) != std::string::npos);
    for (int32_t codePage : {0, 1252, 932, 50220, 65000}) {
      ExtractAnchorText(line, start, codePage);
      ExtractDivText(line, start, codePage);
    }
  }
}

// Every link text of the real books decodes to clean UTF-8 in the code page
// that the book names.
TEST(NccLineValues, RealBooksLinkTextsDecodeCleanly) {
  const std::filesystem::path books = KEL_SHARED_BOOKS_DIR;
  if (!std::filesystem::is_directory(books)) GTEST_SKIP() << "no shared books";
  int texts = 0;
  for (const auto& entry : std::filesystem::directory_iterator(books)) {
    std::ifstream ncc(entry.path() / "ncc.html", std::ios::binary);
    if (!ncc) continue;
    int32_t codePage = 0;
    std::string line;
    while (std::getline(ncc, line)) {
      std::string lower = line;
      for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      if (lower.find("ncc:charset") != std::string::npos) {
        codePage = CharsetToCodePage(line);
        EXPECT_NE(codePage, 0) << line;
      }
      const size_t at = lower.find("<a href");
      if (at == std::string::npos) continue;
      const std::string text = ExtractAnchorText(line, at, codePage);
      EXPECT_EQ(text.find("\uFFFD"), std::string::npos) << entry.path() << ": " << line;
      EXPECT_EQ(text.find("&#"), std::string::npos) << entry.path() << ": " << line;
      texts += !text.empty();
    }
  }
  EXPECT_GT(texts, 20);
}

}  // namespace
