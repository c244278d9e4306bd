// The text view of the main window on the real WebKit view: the phrase and
// search-term marks, the current-text field and links into SMIL files.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/js_escape.h"
#include "platform/text_view.h"
#include "player/app/main_window.h"
#include "player/app/mark_colours.h"
#include "player/app/ui_texts.h"
#include "player/book/folders.h"
#include "support/gui_main_window.h"
#include "support/temp_folder.h"
#include "support/wx_test_env.h"

namespace {

constexpr int kLoadTimeoutMs = 20000;

bool EqualsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A book page in both forms WebKit knows: XHTML with its XML declaration, as
// DAISY books write them, and plain HTML.
std::string Page(bool xhtml, const std::string& body) {
  if (xhtml)
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
           "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Book</title></head>\n<body>" +
           body + "</body></html>\n";
  return "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
         "<title>Book</title></head>\n<body>" +
         body + "</body></html>\n";
}

class MainWindowTextView : public ::testing::Test {
 protected:
  void SetUp() override {
    window = &fx.Window();
    window->SetSize(800, 600);
    window->Show();
    window->TextView->GetWindow()->SetSize(0, 0, 780, 400);
    window->BookOpen = true;
    window->BookFolder = folder.Path();
    window->HighlightStyle = {};
    window->HighlightStyle.background = true;
    window->HighlightColor = "#ff8000";
    completed = 0;
    window->TextView->OnDocumentComplete = [this](const std::string& address) {
      window->OnDocumentComplete(address);
      ++completed;
    };
  }
  void Show(const std::string& relative) {
    const int before = completed;
    window->TextView->Navigate(folder.Path() + relative);
    ASSERT_TRUE(PumpUntil([&] { return completed > before; }, kLoadTimeoutMs));
  }
  std::string Eval(const std::string& script) {
    return window->TextView->RunScript(script).value_or("<failed>");
  }
  int Count(const std::string& selector) {
    return std::stoi(Eval("String(document.querySelectorAll('" + selector + "').length)"));
  }
  // Phrase marks: the elements that carry the phrase's highlight.
  int PhraseMarks() { return Count("[data-kel-phrase]"); }
  std::string MarkedText() {
    return Eval("var m=document.querySelector('[data-kel-phrase]');m?m.id+'|'+m.textContent:''");
  }
  std::string CurrentText() { return window->CurrentTextField->GetValue().utf8_string(); }

