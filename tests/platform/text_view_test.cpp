#include "platform/text_view.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/log.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "support/wx_test_env.h"

namespace {

constexpr int kLoadTimeoutMs = 20000;

std::string AttributeEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '"')
      out += "&quot;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

// An HTML page (parsed as HTML: no XML declaration).
std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
         "<title>" +
         title + "</title></head><body>" + body + "</body></html>\n";
}

// One frame for the whole binary; each test gets a fresh text view on it.
wxFrame* TheFrame() {
  static wxFrame* frame = nullptr;
  if (!frame) {
    EnsureWx();
    frame = new wxFrame(nullptr, wxID_ANY, "text view test", wxDefaultPosition, wxSize(640, 400));
    frame->Show();
  }
  return frame;
}

class TextViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wxFrame* frame = TheFrame();
    view = std::make_unique<CExplorer1_textview>(frame, 1004);
    view->GetWindow()->SetSize(frame->GetClientSize());
    view->OnDocumentComplete = [this](const std::string& address) { completed.push_back(address); };
    view->OnBeforeNavigate2 = [this](const std::string& address, bool& cancel) {
      navigating.push_back(address);
      cancel = cancelWhen && cancelWhen(address);
    };
  }
  void TearDown() override { view.reset(); }

  // Navigates and waits for the page's DocumentComplete.
  void Load(const std::string& path) {
    const size_t before = completed.size();
    view->Navigate(path);
    ASSERT_TRUE(PumpUntil([&] { return completed.size() > before; }, kLoadTimeoutMs)) << path;
    ASSERT_TRUE(view->get_Document().has_value());
  }

  std::string Eval(const std::string& script) { return view->RunScript(script).value_or("<failed>"); }

  TempFolder folder;
  std::unique_ptr<CExplorer1_textview> view;
  std::vector<std::string> completed;
  std::vector<std::string> navigating;
  std::function<bool(const std::string&)> cancelWhen;
};

TEST_F(TextViewTest, LoadsABookPageAndReportsItsPath) {
  // Spaces, "#" and non-ASCII in folder names must survive the trip through a URL.
  const std::string path =
      folder.Write("My Book #1/Kapitel \xC3\xBC/text.html", Page("Chapter", "<p id=\"p1\">Erste Zeile</p>"));
  EXPECT_FALSE(view->get_Document().has_value());
  EXPECT_EQ(view->get_LocationName(), "");
  Load(path);
  ASSERT_EQ(completed.size(), 1u);  // the initial blank page is not reported
  EXPECT_EQ(completed[0], path);
  ASSERT_FALSE(navigating.empty());
  EXPECT_EQ(navigating.back(), path);
  EXPECT_EQ(view->get_LocationName(), path);
  EXPECT_NE(view->get_Document()->body().get_innerHTML().find("Erste Zeile"), std::string::npos);
  EXPECT_GT(view->get_Height(), 100);
}

// Book files name each other regardless of letter case; the view finds the
// file on disk, for Navigate and for links.
TEST_F(TextViewTest, FindsPagesRegardlessOfLetterCase) {
  const std::string text = folder.Write("Book/daisytext.html", Page("Text", "<p id=\"p\">the text</p>"));
  const std::string other = folder.Write("Book/Other Page.html", Page("Other", "<p id=\"o\">other</p>"));
  Load(folder.Path() + "BOOK/DAISYText.html");
  EXPECT_EQ(completed.back(), text);
  EXPECT_EQ(view->get_LocationName(), text);
  EXPECT_TRUE(view->get_Document()->getElementById("p").has_value());
  ASSERT_TRUE(
      view->get_Document()->body().put_innerHTML("<a id=\"l\" href=\"other%20PAGE.HTML#o\">other</a>"));
  Eval("document.getElementById('l').click(); ''");
  ASSERT_TRUE(PumpUntil([&] { return completed.size() == 2; }, kLoadTimeoutMs));
  EXPECT_EQ(completed.back(), other + "#o");
  EXPECT_EQ(view->get_LocationName(), other);
  // A file that is not there in any case stays missing.
  view->Navigate(folder.Path() + "Book/nothing.html");
  ASSERT_TRUE(PumpUntil([&] { return completed.size() == 3; }, kLoadTimeoutMs));
  EXPECT_EQ(completed.back(), folder.Path() + "Book/nothing.html");
}

