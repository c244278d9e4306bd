#include <gtest/gtest.h>

#include <random>
#include <string>

#include "player/book/text_decoding.h"

namespace {

struct Case {
  std::string text;
  int codePage;
  std::string decoded;
};

void CheckAll(std::initializer_list<Case> cases) {
  for (const Case& c : cases)
    EXPECT_EQ(DecodeEntities(c.text, c.codePage), c.decoded) << c.text << " in code page " << c.codePage;
}

TEST(Entities, AmpersandFirst) {
  CheckAll({
      {"&amp;lt;", 65001, "<"},
      {"Tom &amp; Jerry", 65001, "Tom & Jerry"},
      {"&amp;amp;", 65001, "&amp;"},  // one round only
      {"&amp;#65;", 65001, "A"},
      {"&amp", 65001, "&amp"},
  });
}

// Numeric references go by their real value: decimal, or hexadecimal after
// "x" or "X", of any length, each inserted as the book's code page writes it.
TEST(Entities, NumericReferencesByTheirValue) {
  CheckAll({
      {"&#x41;", 65001, "A"},
      {"&#X41;&#x6a;", 65001, "Aj"},
      {"&#65;", 65001, "A"},
      {"&#8211; und &#x2014;", 65001, "– und —"},
      {"&#0000065;", 65001, "A"},
      {"&#128512;", 65001, "😀"},
      {"Gr&#252;&#223;e", 0, "Grüße"},
      {"&#xe4;", 1252, "\xE4"},
      {"&#8364;", 1252, "\x80"},
      {"&#x3042;", 932, "\x82\xA0"},  // Hiragana A in Shift_JIS
      {"&#65;&#66;", 20127, "AB"},
  });
}

// Decoding is repeated until nothing more can be decoded.
TEST(Entities, ReferencesMadeByDecodingAreDecodedToo) {
  CheckAll({
      {"&#38;#65;", 65001, "A"},
      {"&#38;#38;#38;#x42;", 65001, "B"},
      {"&#6&#53;;", 65001, "A"},      // the decoded digit completes the reference before it
      {"&#65&#59;", 65001, "A"},      // ... and so does a decoded ";"
      {"&#38;amp;", 65001, "&amp;"},  // "&amp;" is done before the numbers
      {"&#38;lt;", 65001, "<"},       // but named entities come after them
  });
}

// A reference whose value is 0, is no character, or which the book's code
// page cannot hold stays as written, and the references after it are still
// decoded.
TEST(Entities, UndecodableReferencesStayAsWritten) {
  CheckAll({
      {"&#0;&#65;", 65001, "&#0;A"},
      {"&#xD800;&#65;", 65001, "&#xD800;A"},
      {"&#x110000;", 65001, "&#x110000;"},
      {"&#99999999999999999999999;&#66;", 65001, "&#99999999999999999999999;B"},
      {"&#8364;", 28591, "&#8364;"},  // ISO-8859-1 has no euro sign
      {"&#228;", 20127, "&#228;"},    // nor has ASCII an umlaut
      {"&#zz; &#65;", 65001, "&#zz; A"},
      {"&#; &#x; &#x41", 65001, "&#; &#x; &#x41"},
      {"&#12345 &#65;", 65001, "&#12345 A"},
      {"&#4 1;", 65001, "&#4 1;"},
  });
}

TEST(Entities, NamedEntities) {
  CheckAll({
      {"a%20b", 65001, "a b"},
      {"&quot;&lt;&gt;&circ;&tilde;", 65001, "\"<>^~"},
      {"[&ensp;&nbsp;&emsp;&thinsp;]", 65001, "[    ]"},
      {"&zwnj;", 65001, "\u200C"},
      {"&ndash;&mdash;&lsquo;&rsquo;&sbquo;&ldquo;&rdquo;&bdquo;&lsaquo;&rsaquo;&euro;", 65001,
       "–—‘’‚“”„‹›€"},
      {"&ouml;&Ouml;&Uuml;&uuml;&auml;&Auml;&szlig;", 65001, "öÖÜüäÄß"},
      {"&ndash;&mdash;&euro;&ouml;&szlig;", 1252, "\x96\x97\x80\xF6\xDF"},
      {"&ouml;", 28595, "&ouml;"},           // ISO-8859-5 (Cyrillic) has no ö
      {"&ndash; &lt;", 20127, "&ndash; <"},  // nor has ASCII a dash
      {"&Euro; &OUML; &nosuch; &amp ; & eacute;", 65001, "&Euro; &OUML; &nosuch; &amp ; & eacute;"},
  });
}

// Beyond those, every name of HTML's table.
TEST(Entities, EveryNamedEntityOfHtml) {
  CheckAll({
      {"Caf&eacute; gar&ccedil;on&hellip;", 65001, "Café garçon…"},
      {"&alpha;&Omega;&frac12;&sup2;&rarr;&apos;&copy;", 65001, "αΩ½²→'©"},
      {"&eacute;&hellip;&Scaron;", 1252, "\xE9\x85\x8A"},
      {"&alpha; &eacute;", 1252, "&alpha; \xE9"},  // windows-1252 has no alpha
      {"&#38;eacute;", 65001, "é"},
  });
}

// Every decoded character comes back from the book's code page as itself,
// or stays as written where the code page cannot hold it.
TEST(Entities, DecodedTextRecodesToTheRightCharacters) {
  const struct {
    std::string text, character;
  } entities[] = {{"&ouml;", "ö"}, {"&#x2013;", "–"},  {"&euro;", "€"},
                  {"&#223;", "ß"}, {"&#x3042;", "あ"}, {"&#1046;", "Ж"}};
  for (int codePage : {0,     65001, 65000, 1250, 1251,  1252,  1257,  28591, 28595, 28605,
                       20866, 932,   936,   950,  10002, 50220, 50225, 51932, 51949, 20127}) {
    int held = 0;
    for (const auto& e : entities) {
      const std::string back = RecodeToAnsi(DecodeEntities(e.text, codePage), codePage);
      EXPECT_TRUE(back == e.character || back == e.text) << e.text << " in " << codePage << ": " << back;
      held += back == e.character;
    }
    if (codePage == 0 || codePage == 65001 || codePage == 65000) {
      EXPECT_EQ(held, 6) << codePage;
    } else if (codePage == 1252) {
      EXPECT_EQ(held, 4) << codePage;
    } else if (codePage == 28605) {
      EXPECT_EQ(held, 3) << codePage;  // no dash
    }
  }
}

// A book's text as the reader shows it: decoded, then read from the book's
// code page. Without a declared one, references go in as the rest of the
// text is read: windows-1252 beside windows-1252 bytes, UTF-8 beside UTF-8.
TEST(Entities, TextsReadBackInTheBooksCodePage) {
  const Case cases[] = {
      {"M\xFCller &amp; &ouml;l &#8364; &#x3042;", 0, "Müller & öl € &#x3042;"},
      {"Gr&uuml;n \xC3\xA4 &#x3042;", 0, "Grün ä あ"},
      {"&Uuml;ber", 0, "Über"},
      {"Gr\xFC\xDF &ouml;l &ndash; &#8364;", 1252, "Grüß öl – €"},
      {"Gr&uuml;&#223;e", 65001, "Grüße"},
      {"Tom &amp; Jerry &lt;3&gt; &#x41;", 65001, "Tom & Jerry <3> A"},
      {"ab\xFF\xC3", 65001, "ab\uFFFD\uFFFD"},
      {std::string("vor\0nach", 8), 65001, "vor"},  // the text ends at its NUL
  };
  for (const Case& c : cases)
    EXPECT_EQ(RecodeToAnsi(DecodeEntities(c.text, c.codePage), c.codePage), c.decoded) << c.text;
}

// The numeric step as its rule reads: find the first reference that can be
// decoded, replace it, search again from the start; until none is left.
std::string DecodeNumericByRepeatedSearch(std::string text) {
  for (;;) {
    bool replaced = false;
    for (size_t at = text.find("&#"); at != std::string::npos && !replaced; at = text.find("&#", at + 1)) {
      size_t i = at + 2;
      const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
      i += hex;
      const size_t digits = i;
      long long value = 0;
      while (i < text.size() && (hex ? isxdigit(static_cast<unsigned char>(text[i])) : isdigit(text[i]))) {
        value =
            std::min<long long>(value * (hex ? 16 : 10) + std::stoi(text.substr(i, 1), nullptr, 16), 1 << 30);
        ++i;
      }
      if (i == digits || i >= text.size() || text[i] != ';' || value == 0 || value > 0x10FFFF ||
          (value >= 0xD800 && value <= 0xDFFF))
        continue;
      std::string character;
      if (value < 0x80) {
        character = std::string(1, static_cast<char>(value));
      } else {
        character = DecodeEntities("&#" + std::to_string(value) + ";", 65001);
      }
      text.replace(at, i + 1 - at, character);
      replaced = true;
    }
    if (!replaced) return text;
  }
}

TEST(Entities, OnePassDecodesAsRepeatedSearchDoes) {
  const char* const pieces[] = {"&",      "#",     "x",      "X",     "3",    "8",     "5",     "6",
                                "9",      "4",     ";",      "a",     "0",    "&#",    "&#38;", "&#59;",
                                "&#x26;", "&#35;", "&#x3B;", "&#51;", "&#0;", "&#228;"};
  std::mt19937 random(5);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (int i = random() % 12; i > 0; --i) text += pieces[random() % std::size(pieces)];
    ASSERT_EQ(DecodeEntities(text, 65001), DecodeNumericByRepeatedSearch(text)) << text;
  }
}

TEST(Entities, HostileText) {
  // A long chain of references each made by the one before: one pass, no
  // matter how deep.
  std::string chain = "&";
  for (int i = 0; i < 1000000; ++i) chain += "#38;";
  chain += "#65;";
  EXPECT_EQ(DecodeEntities(chain, 65001), "A");

  std::string digits = "&#";
  digits.append(10 * 1024 * 1024, '1');
  EXPECT_EQ(DecodeEntities(digits + ";", 65001), digits + ";");
  std::string many;
  for (int i = 0; i < 500000; ++i) many += "&#49;&amp;%20&lt;";
  std::string expected;
  for (int i = 0; i < 500000; ++i) expected += "1& <";
  EXPECT_EQ(DecodeEntities(many, 65001), expected);

  const std::string with_nul("a\0&#65;&ouml;", 13);
  EXPECT_EQ(DecodeEntities(with_nul, 65001), std::string("a\0Aö", 5));
  EXPECT_EQ(DecodeEntities("\xFF&#65;\xC3", 65001),
            "\xFF"
            "A\xC3");
}

}  // namespace