  MainWindowFixture fx;
  TempFolder folder;
  CFennick2Dlg* window = nullptr;
  int completed = 0;
};

TEST_F(MainWindowTextView, ExactlyOnePhraseMarkAfterManyPhraseChanges) {
  for (const bool xhtml : {true, false}) {
    SCOPED_TRACE(xhtml ? "xhtml" : "html");
    std::string body;
    for (int i = 0; i < 12; ++i)
      body += "<p id=\"p" + std::to_string(i) + "\">Phrase <em>number</em> " + std::to_string(i) +
              " with <span class=\"x\">a span</span> in it.</p>\n";
    const std::string name = xhtml ? "text.html" : "plain.html";
    folder.Write(name, Page(xhtml, body));
    Show(name);
    const std::vector<int> order = {0, 1, 2, 2, 3, 11, 10, 4, 4, 5, 0, 7, 6, 9, 8, 1};
    for (size_t step = 0; step < order.size(); ++step) {
      const std::string id = "p" + std::to_string(order[step]);
      // Switch styles now and then: the old mark must still go.
      window->HighlightStyle = {};
      if (step % 4 == 0) window->HighlightStyle.background = true;
      if (step % 4 == 1) window->HighlightStyle.bold = true;
      if (step % 4 == 2) window->HighlightStyle.italic = true;
      if (step % 4 == 3) window->HighlightStyle.fontColor = true;
      window->HighlightCurrentPhrase(id);
      ASSERT_EQ(PhraseMarks(), 1) << "after " << id;
      EXPECT_EQ(MarkedText(), id + "|Phrase number " + std::to_string(order[step]) + " with a span in it.");
      EXPECT_EQ(CurrentText(), "Phrase number " + std::to_string(order[step]) + " with a span in it.");
    }
    // The book's own spans and the page's text are untouched.
    EXPECT_EQ(Count("span.x"), 12);
    EXPECT_EQ(Count("em"), 12);
  }
}

// The mark is a style on the phrase's own element: what the element holds
// stays the same nodes (a screen reader is told of no objects going and
// coming), and the element's own style attribute is back once the mark goes.
TEST_F(MainWindowTextView, TheMarkLeavesThePhrasesNodesAndItsOwnStyleInPlace) {
  folder.Write("kept.html", Page(true,
                                 "<p id=\"a\" style=\"color: red\">first <a href=\"x.smil#p1\">link</a></p>"
                                 "<p id=\"b\">second <em>words</em></p>"));
  Show("kept.html");
  Eval("window.keptLink=document.querySelector('#a a');window.keptEm=document.querySelector('#b em');''");
  window->HighlightCurrentPhrase("a");
  EXPECT_EQ(MarkedText(), "a|first link");
  EXPECT_EQ(Eval("String(window.keptLink===document.querySelector('#a a')&&window.keptLink.isConnected)"),
            "true");
  window->HighlightCurrentPhrase("b");
  EXPECT_EQ(MarkedText(), "b|second words");
  EXPECT_EQ(Eval("String(window.keptEm===document.querySelector('#b em')&&window.keptEm.isConnected)"),
            "true");
  EXPECT_EQ(Eval("document.getElementById('a').getAttribute('style')"), "color: red");
  EXPECT_EQ(Eval("getComputedStyle(document.getElementById('a')).backgroundColor"), "rgba(0, 0, 0, 0)");
  EXPECT_EQ(Eval("String(document.getElementById('b').hasAttribute('style'))"), "true");
  window->HighlightCurrentPhrase("a");
  EXPECT_EQ(Eval("String(document.getElementById('b').hasAttribute('style'))"), "false");
  // Marked again, the mark's pair of colours goes over the element's own
  // (red on orange would not read), and its own style is still kept.
  EXPECT_EQ(Eval("getComputedStyle(document.getElementById('a')).color"), "rgb(0, 0, 0)");
  EXPECT_EQ(Eval("getComputedStyle(document.getElementById('a')).backgroundColor"), "rgb(255, 128, 0)");
  window->HighlightCurrentPhrase("b");
  EXPECT_EQ(Eval("getComputedStyle(document.getElementById('a')).color"), "rgb(255, 0, 0)");
}

// Pages of a book that names no charset: one made on Windows in
// windows-1252, one in UTF-8. The current-text field reads each as the book
// engine reads such text.
TEST_F(MainWindowTextView, APageWithoutCharsetIsReadAsUtf8WhenItIsElseAsWindows1252) {
  const auto page = [](const std::string& text) {
    return "<html><head><title>Book</title></head>\n<body><p id=\"a\">" + text + "</p></body></html>\n";
  };
  folder.Write("w.html", page("\xDC"
                              "ber M\xFC"
                              "ller \x84Stra\xDF"
                              "e\x93"));
  folder.Write("u.html", page("\xC3\x9C"
                              "ber M\xC3\xBC"
                              "ller \xE2\x80\x9EStra\xC3\x9F"
                              "e\xE2\x80\x9C"));
  for (const char* name : {"w.html", "u.html", "w.html"}) {
    SCOPED_TRACE(name);
    Show(name);
    window->HighlightCurrentPhrase("a");
    EXPECT_EQ(CurrentText(), "Über Müller „Straße“");
  }
}

// A phrase that plays on over several clips is asked for at each: its text
// stays in the current-text field although the term step of each tick puts
// the term there first.
TEST_F(MainWindowTextView, TheCurrentTextStaysWithAPhraseOfSeveralClips) {
  folder.Write("c.html", Page(true, "<p id=\"a\">first phrase</p><p id=\"b\">second</p>"));
  Show("c.html");
  for (int tick = 0; tick < 3; ++tick) {
    window->HighlightSearchTerm("");
    window->HighlightCurrentPhrase("a");
    EXPECT_EQ(CurrentText(), "first phrase") << tick;
    EXPECT_EQ(PhraseMarks(), 1);
  }
  // A phrase whose element is not in the page leaves what the term step put there.
  window->HighlightSearchTerm("");
  window->HighlightCurrentPhrase("nothing");
  EXPECT_EQ(CurrentText(), "");
  window->HighlightSearchTerm("");
  window->HighlightCurrentPhrase("nothing");
  EXPECT_EQ(CurrentText(), "");
}

TEST_F(MainWindowTextView, ASearchTermInsideThePhraseSurvivesTheMarksMoving) {
  folder.Write("t.html", Page(true,
                              "<p id=\"a\">the apple tree</p><p id=\"b\">an apple pie</p>"
                              "<p id=\"c\">no fruit</p>"));
  Show("t.html");
  window->HighlightSearchTerm("apple");
  EXPECT_EQ(Count("span[data-kel-term]"), 2);
  for (const char* id : {"a", "b", "c", "a"}) {
    window->HighlightSearchTerm("apple");
    window->HighlightCurrentPhrase(id);
    EXPECT_EQ(PhraseMarks(), 1) << id;
    EXPECT_EQ(Count("span[data-kel-term]"), 2) << id;
    EXPECT_EQ(Eval("Array.prototype.map.call(document.querySelectorAll('span[data-kel-term]'),"
                   "function(s){return s.textContent}).join(',')"),
              "apple,apple");
  }
  EXPECT_EQ(CurrentText(), "the apple tree");
}

TEST_F(MainWindowTextView, SearchTermsMarkTextOnlyAndLeaveThePageIntact) {
  const std::string body =
      "<p id=\"a\" class=\"spanned\">A class of its own &amp; a <span class=\"span\">span</span> here.</p>\n"
      "<p id=\"b\"><a href=\"chapter_01.smil#par_1\">see chapter_01</a> <img src=\"pic_chapter.png\" "
      "alt=\"class picture\" /></p>\n"
      "<p id=\"c\">SPAN and Span and amp</p>\n";
  struct Case {
    const char* term;
    int marks;  // occurrences in the text, whatever the letter case
  };
  const Case cases[] = {{"class", 1},       {"span", 3}, {"chapter_01", 1}, {"amp", 1},
                        {"pic_chapter", 0}, {"href", 0}, {"p", 5},          {"&", 1}};
  for (const bool xhtml : {true, false}) {
    SCOPED_TRACE(xhtml ? "xhtml" : "html");
    const std::string name = xhtml ? "search.html" : "search_plain.html";
    folder.Write(name, Page(xhtml, body));
    Show(name);
    const std::string original = window->TextView->get_Document()->body().get_innerHTML();
    const std::string originalText = Eval("document.body.textContent");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.term);
      window->HighlightSearchTerm(c.term);
      EXPECT_EQ(CurrentText(), c.term);
      EXPECT_EQ(Count("span[data-kel-term]"), c.marks);
      // Text, links, pictures and the book's classes as they were.
      EXPECT_EQ(Eval("document.body.textContent"), originalText);
      EXPECT_EQ(Eval("document.querySelector('a').getAttribute('href')"), "chapter_01.smil#par_1");
      EXPECT_EQ(Eval("document.querySelector('img').getAttribute('src')"), "pic_chapter.png");
      EXPECT_EQ(Eval("document.querySelector('img').getAttribute('alt')"), "class picture");
      EXPECT_EQ(Count("span.span"), 1);
      EXPECT_EQ(Count("p.spanned"), 1);
      // The same term again on the same page adds nothing.
      window->HighlightSearchTerm(c.term);
      EXPECT_EQ(Count("span[data-kel-term]"), c.marks);
    }
    // An empty term takes every mark away: the page is as it came.
    window->HighlightSearchTerm("");
    EXPECT_EQ(Count("span[data-kel-term]"), 0);
    EXPECT_EQ(window->TextView->get_Document()->body().get_innerHTML(), original);
  }
}