TEST_F(TextViewTest, ElementOperationsRoundTrip) {
  Load(folder.Write("a.html", Page("A", "<h1 id=\"h\">Title</h1><p id=\"p1\">Hello <b>world</b></p>")));
  const HtmlDocument doc = *view->get_Document();
  EXPECT_FALSE(doc.getElementById("nothing").has_value());
  EXPECT_FALSE(doc.getElementById("").has_value());
  const std::optional<HtmlElement> p = doc.getElementById("p1");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->get_innerHTML(), "Hello <b>world</b>");
  EXPECT_EQ(p->get_innerText(), "Hello world");
  EXPECT_EQ(p->get_outerHTML(), "<p id=\"p1\">Hello <b>world</b></p>");

  const std::string marked = "<span style=\"background-color: rgb(255, 255, 0);\">Hello <b>world</b></span>";
  EXPECT_TRUE(p->put_innerHTML(marked));
  EXPECT_EQ(p->get_innerHTML(), marked);
  EXPECT_EQ(p->get_innerText(), "Hello world");
  // Values the element scripts use as markers read back as themselves.
  for (const std::string value :
       {"", "-", "+", "null", "undefined", "\xC3\xA4\xE2\x80\xA8 \xF0\x9F\x98\x80"}) {
    EXPECT_TRUE(p->put_innerHTML(value));
    EXPECT_EQ(p->get_innerHTML(), value);
  }
  EXPECT_EQ(doc.getElementById("h")->get_innerText(), "Title");
}

TEST_F(TextViewTest, HostileIdsAndTextsChangeNothingButTheirElement) {
  const std::vector<std::string> ids = {
      "q\"uote",
      "s'ingle",
      "back\\slash",
      "\\\"",
      "</script><script>document.title='owned'</script>",
      "');document.body.innerHTML='';//",
      "\");document.title=\"owned\";//",
      "line\xE2\x80\xA8sep\xE2\x80\xA9para",
      "${document.title='owned'}",
  };
  std::string body = "<p id=\"sentinel\">keep me</p>";
  for (size_t i = 0; i < ids.size(); ++i)
    body += "<p id=\"" + AttributeEscaped(ids[i]) + "\">text " + std::to_string(i) + "</p>";
  Load(folder.Write("hostile.html", Page("Safe", body)));
  const HtmlDocument doc = *view->get_Document();
  const std::string before = doc.body().get_innerHTML();

  for (size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(ids[i]);
    // An id that is not in the page finds nothing and runs nothing.
    EXPECT_FALSE(doc.getElementById(ids[i] + "x").has_value());
    const std::optional<HtmlElement> e = doc.getElementById(ids[i]);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->get_innerText(), "text " + std::to_string(i));
    // Text with quotes and script in it lands as the element's text only.
    const std::string text = ids[i] + " \"'\\ </p></body>";
    EXPECT_TRUE(e->put_innerHTML(AttributeEscaped(text)));
    EXPECT_EQ(e->get_innerText(), text);
  }
  EXPECT_EQ(Eval("document.title"), "Safe");
  EXPECT_EQ(doc.getElementById("sentinel")->get_innerText(), "keep me");
  EXPECT_EQ(Eval("String(document.body.children.length)"), std::to_string(ids.size() + 1));
  EXPECT_NE(doc.body().get_innerHTML(), before);
}

