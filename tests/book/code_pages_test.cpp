#include <gtest/gtest.h>

#include <string>

#include "player/book/text_decoding.h"

namespace {

std::string CharsetLine(const std::string& name) {
  return "<meta name=\"ncc:charset\" content=\"" + name + "\" />";
}

TEST(CodePages, CharsetToCodePage) {
  const struct {
    const char* charset;
    int codePage;
  } cases[] = {
      {"utf-8", 65001},
      {"UTF-8", 65001},
      {"utf-7", 65000},
      {"Shift_JIS", 932},
      {"euc-jp", 932},  // the group's first valid code page
      {"cp-936", 936},
      {"cp-950", 950},
      {"iso-8859-2", 1250},
      {"koi8-r", 1251},
      {"windows-1252", 1252},
      {"ISO-8859-1", 1252},
      {"iso-8859-15", 1252},  // names are found as
                              // substrings: this is
                              // "iso-8859-1" too
      {"iso-8859-10", 1252},
      {"iso-8859-13", 1252},
      {"latin1", 1252},
      {"windows-1253", 1253},
      {"iso-8859-9", 28599},  // ISO first in this group only
      {"windows-1254", 28599},
      {"windows-1257", 1257},
      {"big5", 10002},
      {"us-ascii", 20127},
      {"gb2312", 20936},
      {"hz-gb-2312", 0},  // glibc cannot convert it
      {"latin3", 28593},
      {"iso-8859-4", 28594},
      {"iso-8859-6", 28596},
      {"iso-8859-7", 28597},
      {"iso-8859-8", 28598},
      {"latin9", 28605},
      {"iso-2022-kr", 50225},
      {"euc-cn", 51936},
      {"euc-kr", 51949},
      {"windows-1258", 0},
      {"ebcdic", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CharsetToCodePage(CharsetLine(c.charset)), c.codePage) << c.charset;
  EXPECT_EQ(CharsetToCodePage(""), 0);
}

TEST(CodePages, EveryCodePageButHzConverts) {
  for (int codePage : {65001, 65000, 932,   50220, 51932, 936,   950,   1250,  1251,  1252,  1253,
                       1254,  1255,  1256,  1257,  28591, 28592, 28593, 28594, 28595, 28596, 28597,
                       28598, 28599, 28605, 20866, 10002, 20127, 20936, 50225, 51936, 51949}) {
    EXPECT_TRUE(IsValidCodePage(codePage)) << codePage << " " << CodePageName(codePage);
  }
  EXPECT_STREQ(CodePageName(52936), "HZ-GB-2312");
  EXPECT_FALSE(IsValidCodePage(52936));
  EXPECT_FALSE(IsValidCodePage(0));  // 0 is no code page of its own: our UTF-8
  EXPECT_FALSE(IsValidCodePage(4242));
}

TEST(CodePages, RecodeToAnsi) {
  const struct {
    std::string text;
    int codePage;
    std::string utf8;
  } cases[] = {
      {"Gr\xFC\xDF Gott \x80", 1252, "Grüß Gott €"},
      {"Gr\xC3\xBC\xC3\x9F", 65001, "Grüß"},
      // No charset declared: valid UTF-8 stays, anything else is windows-1252.
      {"Gr\xC3\xBC\xC3\x9F", 0, "Grüß"},
      {"\xDC"
       "ber M\xFC"
       "ller",
       0, "Über Müller"},
      {"\x84Zitat\x93 \x80", 0, "„Zitat“ €"},
      {"\xC3\xBC \xFC", 0, "Ã¼ ü"},  // one byte that is not UTF-8 decides for the whole text
      {"a\x81z", 0, "a\uFFFDz"},
      {"\xE4", 28591, "ä"},
      {"\xA4", 28605, "€"},
      {"\xC1\xD2\xC2\xC1\xD4", 20866, "арбат"},
      {"\x82\xA0\x82\xA2", 932, "あい"},
      {"\x1B$B$\"$$\x1B(B!", 50220, "あい!"},
      {"\xA4\xA2", 51932, "あ"},
      {"\xC4\xE3\xBA\xC3", 936, "你好"},
      {"\xA7\x41", 950, "你"},
      {"+AOQ-", 65000, "ä"},
      // Invalid or unmapped bytes become U+FFFD, and the rest still converts.
      {"a\x81z", 1252, "a\uFFFDz"},
      {"a\xC3(z\xFF", 65001, "a\uFFFD(z\uFFFD"},
      {"\xED\xA0\x80", 65001, "\uFFFD\uFFFD\uFFFD"},
      {"\xC0\xAF", 65001, "\uFFFD\uFFFD"},
      {"ab\x82", 932, "ab\uFFFD"},  // cut short at the end
      {"\x80", 20127, "\uFFFD"},
      // Up to the first NUL.
      {std::string("vor\0nach", 8), 65001, "vor"},
      {std::string("\0", 1), 1252, ""},
      {"", 1252, ""},
      // A code page that cannot be converted is read as UTF-8.
      {"Grüß\xFF", 52936, "Grüß\uFFFD"},
      {"Grüß", 4242, "Grüß"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RecodeToAnsi(c.text, c.codePage), c.utf8)
        << testing::PrintToString(c.text) << " in " << c.codePage;
}

TEST(CodePages, LongTextConvertsWhole) {
  const std::string latin1(100000, '\xE4');
  std::string umlauts;
  for (int i = 0; i < 100000; ++i) umlauts += "ä";
  EXPECT_EQ(RecodeToAnsi(latin1, 1252), umlauts);
  EXPECT_EQ(RecodeToAnsi(umlauts, 65001), umlauts);
  // Characters of several bytes and shift states carry over any boundary.
  std::string sjis = "a", jis = "\x1B$B", hiragana;
  for (int i = 0; i < 5000; ++i) {
    sjis += "\x82\xA0";
    jis += "$\"";
    hiragana += "あ";
  }
  jis += "\x1B(Bz";
  EXPECT_EQ(RecodeToAnsi(sjis, 932), "a" + hiragana);
  EXPECT_EQ(RecodeToAnsi(jis, 50220), hiragana + "z");
  std::string bad(10 * 1024 * 1024, '\xFF');
  EXPECT_EQ(RecodeToAnsi(bad, 65001).size(), bad.size() * 3);
  EXPECT_EQ(RecodeToAnsi(bad, 932).size(), bad.size() * 3);
}

}  // namespace