TEST_F(MainWindowTextView, TermsAreNotMarkedInTheNavigationCentreOrDuringAnInTextSearch) {
  folder.Write("ncc.html", Page(true, "<h1 id=\"h\">apple</h1>"));
  folder.Write("text.html", Page(true, "<p id=\"p\">apple</p>"));
  Show("ncc.html");
  window->HighlightSearchTerm("apple");
  EXPECT_EQ(Count("span[data-kel-term]"), 0);
  Show("text.html");
  window->InTextSearchActive = true;
  window->HighlightSearchTerm("apple");
  EXPECT_EQ(Count("span[data-kel-term]"), 0);
  window->InTextSearchActive = false;
  window->HighlightSearchTerm("apple");
  EXPECT_EQ(Count("span[data-kel-term]"), 1);
}

TEST_F(MainWindowTextView, TheFourStylesShowOnPhraseAndTerm) {
  struct Case {
    const char* name;
    void (*set)(CFennick2Dlg&);
    const char* property;
    const char* value;
  };
  const Case cases[] = {
      {"background", [](CFennick2Dlg& w) { w.HighlightStyle.background = true; }, "backgroundColor",
       "rgb(0, 128, 255)"},
      {"font colour", [](CFennick2Dlg& w) { w.HighlightStyle.fontColor = true; }, "color",
       "rgb(0, 128, 255)"},
      {"bold", [](CFennick2Dlg& w) { w.HighlightStyle.bold = true; }, "fontWeight", "700"},
      {"italic", [](CFennick2Dlg& w) { w.HighlightStyle.italic = true; }, "fontStyle", "italic"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string name = "style" + std::to_string(i) + ".html";
    folder.Write(name, Page(true, "<p id=\"p\">plain words</p><p id=\"q\">more words</p>"));
    Show(name);
    window->HighlightStyle = {};
    c.set(*window);
    window->HighlightColor = "#0080ff";
    window->HighlightSearchTerm("more");
    window->HighlightCurrentPhrase("p");
    EXPECT_EQ(
        Eval("getComputedStyle(document.querySelector('[data-kel-phrase]'))." + std::string(c.property)),
        c.value);
    EXPECT_EQ(
        Eval("getComputedStyle(document.querySelector('span[data-kel-term]'))." + std::string(c.property)),
        c.value);
  }
  // With no style set the last one stays.
  window->HighlightStyle = {};
  window->HighlightCurrentPhrase("q");
  EXPECT_EQ(PhraseMarks(), 1);
  EXPECT_EQ(Eval("getComputedStyle(document.querySelector('[data-kel-phrase]')).fontStyle"), "italic");
}

// A book's grey producer's note (#808080) on the orange mark would read at
// 1.6:1. Every piece of text in the mark, the note's own coloured words too,
// reads at 4.5:1 or more against what is behind it, in every style, on a page
// of grey text and on a dark page; the colour the reader chose stays.
TEST_F(MainWindowTextView, TheMarkReadsOnAPageOfGreyTextInEveryStyle) {
  // Each element in the mark that holds text: "colour|background" as drawn,
  // the background the first one that is not transparent from it outwards.
  const std::string kDrawnColours = R"JS((function() {
    var mark = document.querySelector('[data-kel-phrase]');
    if (!mark) return '';
    var drawn = function(e) {
      for (var p = e; p && p.nodeType === 1; p = p.parentNode) {
        var b = getComputedStyle(p).backgroundColor;
        if (b !== 'rgba(0, 0, 0, 0)' && b !== 'transparent') return b;
      }
      return 'rgb(255, 255, 255)';
    };
    var out = [];
    [mark].concat(Array.from(mark.querySelectorAll('*'))).forEach(function(e) {
      var text = Array.from(e.childNodes).some(function(n) { return n.nodeType === 3 && n.data.trim(); });
      if (text) out.push(getComputedStyle(e).color + '|' + drawn(e));
    });
    return out.join(';');
  })())JS";
  const auto rgb = [](const std::string& css) {
    Rgb c;
    EXPECT_EQ(std::sscanf(css.c_str(), "rgb(%d, %d, %d)", &c.r, &c.g, &c.b), 3) << css;
    return c;
  };
  const std::string sheet =
      "<style type=\"text/css\">body { color: #808080; } .prodnote { color: #808080; } "
      ".dark { background-color: #202020; color: #505050; } .pale { color: #ffd0a0; background: #fff0e0; }"
      "</style>";
  const std::string body = sheet +
                           "<p id=\"note\" class=\"prodnote\">A note of the producer.</p>"
                           "<p id=\"mixed\">Words with <span class=\"prodnote\">a grey note</span> and "
                           "<em class=\"pale\">pale <b>words</b></em> in them.</p>"
                           "<div class=\"dark\"><p id=\"dark\">On a dark page.</p></div>";
  struct Style {
    const char* name;
    HighlightStyleFlags flags;
  };
  const Style styles[] = {{"background", {true, false, false, false}},
                          {"italic", {false, true, false, false}},
                          {"bold", {false, false, true, false}},
                          {"font colour", {false, false, false, true}}};
  for (const bool xhtml : {true, false}) {
    const std::string name = xhtml ? "grey.html" : "grey-plain.html";
    folder.Write(name, Page(xhtml, body));
    Show(name);
    for (const Style& style : styles) {
      for (const char* colour : {"#ff8000", "#ffff00", "#000080"}) {
        for (const char* id : {"note", "mixed", "dark"}) {
          SCOPED_TRACE(std::string(name) + " " + style.name + " " + colour + " " + id);
          window->HighlightStyle = style.flags;
          window->HighlightColor = colour;
          window->HighlightCurrentPhrase(id);
          ASSERT_EQ(MarkedText().substr(0, MarkedText().find('|')), id);
          const std::string drawn = Eval(kDrawnColours);
          ASSERT_FALSE(drawn.empty());
          size_t from = 0;
          int pieces = 0;
          while (from <= drawn.size()) {
            const size_t end = std::min(drawn.find(';', from), drawn.size());
            const std::string piece = drawn.substr(from, end - from);
            const size_t bar = piece.find('|');
            const Rgb text = rgb(piece.substr(0, bar)), behind = rgb(piece.substr(bar + 1));
            EXPECT_GE(ContrastRatio(text, behind), 4.5) << piece;
            ++pieces;
            from = end + 1;
          }
          EXPECT_EQ(pieces, std::string(id) == "mixed" ? 4 : 1);
          // The reader's colour is the mark's.
          const Rgb chosen = *ParseHexColour(colour);
          const std::string property = style.flags.background ? "backgroundColor" : "color";
          if (style.flags.background || style.flags.fontColor) {
            EXPECT_EQ(
                rgb(Eval("getComputedStyle(document.getElementById('" + std::string(id) + "'))." + property)),
                chosen);
          }
        }
      }
    }
    // Unmarked, the book's own colours are back.
    window->HighlightCurrentPhrase("dark");
    EXPECT_EQ(Eval("getComputedStyle(document.querySelector('#mixed .prodnote')).color"),
              "rgb(128, 128, 128)");
    EXPECT_EQ(Eval("getComputedStyle(document.getElementById('note')).backgroundColor"), "rgba(0, 0, 0, 0)");
  }
}

