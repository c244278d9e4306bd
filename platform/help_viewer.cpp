#include "platform/help_viewer.h"

#include <dlfcn.h>
#include <glib-object.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/webview.h>

#include <fstream>
#include <sstream>

#include "platform/atk_class_function.h"
#include "platform/js_escape.h"
#include "platform/web_scroll.h"

namespace {

// GTK, ATK and WebKit are in the process with the toolkit's web view; their
// few functions are looked up there.
struct Native {
  using Widget = void (*)(void*);
  using GetObject = void* (*)(void*);
  using SetFlag = void (*)(void*, int);
  using SetName = void (*)(void*, const char*);
  GetObject accessible = reinterpret_cast<GetObject>(dlsym(RTLD_DEFAULT, "gtk_widget_get_accessible"));
  SetName setName = reinterpret_cast<SetName>(dlsym(RTLD_DEFAULT, "atk_object_set_name"));
  SetFlag canFocus = reinterpret_cast<SetFlag>(dlsym(RTLD_DEFAULT, "gtk_widget_set_can_focus"));
  Widget grabFocus = reinterpret_cast<Widget>(dlsym(RTLD_DEFAULT, "gtk_widget_grab_focus"));
  GetObject settings = reinterpret_cast<GetObject>(dlsym(RTLD_DEFAULT, "webkit_web_view_get_settings"));
  SetFlag caretBrowsing =
      reinterpret_cast<SetFlag>(dlsym(RTLD_DEFAULT, "webkit_settings_set_enable_caret_browsing"));
};

const Native& TheNative() {
  static const Native native;
  return native;
}

// WebKit's own accessible of its widget (where the page's document hangs)
// reports no states at all, so a screen reader that finds the focus on it
// calls the help "grayed". Its class's state function is wrapped to give the
// help's one (marked) those of a shown, enabled, focusable widget. The state
// function follows ten functions of ATK's class.
using RefStateSet = void* (*)(void*);
constexpr std::size_t kRefStateSetSlot = 10;
void* g_ownStates = nullptr;
bool g_statesCalled = false;

GQuark ShownWidgetQuark() { return g_quark_from_static_string("kel-help-view"); }

void* StatesOfAShownWidget(void* accessible) {
  g_statesCalled = true;
  void* set = g_ownStates ? reinterpret_cast<RefStateSet>(g_ownStates)(accessible) : nullptr;
  using AddStates = void (*)(void*, const int*, int);
  static const auto addStates = reinterpret_cast<AddStates>(dlsym(RTLD_DEFAULT, "atk_state_set_add_states"));
  if (set && addStates && g_object_get_qdata(G_OBJECT(accessible), ShownWidgetQuark())) {
    constexpr int kStates[] = {7, 22, 10, 23, 28};  // enabled, sensitive, focusable, showing, visible
    addStates(set, kStates, 5);
  }
  return set;
}

void AskStates(void* accessible) {
  using RefStates = void* (*)(void*);
  static const auto refStates = reinterpret_cast<RefStates>(dlsym(RTLD_DEFAULT, "atk_object_ref_state_set"));
  if (!refStates) return;
  if (void* set = refStates(accessible)) g_object_unref(set);
}

void GiveStates(void* accessible) {
  if (!accessible) return;
  g_object_set_qdata(G_OBJECT(accessible), ShownWidgetQuark(), GINT_TO_POINTER(1));
  // The class goes with its last object and comes anew with the next
  // window's: each new one is wrapped again.
  atk_class::Wrap(accessible, kRefStateSetSlot, reinterpret_cast<void*>(&StatesOfAShownWidget), &g_ownStates,
                  &g_statesCalled, &AskStates);
}

// Tab and Shift+Tab step through the page's links, round from the last to
// the first, so that the keyboard stays in the help.
std::string NextLinkScript(bool back) {
  return std::string(
             "(function(){var l=Array.prototype.slice.call(document.links);if(!l.length)return '';"
             "var i=l.indexOf(document.activeElement),n=l.length;") +
         (back ? "i=i<=0?n-1:i-1;" : "i=(i+1)%n;") + "l[i].focus();return '';})()";
}

// Where a screen reader starts reading: until the reader has a place of
// his own in the page (the caret moved on, or the focus on a link), the page
// focuses its first heading (or first block) and puts the caret at its start.
// That focus event from inside the document is what makes a screen reader
// read the page as a document from the caret on. WebKit sends it only while
// the page has the focus, and not always for a page whose objects no reader
// has looked at yet: it is given again a few times while the reader stays
// at that place (a screen reader says nothing for a focus where it is).
const char kReadingPlaceScript[] =
    "(function(){var b=document.body;if(!b)return '';"
    "var h=b.querySelector('h1,h2,h3,p,li,dt,td')||b;"
    "var there=function(){var s=getSelection(),a=document.activeElement;if(a&&a.href)return false;"
    "return !(s.rangeCount&&b.contains(s.anchorNode))||(s.isCollapsed&&h.contains(s.anchorNode)&&"
    "s.anchorOffset===0);};"
    "if(!there())return '';if(h!==b)h.tabIndex=-1;"
    "var place=function(){if(!there()||!document.hasFocus())return;if(document.activeElement===h)h.blur();"
    "h.focus();getSelection().collapse(h,0);};"
    "var again=function(){[0,500,1500,3000].forEach(function(ms){setTimeout(place,ms);});};"
    "if(document.hasFocus()){again();return '';}"
    "if(!window.kelPlaceOnFocus){window.kelPlaceOnFocus=1;window.addEventListener('focus',function f(){"
    "window.removeEventListener('focus',f);window.kelPlaceOnFocus=0;again();});}"
    "return '';})()";

// The one help window; it forgets itself when it goes.
class HelpFrame : public wxFrame {
 public:
  // A child of the main window, so that it goes when the player ends.
  HelpFrame()
      : wxFrame(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxID_ANY, "KEL Orvane", wxDefaultPosition,
                wxSize(800, 700)) {
    m_view = wxWebView::New(this, wxID_ANY);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_view, 1, wxEXPAND);
    SetSizer(sizer);
    const Native& native = TheNative();
    // The page carries a caret that the arrows move, so that a screen reader
    // reads the line it comes to; the page follows the caret.
    if (void* web = m_view->GetNativeBackend(); web && native.settings && native.caretBrowsing)
      if (void* settings = native.settings(web)) native.caretBrowsing(settings, 1);
    // The page takes the focus once the window is active (see ShowFile).
    if (void* web = m_view->GetNativeBackend(); web && native.canFocus) native.canFocus(web, 0);
    if (void* web = m_view->GetNativeBackend(); web && native.accessible) GiveStates(native.accessible(web));
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
      event.Skip();
      if (event.GetActive() && m_focusWhenActive) FocusPage();
    });
    m_focusTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { FocusPage(); });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
      const int key = event.GetKeyCode();
      if (key == WXK_ESCAPE && !event.HasAnyModifiers()) {
        Close();
        return;
      }
      if (key == WXK_TAB && (!event.HasAnyModifiers() || event.GetModifiers() == wxMOD_SHIFT)) {
        FocusPage();
        wxLogNull quiet;
        RunPageScript(NextLinkScript(event.ShiftDown()));
        return;
      }
      // WebKit pages down with Space but not up with Shift+Space.
      if (key == WXK_SPACE && event.GetModifiers() == wxMOD_SHIFT) {
        RunPageScript(ScrollScriptForKey(WXK_SPACE, true, false, true));
        return;
      }
      // Every other key is the page's own: its caret, its scrolling.
      event.Skip();
    });
    // The focus given to the view goes into the page.
    m_view->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
      event.Skip();
      CallAfter([this] {
        if (!m_focusWhenActive) FocusPage();
      });
    });
    m_view->Bind(wxEVT_WEBVIEW_LOADED, [this](wxWebViewEvent& event) {
      event.Skip();
      m_loaded = true;
      // The document is named for a screen reader as the help, not by its
      // title; with the window active the page takes the focus and its
      // reading place (see FocusPage).
      wxLogNull quiet;
      RunPageScript((m_name.empty() ? std::string() : "document.title=" + JsStringLiteral(m_name) + ";") +
                    "''");
      if (!m_focusWhenActive && IsActive()) FocusPage();
    });
    // A script's answer comes back to its view: the window (with its view)
    // goes only once no script is on its way.
    m_view->Bind(wxEVT_WEBVIEW_SCRIPT_RESULT, [this](wxWebViewEvent& event) {
      if (event.GetClientData() != &m_pendingScripts) {
        event.Skip();
        return;
      }
      if (--m_pendingScripts == 0 && m_closing) Destroy();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
      if (m_closing) return;
      m_closing = true;
      m_focusTimer.Stop();
      m_focusWhenActive = false;
      s_frame = nullptr;
      Hide();
      if (m_pendingScripts == 0) Destroy();
    });
  }

  void ShowFile(const std::string& path, const std::string& html, const std::string& name) {
    m_path = path;
    m_loaded = false;
    m_name = name;
    const std::size_t title_begin = html.find("<title>");
    const std::size_t title_end = html.find("</title>");
    if (title_begin != std::string::npos && title_end != std::string::npos && title_end > title_begin) {
      SetTitle(wxString::FromUTF8(html.substr(title_begin + 7, title_end - title_begin - 7)));
    }
    // The view that takes the focus carries the name too, for a screen
    // reader that finds it before the page's own document.
    const Native& native = TheNative();
    if (void* web = m_view->GetNativeBackend(); web && !name.empty() && native.accessible && native.setName)
      if (void* accessible = native.accessible(web)) native.setName(accessible, name.c_str());
    const std::size_t slash = path.rfind('/');
    m_view->SetPage(wxString::FromUTF8(html), "file://" + wxString::FromUTF8(path.substr(0, slash + 1)));
    // A screen reader names a window that becomes active once it shows, and
    // then what takes the focus in it: the window is shown and raised first,
    // and its page takes the focus when the window is active (or after a
    // second, when no window becomes active).
    wxFrame::Show();
    Raise();
    if (IsActive()) {
      FocusPage();
    } else {
      m_focusWhenActive = true;
      m_focusTimer.StartOnce(1000);
    }
  }

  const std::string& Path() const { return m_path; }

  static HelpFrame* s_frame;

 private:
  void RunPageScript(const wxString& script) {
    if (m_closing) return;
    ++m_pendingScripts;
    m_view->RunScriptAsync(script, &m_pendingScripts);
  }

  // The keyboard focus into WebKit's own widget, where the page's document
  // is, and (once the page is in) the focus within the page to its reading
  // place. The script goes after the focus, so the page has it already.
  void FocusPage() {
    m_focusWhenActive = false;
    m_focusTimer.Stop();
    const Native& native = TheNative();
    void* web = m_view->GetNativeBackend();
    if (web && native.canFocus) native.canFocus(web, 1);
    if (web && native.grabFocus)
      native.grabFocus(web);
    else
      m_view->SetFocus();
    if (m_loaded) {
      wxLogNull quiet;
      RunPageScript(kReadingPlaceScript);
    }
  }

  wxWebView* m_view = nullptr;
  std::string m_path, m_name;
  bool m_focusWhenActive = false;
  bool m_loaded = false;
  bool m_closing = false;
  int m_pendingScripts = 0;
  wxTimer m_focusTimer;
};

HelpFrame* HelpFrame::s_frame = nullptr;

}  // namespace

namespace help_viewer {

bool ShowHelpFile(const std::string& path, const std::string& name) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!HelpFrame::s_frame) HelpFrame::s_frame = new HelpFrame();
  HelpFrame::s_frame->ShowFile(path, bytes.str(), name);
  return true;
}

std::string ShownFile() { return HelpFrame::s_frame ? HelpFrame::s_frame->Path() : ""; }

void CloseHelp() {
  if (HelpFrame::s_frame) HelpFrame::s_frame->Close(true);
}

}  // namespace help_viewer
