#include "platform/help_viewer.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include <fstream>
#include <sstream>

#include "platform/web_script.h"
#include "platform/web_scroll.h"

namespace {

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
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
      if (event.GetKeyCode() == WXK_ESCAPE) {
        Close();
        return;
      }
      // The page scrolls by keyboard; the toolkit would take the arrows for itself.
      const std::string scroll = event.AltDown() ? std::string()
                                                 : ScrollScriptForKey(event.GetKeyCode(), event.ShiftDown(),
                                                                      event.ControlDown(), true);
      if (scroll.empty()) {
        event.Skip();
        return;
      }
      wxLogNull quiet;
      RunScriptAndWait(m_view, wxString::FromUTF8(scroll), nullptr);
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
      s_frame = nullptr;
      Destroy();
    });
  }

  void ShowFile(const std::string& path, const std::string& html) {
    m_path = path;
    const std::size_t title_begin = html.find("<title>");
    const std::size_t title_end = html.find("</title>");
    if (title_begin != std::string::npos && title_end != std::string::npos && title_end > title_begin) {
      SetTitle(wxString::FromUTF8(html.substr(title_begin + 7, title_end - title_begin - 7)));
    }
    const std::size_t slash = path.rfind('/');
    m_view->SetPage(wxString::FromUTF8(html), "file://" + wxString::FromUTF8(path.substr(0, slash + 1)));
    wxFrame::Show();
    Raise();
    m_view->SetFocus();
  }

  const std::string& Path() const { return m_path; }

  static HelpFrame* s_frame;

 private:
  wxWebView* m_view = nullptr;
  std::string m_path;
};

HelpFrame* HelpFrame::s_frame = nullptr;

}  // namespace

namespace help_viewer {

bool ShowHelpFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!HelpFrame::s_frame) HelpFrame::s_frame = new HelpFrame();
  HelpFrame::s_frame->ShowFile(path, bytes.str());
  return true;
}

std::string ShownFile() { return HelpFrame::s_frame ? HelpFrame::s_frame->Path() : ""; }

void CloseHelp() {
  if (HelpFrame::s_frame) HelpFrame::s_frame->Close(true);
}

}  // namespace help_viewer