TEST_F(MainWindowTextView, ThePhraseIsScrolledToMidView) {
  std::string body;
  for (int i = 0; i < 300; ++i)
    body += "<p id=\"p" + std::to_string(i) + "\">line " + std::to_string(i) + "</p>";
  folder.Write("long.html", Page(true, body));
  Show("long.html");
  const int view = window->TextView->get_Height();
  window->HighlightCurrentPhrase("p150");
  const int top =
      std::stoi(Eval("String(Math.round(document.getElementById('p150').getBoundingClientRect().top))"));
  EXPECT_NEAR(top, view / 2, 2);
  // Near the end of the page: scrolled to the end.
  window->HighlightCurrentPhrase("p298");
  EXPECT_EQ(Eval("String(Math.round(document.scrollingElement.scrollTop + innerHeight) >= "
                 "document.scrollingElement.scrollHeight - 1)"),
            "true");
}

TEST_F(MainWindowTextView, APhraseAskedForWhileItsPageLoadsIsMarkedWhenItHasCome) {
  folder.Write("one.html", Page(true, "<p id=\"a\">first page</p>"));
  folder.Write("two.html", Page(true, "<p id=\"b\">second page</p>"));
  Show("one.html");
  window->HighlightCurrentPhrase("a");
  window->CurrentFragment = "b";
  const int before = completed;
  window->TextView->Navigate(folder.Path() + "two.html");
  window->HighlightSearchTerm("");
  window->HighlightCurrentPhrase("b");
  ASSERT_TRUE(PumpUntil([&] { return completed > before; }, kLoadTimeoutMs));
  EXPECT_EQ(PhraseMarks(), 1);
  EXPECT_EQ(MarkedText(), "b|second page");
  EXPECT_EQ(CurrentText(), "second page");
}