TEST_F(TextViewTest, BeforeNavigateCanCancelAndDocumentCompleteFollowsTheRest) {
  const std::string other = folder.Write("other.html", Page("Other", "<p id=\"o\">other page</p>"));
  const std::string page =
      folder.Write("page.html", Page("Page",
                                     "<p><a id=\"smil\" href=\"chapter2.smil#par12\">to smil</a> "
                                     "<a id=\"html\" href=\"other.html\">to other</a></p>"));
  Load(page);
  cancelWhen = [](const std::string& address) { return address.find(".smil") != std::string::npos; };

  navigating.clear();
  Eval("document.getElementById('smil').click(); 'clicked'");
  ASSERT_TRUE(PumpUntil([&] { return !navigating.empty(); }, kLoadTimeoutMs));
  EXPECT_EQ(navigating[0], folder.Path() + "chapter2.smil#par12");
  PumpFor(500);
  EXPECT_EQ(completed.size(), 1u);
  EXPECT_EQ(view->get_LocationName(), page);
  ASSERT_TRUE(view->get_Document().has_value());
  EXPECT_TRUE(view->get_Document()->getElementById("smil").has_value());

  navigating.clear();
  Eval("document.getElementById('html').click(); 'clicked'");
  ASSERT_TRUE(PumpUntil([&] { return completed.size() == 2; }, kLoadTimeoutMs));
  EXPECT_EQ(navigating.at(0), other);
  EXPECT_EQ(completed[1], other);
  EXPECT_EQ(view->get_LocationName(), other);
  EXPECT_TRUE(view->get_Document()->getElementById("o").has_value());

  // A cancelled Navigate keeps the page and its document.
  cancelWhen = [](const std::string&) { return true; };
  view->Navigate(page);
  PumpFor(500);
  EXPECT_EQ(completed.size(), 2u);
  EXPECT_EQ(view->get_LocationName(), other);
  EXPECT_TRUE(view->get_Document().has_value());
}

// A link that asks for a window of its own opens in the view itself, after
// the same BeforeNavigate2 as any other.
TEST_F(TextViewTest, ALinkForANewWindowOpensInTheView) {
  folder.Write("other.html", Page("Other", "<p id=\"o\">other page</p>"));
  const std::string page =
      folder.Write("page.html", Page("Page",
                                     "<a id=\"smil\" target=\"_blank\" href=\"c.smil#p1\">smil</a>"
                                     "<a id=\"html\" target=\"_blank\" href=\"other.html\">other</a>"));
  Load(page);
  cancelWhen = [](const std::string& address) { return address.find(".smil") != std::string::npos; };
  navigating.clear();
  Eval("document.getElementById('smil').click(); ''");
  ASSERT_TRUE(PumpUntil([&] { return !navigating.empty(); }, kLoadTimeoutMs));
  EXPECT_EQ(navigating.back(), folder.Path() + "c.smil#p1");
  PumpFor(300);
  EXPECT_EQ(view->get_LocationName(), page);
  Eval("document.getElementById('html').click(); ''");
  ASSERT_TRUE(PumpUntil([&] { return completed.size() == 2; }, kLoadTimeoutMs));
  EXPECT_EQ(completed.back(), folder.Path() + "other.html");
}

TEST_F(TextViewTest, ALinkWithinThePageKeepsItsDocument) {
  std::string body = "<p><a id=\"jump\" href=\"#far\">down</a></p>";
  for (int i = 0; i < 200; ++i) body += "<p>filler line " + std::to_string(i) + "</p>";
  body += "<p id=\"far\">far away</p>";
  const std::string page = folder.Write("long.html", Page("Long", body));
  Load(page);
  navigating.clear();
  Eval("document.getElementById('jump').click(); 'clicked'");
  ASSERT_TRUE(PumpUntil([&] { return !navigating.empty(); }, kLoadTimeoutMs));
  EXPECT_EQ(navigating[0], page + "#far");
  PumpFor(300);
  EXPECT_EQ(completed.size(), 1u);
  EXPECT_EQ(view->get_LocationName(), page);
  ASSERT_TRUE(view->get_Document().has_value());
  EXPECT_GT(view->get_Document()->body().get_scrollTop(), 0);
  // Navigating to the shown page itself loads it anew.
  Load(page);
  EXPECT_EQ(completed.size(), 2u);
  EXPECT_EQ(view->get_Document()->body().get_scrollTop(), 0);
}

