/*
 * Checks two functions against tables of page heads. DeclaredCharset returns the charset a page
 * names, or an empty string. PageCharset returns that name, or else UTF-8 or windows-1252
 * depending on whether the bytes are valid UTF-8. Each case label is streamed into its failure
 * message.
 */
#include "player/book/page_charset.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PageCharset, FindsTheDeclaredCharsetAsABrowserDoes) {
  // Twenty thousand blanks put the later meta far from the start, so the declaration must still be
  // found deep in a long head.
  const std::string longStyle = "<style>" + std::string(20000, ' ') + "</style>";
  struct Case {
    const char* what;
    std::string head;
    const char* declared;
  } cases[] = {
      {"meta charset", R"(<html><head><meta charset="windows-1251"></head>)", "windows-1251"},
      {"in capitals",
       R"(<HTML><HEAD><META HTTP-EQUIV="Content-Type" CONTENT="text/html; CHARSET=windows-1251">)",
       "windows-1251"},
      {"unquoted", "<head><meta charset=koi8-r>", "koi8-r"},
      {"single quotes", "<head><meta charset='iso-8859-2' />", "iso-8859-2"},
      {"content first", R"(<head><meta content="text/html;charset=utf-8" http-equiv="content-type">)",
       "utf-8"},
      {"spaced", R"(<head><meta charset = "big5" >)", "big5"},
      {"late in a long head", "<head><title>t</title>" + longStyle + R"(<meta charset="shift_jis"></head>)",
       "shift_jis"},
      {"the first one counts", R"(<head><meta charset="utf-8"><meta charset="windows-1252">)", "utf-8"},
      {"xml declaration", R"(<?xml version="1.0" encoding="ISO-8859-1"?><html><head><meta charset="utf-8">)",
       "iso-8859-1"},
      {"byte-order mark", "\xEF\xBB\xBF<html><head><meta charset=\"windows-1252\">", "UTF-8"},
      {"utf-16 mark", std::string("\xFF\xFE<\0h\0", 6), "UTF-16LE"},
      {"after the head", R"(<head><title>t</title></head><body><meta charset="windows-1251">)", ""},
      {"in the body text", "<head></head><body>charset=windows-1251</body>", ""},
      {"a meta without one", R"(<head><meta name="dc:title" content="charset">)", ""},
      {"none", "<html><head><title>x</title></head>", ""},
      {"empty", "", ""},
  };
  // A byte-order mark outranks all markup, an XML declaration outranks a later meta, and the first
  // meta wins. Names taken from markup come back in lower case. The UTF-16 head is built with an
  // explicit length because it holds NUL bytes.
  for (const Case& c : cases) EXPECT_EQ(DeclaredCharset(c.head), c.declared) << c.what;
}

TEST(PageCharset, APageThatDeclaresNoneIsReadAsTheBookEngineReadsText) {
  struct Case {
    const char* what;
    std::string head;
    const char* charset;
  } cases[] = {
      {"declared wins", "<head><META CHARSET=windows-1251></head>\xcf\xf0\xe8", "windows-1251"},
      {"ascii", "<p>plain</p>", "UTF-8"},
      {"utf-8", "<p>gr\xC3\xBC\xC3\x9F</p>", "UTF-8"},
      {"a head cut inside a character", "<p>\xE2\x82\xAC\xE2\x82", "UTF-8"},
      {"windows-1252", "<p>gr\xFC\xDF</p>", "windows-1252"},
      {"a stray byte before the end", "<p>\xE2\x82</p>", "windows-1252"},
  };
  // An incomplete UTF-8 sequence at the very end still counts as UTF-8, since a head can end
  // mid-character. The same sequence followed by more bytes makes the page windows-1252.
  for (const Case& c : cases) EXPECT_EQ(PageCharset(c.head), c.charset) << c.what;
}

}  // namespace
