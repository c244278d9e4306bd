#pragma once
// The text view: a web view (WebKit) that shows the book's HTML pages and
// the start pages, with the few pieces of the page's document model that the
// player uses. Owns its web view, a child of the parent window given at
// construction. GUI thread only.
//
// Navigation is asynchronous: Navigate() returns at once, OnDocumentComplete
// reports the end. The document model works on the page shown at the moment
// of the call through short scripts that run synchronously; while a script
// runs, the GUI thread's event loop keeps turning (timers, the media player,
// other web view events can run inside the call), so callers must not rely
// on nothing else happening during it.
//
// WebKit reads a page that starts with an XML declaration (as DAISY text
// documents do) as XHTML: its elements' HTML comes back with the namespace
// on every top-level tag, and HTML written into it must be well-formed.
//
// Addresses handed out (events, location name) are file paths for local
// pages ("/books/a/chapter1.html", fragment kept as "#id"), the URL otherwise.
// The blank page (the web view's first, about:blank) is never reported.
#include <functional>
#include <memory>
#include <optional>
#include <string>

class wxWindow;
class CExplorer1_textview;

// An element of the shown page, found again by its lookup at every call: an
// element that has gone (another page, its id written away) reads as empty
// and ignores writes.
class HtmlElement {
 public:
  std::string get_innerHTML() const;
  // false when the element was not there.
  bool put_innerHTML(const std::string& html) const;
  std::string get_innerText() const;
  std::string get_outerHTML() const;
  // Scrolls the element's top to the top of the view.
  void scrollIntoView() const;
  // The text container side of the body (meaningful on the body element).
  int get_scrollHeight() const;
  int get_scrollTop() const;
  void put_scrollTop(int top) const;

 private:
  friend class HtmlDocument;
  HtmlElement(const CExplorer1_textview* view, std::string lookup);
  // Runs `body` with `e` bound to the element; the script returns a string.
  std::optional<std::string> Run(const std::string& body) const;
  const CExplorer1_textview* m_view;
  std::string m_lookup;  // script expression that yields the element or null
};

class HtmlDocument {
 public:
  HtmlElement body() const;
  // None when no element has that id.
  std::optional<HtmlElement> getElementById(const std::string& id) const;

 private:
  friend class CExplorer1_textview;
  explicit HtmlDocument(const CExplorer1_textview* view) : m_view(view) {}
  const CExplorer1_textview* m_view;
};

class CExplorer1_textview {
 public:
  CExplorer1_textview(wxWindow* parent, int id);
  ~CExplorer1_textview();
  CExplorer1_textview(const CExplorer1_textview&) = delete;
  CExplorer1_textview& operator=(const CExplorer1_textview&) = delete;

  // The web view window, for layout and focus.
  wxWindow* GetWindow() const;

  // Loads a page: a file path (made into a file URL) or a URL.
  void Navigate(const std::string& address);
  // The document of the page shown, none while a page is loading or before
  // the first page has completed.
  std::optional<HtmlDocument> get_Document() const;
  // Height of the view in pixels.
  int get_Height() const;
  // The path (or URL) of the page whose document is there, without fragment:
  // a jump within the page leaves it as it is. "" before the first page.
  std::string get_LocationName() const;

  // Before every navigation (links, scripts, Navigate). Setting cancel keeps
  // the current page. Runs on the GUI thread.
  std::function<void(const std::string& address, bool& cancel)> OnBeforeNavigate2;
  // A page has completely loaded (one that cannot be loaded completes as
  // WebKit's error page, under its own address). Runs on the GUI thread.
  std::function<void(const std::string& address)> OnDocumentComplete;

  // Runs a script on the shown page and gives its result as a string (the
  // script's value made a string); none when the script failed, no page is
  // there or the view has been cut off. Errors go to the log, never to a box.
  std::optional<std::string> RunScript(const std::string& script) const;

  // A key that scrolls a page (arrows, Page Up/Down, Home, End) scrolls the
  // shown page; false for any other key. Space is the window's.
  bool ScrollForKey(int keyCode, bool shift, bool ctrl) const;

  // The page's zoom as a factor (1 is the page's own size), text and images
  // alike; it stays over later pages.
  void SetZoom(double factor);
  double GetZoom() const;
  // The mouse wheel turned with Ctrl over the page: +1 a notch away from the
  // reader (larger, as browsers do), -1 towards. The page does not scroll.
  std::function<void(int direction)> OnCtrlWheel;

  // True while a script of any text view waits for its result: the event
  // loop is turning inside that call, and whoever called it returns into
  // its window afterwards, so no window may be destroyed meanwhile.
  static bool ScriptRunning();

  // The first step of closing the window that holds the view: no event
  // reaches the handlers above any more (they are emptied), the page stops
  // loading, and every later script answers none at once. The view itself
  // stays until its parent goes. A script still waiting returns normally.
  void CutOff();

 private:
  // WebKit's "scroll-event": Ctrl with the wheel goes to OnCtrlWheel.
  static int OnScrollEvent(void* widget, void* event, void* self);
  // WebKit's "web-process-terminated": a page whose process crashed is
  // loaded again in a new one.
  static void OnWebProcessTerminated(void* widget, int reason, void* self);
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// A file:// URL (or path) as an address: the path with its %-escapes
// decoded, the fragment kept; other URLs unchanged.
std::string AddressFromUrl(const std::string& url);