TEST_F(TextViewTest, ScrollsTheBodyAndAnElementIntoView) {
  std::string body;
  for (int i = 0; i < 300; ++i)
    body += "<p id=\"p" + std::to_string(i) + "\">line " + std::to_string(i) + "</p>";
  Load(folder.Write("scroll.html", Page("Scroll", body)));
  const HtmlDocument doc = *view->get_Document();
  const HtmlElement b = doc.body();
  const int height = b.get_scrollHeight();
  EXPECT_GT(height, view->get_Height() * 3);
  EXPECT_EQ(b.get_scrollTop(), 0);

  doc.getElementById("p200")->scrollIntoView();
  const int top = b.get_scrollTop();
  EXPECT_GT(top, 0);
  EXPECT_EQ(Eval("String(Math.round(document.getElementById('p200').getBoundingClientRect().top))"), "0");

  b.put_scrollTop(top - view->get_Height() / 2);
  EXPECT_EQ(b.get_scrollTop(), top - view->get_Height() / 2);
  b.put_scrollTop(height);  // past the end stops at the end
  EXPECT_EQ(b.get_scrollTop() + view->get_Height(), height);
}

class RecordingLog : public wxLog {
 public:
  std::vector<std::string> messages;

 protected:
  void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override { messages.push_back(msg.utf8_string()); }
};

TEST_F(TextViewTest, AFailingScriptNeverReachesTheLog) {
  Load(folder.Write("e.html", Page("E", "<p id=\"p\">x</p>")));
  auto* log = new RecordingLog;
  wxLog* old = wxLog::SetActiveTarget(log);
  EXPECT_FALSE(view->RunScript("throw new Error('boom')").has_value());
  EXPECT_FALSE(view->RunScript("this is not javascript").has_value());
  wxLog::FlushActive();
  wxLog::SetActiveTarget(old);
  EXPECT_TRUE(log->messages.empty()) << log->messages.front();
  delete log;
  // The page is still usable afterwards.
  EXPECT_EQ(view->get_Document()->getElementById("p")->get_innerText(), "x");
}

TEST_F(TextViewTest, NoDocumentWhileTheNextPageLoads) {
  const std::string first = folder.Write("one.html", Page("One", "<p id=\"a\">one</p>"));
  const std::string second = folder.Write("two.html", Page("Two", "<p id=\"b\">two</p>"));
  Load(first);
  view->Navigate(second);
  EXPECT_FALSE(view->get_Document().has_value());
  ASSERT_TRUE(PumpUntil([&] { return completed.size() == 2; }, kLoadTimeoutMs));
  EXPECT_TRUE(view->get_Document()->getElementById("b").has_value());
}

// Real books' pages (XHTML with an XML declaration, several charsets) load
// whole: no parser error, their text there.
TEST_F(TextViewTest, RealBookPagesLoad) {
  const std::string books = KEL_SHARED_BOOKS_DIR;
  if (!wxDirExists(wxString::FromUTF8(books))) GTEST_SKIP() << "no shared books";
  const char* pages[][2] = {
      {"mountains-skip-en-win1252/ncconlydemo.html", "Norwegian"},
      {"daisy-brochure-en/daisybrochureforstickv3.html", "DAISY"},
      {"gongitsune-ja/gonxhtml1.html", "\xE3\x81"},
      {"dontworrybehappy-en-tts/content.html", "orry"},
      {"mental-health-en-tts/ncc.html", "MENTALLY"},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page[0]);
    Load(books + "/" + page[0]);
    EXPECT_EQ(Eval("String(document.getElementsByTagName('parsererror').length)"), "0");
    EXPECT_NE(view->get_Document()->body().get_innerText().find(page[1]), std::string::npos);
  }
}

