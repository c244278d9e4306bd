#include "platform/text_view.h"

#include <dlfcn.h>
#include <glib-object.h>
#include <glib.h>
#include <sys/stat.h>
#include <wx/log.h>
#include <wx/weakref.h>
#include <wx/webview.h>

#include <cstdio>
#include <filesystem>
#include <utility>

#include "platform/js_escape.h"
#include "platform/trace.h"
#include "platform/web_guard.h"
#include "platform/web_script.h"
#include "platform/web_scroll.h"
#include "player/book/book_file_lookup.h"
#include "player/book/page_charset.h"

namespace {

std::string ToUtf8(const wxString& s) { return s.utf8_string(); }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = HexValue(s[i + 1]);
      const int lo = HexValue(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// A local path as a file URL: every byte but the unreserved ones and "/"
// escaped, so that "#", "?", "%" and spaces in folder names stay part of it.
std::string FileUrl(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : path) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (keep) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

// The page of a URL: its address without the fragment (cut before the
// %-escapes are decoded, as a decoded "#" belongs to the path).
std::string PageOf(const std::string& url) { return AddressFromUrl(url.substr(0, url.find('#'))); }

bool IsBlank(const std::string& url) { return url.empty() || url.rfind("about:blank", 0) == 0; }

bool IsFileUrl(const std::string& url) { return url.rfind("file://", 0) == 0; }

// A folder, a pipe or a device is no page (and a pipe would never end
// loading); a missing file goes to WebKit, which tells that it is missing.
bool IsNoPage(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

// How long the player waits for the answer of one of its scripts: far more
// than any answer takes on a loaded machine, and short enough that a page
// that never lets a script run cannot hold the player.
constexpr int kScriptTimeoutMs = 8000;

// The keyboard focus of the text view is the scrolled window that the
// toolkit puts around WebKit's widget: keys typed there go through the main
// window's key handling (shortcuts, the Tab ring, scrolling by script), and a
// screen reader finds a named document there that announces its focus.
// WebKit's own widget never takes the focus (not by a click either): its
// accessible object carries no states, so a screen reader would say nothing
// or call it greyed, Tab would walk the page's links, and the screen reader
// would follow the page's caret away from the control the reader chose.
// GTK and ATK are in the process with the toolkit; their few functions are
// looked up there.
void PresentAsDocument(wxWebView* view) {
  using SetCanFocus = void (*)(void* widget, int canFocus);
  using GetAccessible = void* (*)(void* widget);
  using SetRole = void (*)(void* accessible, int role);
  static const auto setCanFocus =
      reinterpret_cast<SetCanFocus>(dlsym(RTLD_DEFAULT, "gtk_widget_set_can_focus"));
  static const auto getAccessible =
      reinterpret_cast<GetAccessible>(dlsym(RTLD_DEFAULT, "gtk_widget_get_accessible"));
  static const auto setRole = reinterpret_cast<SetRole>(dlsym(RTLD_DEFAULT, "atk_object_set_role"));
  constexpr int kAtkRoleDocumentFrame = 80;
  if (void* web = view->GetNativeBackend(); web && setCanFocus) setCanFocus(web, 0);
  if (void* outer = view->GetHandle(); outer && getAccessible && setRole)
    if (void* accessible = getAccessible(outer)) setRole(accessible, kAtkRoleDocumentFrame);
}

// WebKit reads a page that names no charset in a default one of its own.
// Books that name none are made in windows-1252 or in UTF-8: the page is
// read as the book engine reads their text (UTF-8 when it is valid UTF-8,
// else windows-1252), set for each page before WebKit reads it. A page that
// names its charset is read in that one, also where WebKit would not look
// for it: the searches find it the same way (page_charset.h).
void SetDefaultCharsetFor(wxWebView* view, const std::string& path) {
  // WebKit is in the process with the toolkit; its two functions are looked up there.
  using GetSettings = void* (*)(void* webView);
  using SetDefaultCharset = void (*)(void* settings, const char* charset);
  static const auto getSettings =
      reinterpret_cast<GetSettings>(dlsym(RTLD_DEFAULT, "webkit_web_view_get_settings"));
  static const auto setDefaultCharset =
      reinterpret_cast<SetDefaultCharset>(dlsym(RTLD_DEFAULT, "webkit_settings_set_default_charset"));
  void* web = view ? view->GetNativeBackend() : nullptr;
  if (!web || !getSettings || !setDefaultCharset) return;
  // The head only: a page of any size, or a pipe or device in a page's
  // place, is not read whole here.
  std::string head;
  if (!ReadFileHead(path, kCharsetHeadBytes, head)) return;
  if (void* settings = getSettings(web)) setDefaultCharset(settings, PageCharset(head).c_str());
}

}  // namespace

std::string AddressFromUrl(const std::string& url) {
  if (url.rfind("file://", 0) != 0) return url;
  std::string rest = url.substr(7);
  // "file://host/path": only the local host's form is expected here.
  if (!rest.empty() && rest[0] != '/') {
    const size_t slash = rest.find('/');
    rest = slash == std::string::npos ? std::string() : rest.substr(slash);
  }
  const size_t hash = rest.find('#');
  if (hash == std::string::npos) return PercentDecode(rest);
  return PercentDecode(rest.substr(0, hash)) + "#" + PercentDecode(rest.substr(hash + 1));
}

struct CExplorer1_textview::Impl {
  wxWeakRef<wxWebView> view;
  bool completed = false;  // the shown page has loaded and its document is there
  // The page on its way (its address without fragment, as NAVIGATING gave
  // it), and whether WebKit has committed it, replacing the page before. A
  // load that ends without that (overtaken by the next one, or failed before
  // WebKit's error page comes) ends no page of ours.
  std::string expected;
  bool committed = false;
  std::string location;  // the completed page's address, without fragment
  bool cutOff = false;   // the window is closing: no more events, no scripts
  // Pages are loaded once the block of network loads is in place; the one
  // asked for before waits here.
  bool guarded = false;
  std::optional<std::string> waiting;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  gulong wheelHandler = 0;
  gulong terminatedHandler = 0;
  // The page last loaded again after its process crashed: loaded again only
  // once, until the player asks for a page.
  std::string reloadedAfterCrash;
};

namespace {
int g_scriptDepth = 0;  // scripts waiting for their result, nested
}  // namespace

CExplorer1_textview::CExplorer1_textview(wxWindow* parent, int id) : m_impl(std::make_unique<Impl>()) {
  // WebKit keeps its own storage (HSTS, local storage, caches) in a folder
  // named after the program, which would be the player's data folder. The
  // first view fixes those folders, so it is made under a name of its own.
  const std::string program = g_get_prgname() ? g_get_prgname() : "";
  g_set_prgname("kel-orvane-webkit");
  wxWebView* view =
      wxWebView::New(parent, id, "about:blank", wxDefaultPosition, wxDefaultSize, wxWebViewBackendWebKit);
  g_set_prgname(program.c_str());
  m_impl->view = view;
  PresentAsDocument(view);
  KeepPagesToThemselves(view, [this, alive = std::weak_ptr<bool>(m_impl->alive)] {
    if (alive.expired()) return;
    m_impl->guarded = true;
    if (m_impl->waiting) Navigate(*std::exchange(m_impl->waiting, std::nullopt));
  });

  view->Bind(wxEVT_WEBVIEW_NAVIGATING, [this](wxWebViewEvent& event) {
    if (m_impl->cutOff) {
      event.Veto();
      return;
    }
    const std::string url = ToUtf8(event.GetURL());
    if (IsBlank(url)) return;
    // Local pages only: a book's page does not reach the network.
    if (!IsFileUrl(url)) {
      std::fprintf(stderr, "text view: %s is not opened: not a local file\n", url.c_str());
      event.Veto();
      return;
    }
    const std::string address = AddressFromUrl(url);
    bool cancel = false;
    if (OnBeforeNavigate2) OnBeforeNavigate2(address, cancel);
    if (!cancel) {
      const std::string page = PageOf(url);
      const std::string onDisk = PathAsOnDisk(page);
      if (IsNoPage(onDisk)) {
        std::fprintf(stderr, "text view: %s is not opened: not a file\n", page.c_str());
        event.Veto();
        return;
      }
      // A link to a file that exists only in another letter case opens that file.
      if (onDisk != page) {
        event.Veto();
        const size_t hash = url.find('#');
        m_impl->view->LoadURL(
            wxString::FromUTF8(FileUrl(onDisk) + (hash == std::string::npos ? "" : url.substr(hash))));
        return;
      }
    }
    if (cancel) {
      event.Veto();
      // The page shown stays, with its document.
      m_impl->completed = !m_impl->location.empty();
      return;
    }
    // A jump within the shown page (to a fragment of it) keeps its document;
    // any other address, the shown page's own included, loads anew.
    const bool withinPage = url.find('#') != std::string::npos && PageOf(url) == m_impl->location;
    if (!withinPage) {
      m_impl->completed = m_impl->committed = false;
      m_impl->expected = PageOf(url);
      SetDefaultCharsetFor(m_impl->view.get(), PageOf(url));
    }
  });
  view->Bind(wxEVT_WEBVIEW_NAVIGATED, [this](wxWebViewEvent& event) {
    if (m_impl->cutOff) return;
    const std::string url = ToUtf8(event.GetURL());
    if (!IsBlank(url) && PageOf(url) == m_impl->expected) m_impl->committed = true;
  });
  view->Bind(wxEVT_WEBVIEW_LOADED, [this](wxWebViewEvent& event) {
    if (m_impl->cutOff) return;
    const std::string url = ToUtf8(event.GetURL());
    if (IsBlank(url) || !m_impl->committed) return;
    const std::string address = AddressFromUrl(url);
    m_impl->completed = true;
    m_impl->location = PageOf(url);
    // The page belongs to an application: a screen reader hands the keys
    // typed in it to the player instead of taking letters for moving about
    // the page. Only the shown document carries it, never the book's file.
    // A click follows its link but moves no focus into the page: the page's
    // focus would pull the screen reader (and its braille line) into the
    // page, away from the control that has the keyboard focus.
    RunScript(
        "if(document.body)document.body.setAttribute('role','application');"
        "document.addEventListener('mousedown',function(e){e.preventDefault();},true);''");
    if (OnDocumentComplete) OnDocumentComplete(address);
  });
  view->Bind(wxEVT_WEBVIEW_ERROR, [this](wxWebViewEvent& event) {
    std::fprintf(stderr, "text view: %s could not be loaded: %s\n", ToUtf8(event.GetURL()).c_str(),
                 ToUtf8(event.GetString()).c_str());
  });
  // Ctrl with the wheel zooms, as in a browser; the wheel alone scrolls.
  // WebKit's widget takes the wheel before the toolkit sees it: the signal is
  // caught on the widget itself.
  if (void* web = view->GetNativeBackend())
    m_impl->wheelHandler =
        g_signal_connect_data(web, "scroll-event", G_CALLBACK(&CExplorer1_textview::OnScrollEvent), this,
                              nullptr, GConnectFlags(0));
  if (void* web = view->GetNativeBackend())
    m_impl->terminatedHandler = g_signal_connect_data(
        web, "web-process-terminated", G_CALLBACK(&CExplorer1_textview::OnWebProcessTerminated), this,
        nullptr, GConnectFlags(0));
  // There is one view: a link that wants a window of its own opens here.
  view->Bind(wxEVT_WEBVIEW_NEWWINDOW, [this](wxWebViewEvent& event) {
    if (!m_impl->cutOff) Navigate(ToUtf8(event.GetURL()));
  });
}

CExplorer1_textview::~CExplorer1_textview() {
  m_impl->alive.reset();
  if (wxWebView* view = m_impl->view.get()) {
    if (void* web = view->GetNativeBackend()) {
      for (gulong handler : {m_impl->wheelHandler, m_impl->terminatedHandler})
        if (handler) g_signal_handler_disconnect(web, handler);
    }
    view->Destroy();
  }
}

wxWindow* CExplorer1_textview::GetWindow() const { return m_impl->view.get(); }

void CExplorer1_textview::Navigate(const std::string& address) {
  wxWebView* view = m_impl->view.get();
  if (!view || m_impl->cutOff) return;
  m_impl->reloadedAfterCrash.clear();
  if (!m_impl->guarded) {
    m_impl->waiting = address;
    return;
  }
  // The shown document is on its way out: none is given until the new one is there.
  m_impl->completed = m_impl->committed = false;
  m_impl->expected.clear();
  const bool url = address.find("://") != std::string::npos || address.rfind("about:", 0) == 0;
  if (url) {
    // Local pages only (a link that asked for a window of its own comes here too).
    if (IsFileUrl(address) || IsBlank(address)) {
      view->LoadURL(wxString::FromUTF8(address));
    } else {
      std::fprintf(stderr, "text view: %s is not opened: not a local file\n", address.c_str());
    }
    return;
  }
  // A page that cannot be read (none named, a folder, a pipe) shows nothing.
  const std::string onDisk = PathAsOnDisk(address);
  view->LoadURL(wxString::FromUTF8(address.empty() || IsNoPage(onDisk) ? "about:blank" : FileUrl(onDisk)));
}

std::optional<HtmlDocument> CExplorer1_textview::get_Document() const {
  if (!m_impl->view || !m_impl->completed) return std::nullopt;
  return HtmlDocument(this);
}

int CExplorer1_textview::get_Height() const {
  wxWebView* view = m_impl->view.get();
  return view ? view->GetClientSize().GetHeight() : 0;
}

std::string CExplorer1_textview::get_LocationName() const { return m_impl->location; }

// GDK's event accessors, looked up in the process as the other GTK functions.
void CExplorer1_textview::OnWebProcessTerminated(void*, int reason, void* self) {
  Impl& impl = *static_cast<CExplorer1_textview*>(self)->m_impl;
  if (impl.cutOff) return;
  // Its document went with the process: no script reaches it any more.
  impl.completed = impl.committed = false;
  // Ended by the player itself (a page that did not answer): the next page
  // comes in a new process.
  constexpr int kTerminatedByApi = 2;
  if (reason == kTerminatedByApi) return;
  const std::string page = impl.location;
  std::fprintf(stderr, "text view: the page's process ended (%d)%s\n", reason,
               page.empty() || page == impl.reloadedAfterCrash ? "" : "; the page is loaded again");
  // Once: a page that takes its new process down too stays away, rather
  // than be loaded again and again.
  if (page.empty() || page == impl.reloadedAfterCrash) return;
  static_cast<CExplorer1_textview*>(self)->Navigate(page);
  impl.reloadedAfterCrash = page;
}

int CExplorer1_textview::OnScrollEvent(void*, void* event, void* self) {
  using GetState = int (*)(const void* event, unsigned* state);
  using GetDirection = int (*)(const void* event, int* direction);
  using GetDeltas = int (*)(const void* event, double* dx, double* dy);
  static const auto getState = reinterpret_cast<GetState>(dlsym(RTLD_DEFAULT, "gdk_event_get_state"));
  static const auto getDirection =
      reinterpret_cast<GetDirection>(dlsym(RTLD_DEFAULT, "gdk_event_get_scroll_direction"));
  static const auto getDeltas =
      reinterpret_cast<GetDeltas>(dlsym(RTLD_DEFAULT, "gdk_event_get_scroll_deltas"));
  constexpr unsigned kControlMask = 1u << 2;
  constexpr int kScrollUp = 0, kScrollDown = 1;
  auto* view = static_cast<CExplorer1_textview*>(self);
  unsigned state = 0;
  if (view->m_impl->cutOff || !view->OnCtrlWheel || !getState || !getState(event, &state) ||
      !(state & kControlMask))
    return 0;
  int direction = 0;
  double dx = 0, dy = 0;
  if (getDirection && getDirection(event, &direction) &&
      (direction == kScrollUp || direction == kScrollDown)) {
    view->OnCtrlWheel(direction == kScrollUp ? 1 : -1);
  } else if (getDeltas && getDeltas(event, &dx, &dy) && dy != 0) {
    view->OnCtrlWheel(dy < 0 ? 1 : -1);
  }
  // With Ctrl the wheel never scrolls the page.
  return 1;
}

void CExplorer1_textview::SetZoom(double factor) {
  if (wxWebView* view = m_impl->view.get()) {
    view->SetZoomType(wxWEBVIEW_ZOOM_TYPE_LAYOUT);
    view->SetZoomFactor(static_cast<float>(factor));
  }
}

double CExplorer1_textview::GetZoom() const {
  wxWebView* view = m_impl->view.get();
  return view ? view->GetZoomFactor() : 1.0;
}

bool CExplorer1_textview::ScriptRunning() { return g_scriptDepth > 0; }

void CExplorer1_textview::CutOff() {
  if (m_impl->cutOff) return;
  m_impl->cutOff = true;
  m_impl->completed = false;
  OnBeforeNavigate2 = nullptr;
  OnDocumentComplete = nullptr;
  OnCtrlWheel = nullptr;
  // A page on its way would end in WebKit's load signals: stop it now.
  if (wxWebView* view = m_impl->view.get()) view->Stop();
}

std::optional<std::string> CExplorer1_textview::RunScript(const std::string& script) const {
  wxWebView* view = m_impl->view.get();
  if (!view || !m_impl->completed || m_impl->cutOff) return std::nullopt;
  wxString output;
  bool ok;
  bool timedOut = false;
  {
    // wx reports a failed script in a log box by default; we say it here.
    wxLogNull quiet;
    // The wait for the result turns the event loop (see ScriptRunning).
    ++g_scriptDepth;
    if (TraceOn()) Trace("text view: script waits (" + std::to_string(g_scriptDepth) + ")");
    ok = RunScriptAndWait(view, wxString::FromUTF8(script), &output, kScriptTimeoutMs, &m_impl->cutOff,
                          &timedOut);
    if (TraceOn()) Trace("text view: script answered (" + std::to_string(g_scriptDepth) + ")");
    --g_scriptDepth;
  }
  if (m_impl->cutOff) return std::nullopt;
  if (timedOut && m_impl->view) {
    // The page's process does not answer: it goes, no script is sent to it
    // any more, and the next page comes in a new one.
    std::fprintf(stderr, "text view: the page does not answer; it is closed\n");
    m_impl->completed = false;
    EndWebProcess(m_impl->view.get());
    return std::nullopt;
  }
  if (!ok) {
    std::fprintf(stderr, "text view: script failed: %s\n", ToUtf8(output).c_str());
    return std::nullopt;
  }
  return ToUtf8(output);
}

bool CExplorer1_textview::ScrollForKey(int keyCode, bool shift, bool ctrl) const {
  const std::string script = ScrollScriptForKey(keyCode, shift, ctrl, false);
  if (script.empty()) return false;
  // Without a page there is nothing to scroll, and the key is used up all the same.
  if (m_impl->completed) RunScript(script);
  return true;
}

// Element scripts answer "+" and the value, or "-" when the element is gone,
// so that a value of "null" or "" cannot be taken for a missing element.
HtmlElement::HtmlElement(const CExplorer1_textview* view, std::string lookup)
    : m_view(view), m_lookup(std::move(lookup)) {}

std::optional<std::string> HtmlElement::Run(const std::string& body) const {
  const std::string script = "(function(){var e=" + m_lookup + ";if(!e)return '-';var v=(function(){" + body +
                             "})();return '+'+v;})()";
  const std::optional<std::string> out = m_view->RunScript(script);
  if (!out || out->empty() || (*out)[0] != '+') return std::nullopt;
  return out->substr(1);
}

std::string HtmlElement::get_innerHTML() const { return Run("return e.innerHTML;").value_or(""); }

bool HtmlElement::put_innerHTML(const std::string& html) const {
  return Run("e.innerHTML=" + JsStringLiteral(html) + ";return '';").has_value();
}

std::string HtmlElement::get_innerText() const { return Run("return e.innerText;").value_or(""); }

std::string HtmlElement::get_outerHTML() const { return Run("return e.outerHTML;").value_or(""); }

void HtmlElement::scrollIntoView() const { Run("e.scrollIntoView(true);return '';"); }

// The body's scroll values are the page's: in a standards-mode page the
// document element, not the body, is what scrolls.
namespace {
const char kScroller[] = "var s=(e===document.body&&document.scrollingElement)?document.scrollingElement:e;";

int ToInt(const std::optional<std::string>& text) {
  if (!text) return 0;
  try {
    return static_cast<int>(std::stod(*text));
  } catch (...) {
    return 0;
  }
}
}  // namespace

int HtmlElement::get_scrollHeight() const {
  return ToInt(Run(std::string(kScroller) + "return String(s.scrollHeight);"));
}

int HtmlElement::get_scrollTop() const {
  return ToInt(Run(std::string(kScroller) + "return String(s.scrollTop);"));
}

void HtmlElement::put_scrollTop(int top) const {
  Run(std::string(kScroller) + "s.scrollTop=" + std::to_string(top) + ";return '';");
}

HtmlElement HtmlDocument::body() const { return HtmlElement(m_view, "document.body"); }

std::optional<HtmlElement> HtmlDocument::getElementById(const std::string& id) const {
  HtmlElement element(m_view, "document.getElementById(" + JsStringLiteral(id) + ")");
  if (!element.Run("return '';")) return std::nullopt;
  return element;
}