// Opening a book shows the start page and at once the book's page: the
// phrase asked for meanwhile is marked once the book's page is in.
TEST_F(MainWindowTextView, APhraseIsMarkedWhenTheStartPageIsOvertakenByTheBook) {
  folder.Write("documents/html/start_de.html", Page(true, "<p id=\"a\">Willkommen</p>"));
  window->StartFolder = folder.Path().substr(0, folder.Path().size() - 1);
  for (const int delay : {0, 1, 5, 30}) {
    SCOPED_TRACE(delay);
    const std::string name = "book" + std::to_string(delay) + ".html";
    folder.Write(name, Page(true, "<p id=\"a\">first phrase</p><p id=\"b\">second</p>"));
    window->StartPageShown = true;
    window->TextView->Navigate(window->StartFolder + UiTexts[42]);
    PumpFor(delay);
    window->StartPageShown = false;
    window->TextView->Navigate(folder.Path() + name);
    window->CurrentFragment = "a";
    window->HighlightCurrentPhrase("a");
    ASSERT_TRUE(PumpUntil([&] { return window->TextView->get_LocationName() == folder.Path() + name; },
                          kLoadTimeoutMs));
    PumpFor(100);
    EXPECT_FALSE(window->StartPageShown);
    EXPECT_EQ(PhraseMarks(), 1);
    EXPECT_EQ(MarkedText(), "a|first phrase");
    EXPECT_EQ(CurrentText(), "first phrase");
  }
}