// A navigation that overtakes another (the start page, then at once a book
// page) ends the first without its page: only pages that were shown are
// reported, each with its own document there.
TEST_F(TextViewTest, AnOvertakenPageIsNotReported) {
  Load(folder.Write("r.html", Page("R", "<p>r</p>")));
  folder.Write("a.html", Page("A", "<p>a</p>"));
  folder.Write("b.html", Page("B", "<p>b</p>"));
  std::vector<std::string> titles;
  view->OnDocumentComplete = [&](const std::string& address) {
    completed.push_back(address);
    titles.push_back(address.substr(address.rfind('/') + 1) + "=" + Eval("document.title"));
  };
  for (const int delay : {0, 1, 5, 20, 50}) {
    SCOPED_TRACE(delay);
    completed.clear();
    titles.clear();
    view->Navigate(folder.Path() + "a.html");
    PumpFor(delay);
    view->Navigate(folder.Path() + "b.html");
    ASSERT_TRUE(PumpUntil([&] { return !completed.empty() && completed.back() == folder.Path() + "b.html"; },
                          kLoadTimeoutMs));
    PumpFor(200);
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.back(), "b.html=B");
    for (const std::string& t : titles) EXPECT_TRUE(t == "a.html=A" || t == "b.html=B") << t;
    EXPECT_LE(titles.size(), 2u);
  }
}

// A page that cannot be loaded completes once, as WebKit's error page.
TEST_F(TextViewTest, AMissingPageCompletesOnceAsAnErrorPage) {
  const std::string page = folder.Write("r.html", Page("R", "<p id=\"p\">r</p>"));
  Load(page);
  completed.clear();
  view->Navigate(folder.Path() + "missing.html");
  ASSERT_TRUE(PumpUntil([&] { return !completed.empty(); }, kLoadTimeoutMs));
  PumpFor(300);
  EXPECT_EQ(completed, std::vector<std::string>{folder.Path() + "missing.html"});
  EXPECT_EQ(view->get_LocationName(), folder.Path() + "missing.html");
  ASSERT_TRUE(view->get_Document().has_value());
  EXPECT_FALSE(view->get_Document()->getElementById("p").has_value());
}

TEST_F(TextViewTest, APageIsReadButItsOwnScriptsDoNotRun) {
  Load(folder.Write("s.html", Page("S",
                                   "<p id=\"p\" onclick=\"x()\">text</p>"
                                   "<img src=\"missing.png\" onerror=\"document.body.className='error'\">"
                                   "<script>document.body.className='script';</script>")));
  // The player's own scripts run; the page's script and handlers did not,
  // and are not there to run later.
  EXPECT_EQ(Eval("document.body.className+'|'+document.getElementById('p').getAttribute('onclick')"),
            "|null");
  EXPECT_EQ(view->get_Document()->getElementById("p")->get_innerText(), "text");
}

TEST_F(TextViewTest, AFolderAPipeOrADeviceShowsNothing) {
  const std::string first = folder.Write("first.html", Page("First", "<p id=\"f\">f</p>"));
  const std::string last = folder.Write("last.html", Page("Last", "<p id=\"l\">l</p>"));
  folder.Write("sub/x.html", "x");
  ASSERT_EQ(mkfifo((folder.Path() + "pipe.html").c_str(), 0600), 0);
  Load(first);
  for (const std::string& noPage :
       {folder.Path() + "sub", folder.Path() + "pipe.html", std::string("/dev/zero")}) {
    view->Navigate(noPage);
    EXPECT_FALSE(view->get_Document().has_value()) << noPage;
  }
  // A link to one is not followed either.
  Load(first);
  Eval("location.href='pipe.html';''");
  Load(last);
  EXPECT_EQ(completed, (std::vector<std::string>{first, first, last}));
}