// The event loop turns while the view's scripts run: a timer that asks for the
// next phrase meanwhile must not leave a second mark.
TEST_F(MainWindowTextView, AHighlightAskedForDuringAnotherWaitsForIt) {
  folder.Write("r.html", Page(true, "<p id=\"p1\">one</p><p id=\"p2\">two</p><p id=\"p3\">three</p>"));
  Show("r.html");
  window->HighlightCurrentPhrase("p3");
  int fired = 0;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    ++fired;
    window->HighlightSearchTerm("");
    window->HighlightCurrentPhrase("p2");
  });
  timer.StartOnce(1);
  wxMilliSleep(5);
  window->HighlightCurrentPhrase("p1");
  ASSERT_TRUE(PumpUntil([&] { return fired == 1; }, 1000));
  EXPECT_EQ(PhraseMarks(), 1);
  EXPECT_EQ(MarkedText(), "p2|two");
  EXPECT_EQ(CurrentText(), "two");
}

TEST_F(MainWindowTextView, NothingIsMarkedOnTheStartPage) {
  folder.Write("documents/html/start_de.html", Page(true, "<p id=\"a\">Willkommen apple</p>"));
  window->StartFolder = folder.Path().substr(0, folder.Path().size() - 1);
  const int before = completed;
  window->TextView->Navigate(window->StartFolder + UiTexts[42]);
  ASSERT_TRUE(PumpUntil([&] { return completed > before; }, kLoadTimeoutMs));
  EXPECT_TRUE(window->StartPageShown);
  window->HighlightSearchTerm("apple");
  window->HighlightCurrentPhrase("a");
  EXPECT_EQ(PhraseMarks() + Count("span[data-kel-term]"), 0);
  // A book page clears it again.
  folder.Write("text.html", Page(true, "<p id=\"a\">apple</p>"));
  Show("text.html");
  EXPECT_FALSE(window->StartPageShown);
}

TEST_F(MainWindowTextView, ALinkIntoASmilFileJumpsToItsPhrase) {
  folder.Write("text.html", Page(true,
                                 "<p id=\"t1\"><a id=\"l\" href=\"chapter2.smil#par12\">chapter two</a> "
                                 "<a id=\"o\" href=\"other.html\">other</a></p>"));
  folder.Write("other.html", Page(true, "<p id=\"x\">other</p>"));
  Show("text.html");
  // Heading rows and phrase rows as the reader fills them.
  if (window->HeadingList.GetColumnCount() == 0) CreateHeadingListColumns(window->HeadingList);
  if (window->ParList.GetColumnCount() == 0) CreateParListColumns(window->ParList);
  const char* headings[][2] = {{"chapter1.smil", "0"}, {"chapter2.smil", "1"}};
  for (const auto& h : headings) {
    const int row = window->HeadingList.AppendRow("1");
    window->HeadingList.SetItemText(row, heading_col::kSmil, h[0]);
    window->HeadingList.SetItemText(row, heading_col::kTreeId, h[1]);
  }
  const char* phrases[][3] = {{"0", "par1", "t1"}, {"1", "par11", "t11"}, {"1", "par12", "t12"}};
  for (const auto& p : phrases) {
    const int row = window->ParList.AppendRow(p[0]);
    window->ParList.SetItemText(row, par_col::kParId, p[1]);
    window->ParList.SetItemText(row, par_col::kTextId, p[2]);
  }
  std::vector<int> selected;
  window->ParList.SetRowChangedHandler([&](const RowChange& change) {
    if (change.newState == kRowSelected) selected.push_back(change.row);
  });
  window->ForceSeek = false;
  Eval("document.getElementById('l').click(); ''");
  ASSERT_TRUE(PumpUntil([&] { return !selected.empty(); }, kLoadTimeoutMs));
  EXPECT_EQ(selected, std::vector<int>{2});
  EXPECT_EQ(window->ParList.GetSelectionMark(), 2);
  EXPECT_TRUE(window->ForceSeek);
  PumpFor(300);
  EXPECT_EQ(window->TextView->get_LocationName(), folder.Path() + "text.html");

  // An ordinary link is followed, and moves no phrase.
  const int before = completed;
  Eval("document.getElementById('o').click(); ''");
  ASSERT_TRUE(PumpUntil([&] { return completed > before; }, kLoadTimeoutMs));
  EXPECT_EQ(window->TextView->get_LocationName(), folder.Path() + "other.html");
  EXPECT_EQ(selected.size(), 1u);
}

// The fragments the SMIL files of a real book point at, in the page named.
std::vector<std::string> SmilFragments(const std::string& bookFolder, const std::string& pageName,
                                       size_t most) {
  std::vector<std::string> fragments;
  std::vector<std::string> smils;
  for (const auto& entry : std::filesystem::directory_iterator(bookFolder))
    if (entry.path().extension() == ".smil") smils.push_back(entry.path().string());
  std::sort(smils.begin(), smils.end());
  for (const std::string& smil : smils) {
    std::ifstream in(smil);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at = text.find("text src=\""); at != std::string::npos && fragments.size() < most;
         at = text.find("text src=\"", at + 1)) {
      const size_t start = at + 10, hash = text.find('#', start), end = text.find('"', start);
      if (hash < end && EqualsNoCase(text.substr(start, hash - start), pageName))
        fragments.push_back(text.substr(hash + 1, end - hash - 1));
    }
  }
  return fragments;
}

// Real books: every phrase in turn leaves exactly one mark, on that phrase,
// and a search term marks its occurrences in the text and goes again whole.
TEST_F(MainWindowTextView, RealBooksKeepOneMarkAndTheirText) {
  const std::string books = KEL_SHARED_BOOKS_DIR;
  if (!std::filesystem::exists(books)) GTEST_SKIP() << "no shared books";
  struct Case {
    const char* book;
    const char* page;
    const char* term;
  };
  const Case cases[] = {
      {"daisy-brochure-en", "daisybrochureforstickv3.html", "daisy"},
      {"gongitsune-ja", "gonxhtml1.html", "\xE3\x81\x94\xE3\x82\x93"},
      {"mountains-skip-en-win1252", "ncconlydemo.html", "mountain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.book);
    const std::string folderPath = books + "/" + c.book + "/";
    window->BookFolder = folderPath;
    const int before = completed;
    window->TextView->Navigate(folderPath + c.page);
    ASSERT_TRUE(PumpUntil([&] { return completed > before; }, kLoadTimeoutMs));
    const std::string original = window->TextView->get_Document()->body().get_innerHTML();
    const std::string text = Eval("document.body.textContent");

    const std::vector<std::string> fragments = SmilFragments(folderPath, c.page, 60);
    ASSERT_GE(fragments.size(), 2u);
    for (const std::string& fragment : fragments) {
      window->HighlightCurrentPhrase(fragment);
      ASSERT_EQ(PhraseMarks(), 1) << fragment;
      EXPECT_EQ(Eval("document.querySelector('[data-kel-phrase]').id"), fragment);
    }
    EXPECT_EQ(Eval("document.body.textContent"), text);

    window->HighlightSearchTerm(c.term);
    const int expected = std::stoi(Eval("String(document.body.textContent.toLowerCase().split(" +
                                        JsStringLiteral(c.term) + ").length - 1)"));
    EXPECT_GT(expected, 0);
    EXPECT_EQ(Count("span[data-kel-term]"), expected);
    EXPECT_EQ(Eval("document.body.textContent"), text);
    window->HighlightSearchTerm("");
    EXPECT_EQ(Count("span[data-kel-term]"), 0);
    // The phrase mark is all that is left of our marks.
    EXPECT_EQ(PhraseMarks(), 1);
    EXPECT_NE(window->TextView->get_Document()->body().get_innerHTML(), original);
  }
}

TEST_F(MainWindowTextView, TheCurrentTextMenuGreysWhatCannotBeDone) {
  struct Case {
    const char* text;
    long from, to;
    bool copy, selectAll;
  };
  const Case cases[] = {
      {"", 0, 0, false, false},
      {"Hello world", 0, 0, false, true},
      {"Hello world", 0, 5, true, true},
      {"Hello world", 0, 11, true, false},
  };
  for (const Case& c : cases) {
    window->CurrentTextField->SetValue(c.text);
    window->CurrentTextField->SetSelection(c.from, c.to);
    const std::unique_ptr<wxMenu> menu = window->BuildCurrentTextMenu();
    ASSERT_EQ(menu->GetMenuItemCount(), 2u);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), 769);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabel().utf8_string(), UiTexts[244]);
    EXPECT_EQ(menu->FindItemByPosition(1)->GetId(), 29696);
    EXPECT_EQ(menu->FindItemByPosition(1)->GetItemLabel().utf8_string(), UiTexts[245]);
    EXPECT_EQ(menu->IsEnabled(769), c.copy) << c.text << " " << c.to;
    EXPECT_EQ(menu->IsEnabled(29696), c.selectAll) << c.text << " " << c.to;
  }
  window->CurrentTextField->SetSelection(0, 0);
  EXPECT_TRUE(window->OnCurrentTextCommand(29696));
  long from = 0, to = 0;
  window->CurrentTextField->GetSelection(&from, &to);
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, 11);
  EXPECT_FALSE(window->OnCurrentTextCommand(1234));
}