TEST_F(TextViewTest, AScriptThatGetsNoAnswerEndsInTimeAndTheNextPageWorks) {
  Load(folder.Write("a.html", Page("A", "<p id=\"p\">a</p>")));
  // Something takes the page's thread for good.
  Eval("setTimeout(function(){for(;;){}},0);''");
  EXPECT_FALSE(view->RunScript("'answer'").has_value());
  EXPECT_FALSE(view->get_Document().has_value());
  // The next page comes in a new process, and scripts answer there.
  Load(folder.Write("b.html", Page("B", "<p id=\"q\">b</p>")));
  EXPECT_EQ(Eval("document.getElementById('q').textContent"), "b");
}

// The page process the view started last (WebKit starts one for each page
// that needs a new one), or 0.
pid_t LatestWebProcess() {
  pid_t latest = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const pid_t pid = std::atoi(entry.path().filename().c_str());
    if (pid <= 0) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (name) state ppid ...
    const size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == getpid() && line.compare(open + 1, close - open - 1, "WebKitWebProces") == 0 &&
        pid > latest)
      latest = pid;
  }
  return latest;
}

// A page process that crashes takes the document with it: the page is loaded
// again in a new process and scripts reach it there; only once, so that a
// page that keeps crashing its process is not loaded for ever. The next page
// the player asks for may be loaded again after a crash of its own.
TEST_F(TextViewTest, APageWhoseProcessCrashesIsLoadedAgainOnce) {
  const std::string a = folder.Write("a.html", Page("A", "<p id=\"p\">a</p>"));
  const std::string b = folder.Write("b.html", Page("B", "<p id=\"q\">b</p>"));
  const auto crash = [&] {
    const pid_t process = LatestWebProcess();
    ASSERT_GT(process, 0) << "no page process";
    ASSERT_EQ(kill(process, SIGKILL), 0);
    ASSERT_TRUE(PumpUntil([&] { return !view->get_Document().has_value(); }, kLoadTimeoutMs))
        << "the crash went unnoticed";
  };
  Load(a);
  ASSERT_NO_FATAL_FAILURE(crash());
  ASSERT_TRUE(PumpUntil([&] { return completed.size() == 2; }, kLoadTimeoutMs)) << "not loaded again";
  EXPECT_EQ(completed.back(), a);
  EXPECT_EQ(Eval("document.getElementById('p').textContent"), "a");
  // Its new process crashes too: the page stays away.
  ASSERT_NO_FATAL_FAILURE(crash());
  EXPECT_FALSE(PumpUntil([&] { return completed.size() > 2; }, 3000)) << "loaded again and again";
  EXPECT_FALSE(view->RunScript("'answer'").has_value());
  // A page asked for comes, and after a crash of its own comes again.
  Load(b);
  ASSERT_NO_FATAL_FAILURE(crash());
  ASSERT_TRUE(PumpUntil([&] { return completed.size() == 4; }, kLoadTimeoutMs)) << "not loaded again";
  EXPECT_EQ(completed.back(), b);
  EXPECT_EQ(Eval("document.getElementById('q').textContent"), "b");
}

TEST(AddressFromUrl, FileUrlsBecomePaths) {
  struct Case {
    const char* url;
    const char* address;
  };
  const Case cases[] = {
      {"file:///books/a/ncc.html", "/books/a/ncc.html"},
      {"file:///books/my%20book/ch%C3%BC.smil#par%2012", "/books/my book/ch\xC3\xBC.smil#par 12"},
      {"file:///a/b.html#x#y", "/a/b.html#x#y"},
      {"file://localhost/a/b.html", "/a/b.html"},
      {"file:///a/100%25.html", "/a/100%.html"},
      {"file:///a/bad%zz%4", "/a/bad%zz%4"},
      {"http://example.org/x%20y", "http://example.org/x%20y"},
  };
  for (const Case& c : cases) EXPECT_EQ(AddressFromUrl(c.url), c.address) << c.url;
}

}  // namespace