// Ends the test program when the event loop has not come back within the
// limit: a loop that never ends would otherwise hang the test until ctest
// kills it, with nothing said.
class LoopWatchdog {
 public:
  explicit LoopWatchdog(const char* what, int seconds = 60)
      : m_thread([this, what, seconds] {
          std::unique_lock<std::mutex> lock(m_mutex);
          if (!m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_over; })) {
            std::fprintf(stderr, "the event loop did not come back within %d s: %s\n", seconds, what);
            _exit(1);
          }
        }) {}
  ~LoopWatchdog() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_over = true;
    }
    m_done.notify_one();
    m_thread.join();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_done;
  bool m_over = false;
  std::thread m_thread;
};

// A page that completes while a marking runs (its scripts wait with the event
// loop turning) is marked once the marking is done, and meanwhile the event
// loop goes on: the main window's own handler of the text view, as a book
// runs it.
TEST(MainWindowPageComplete, APageThatCompletesDuringAMarkingWaitsWithoutHoldingUpTheLoop) {
  MainWindowFixture fx;
  CFennick2Dlg* window = &fx.Window();
  TempFolder folder;
  window->SetSize(800, 600);
  window->Show();
  window->BookOpen = true;
  window->BookFolder = folder.Path();
  window->HighlightStyle = {};
  window->HighlightStyle.background = true;
  window->HighlightColor = "#ff8000";
  folder.Write("one.html", Page(true, "<p id=\"a\">the phrase</p>"));
  window->StartPageShown = false;
  window->TextView->Navigate(folder.Path() + "one.html");
  window->CurrentFragment = "a";
  window->HighlightCurrentPhrase("a");  // waits for the page
  window->PageScriptsBusy = true;       // a marking runs when the page comes
  {
    LoopWatchdog watchdog("a page completed during a marking");
    ASSERT_TRUE(PumpUntil([&] { return window->TextView->get_LocationName() == folder.Path() + "one.html"; },
                          kLoadTimeoutMs));
    PumpFor(300);
  }
  const auto marks = [&] {
    return window->TextView->RunScript("String(document.querySelectorAll('[data-kel-phrase]').length)")
        .value_or("");
  };
  EXPECT_EQ(marks(), "0") << "marked inside the running marking";
  window->PageScriptsBusy = false;
  LoopWatchdog watchdog("the marking after the page");
  EXPECT_TRUE(PumpUntilEvery([&] { return marks() == "1"; }, 40, kLoadTimeoutMs));
  EXPECT_EQ(window->CurrentTextField->GetValue().utf8_string(), "the phrase");
}

}  // namespace
