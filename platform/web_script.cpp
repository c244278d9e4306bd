#include "platform/web_script.h"

#include <glib.h>
#include <wx/weakref.h>
#include <wx/webview.h>

namespace {

// One script on its way; the address is the token its answer carries.
struct Answer {
  bool done = false;
  bool ok = false;
  wxString text;
};

}  // namespace

bool RunScriptAndWait(wxWebView* view, const wxString& script, wxString* output) {
  if (!view) return false;
  Answer answer;
  auto take = [&answer](wxWebViewEvent& event) {
    if (event.GetClientData() != &answer) {
      event.Skip();
      return;
    }
    answer.ok = !event.IsError();
    answer.text = event.GetString();
    answer.done = true;
  };
  const wxWeakRef<wxWebView> alive(view);
  view->Bind(wxEVT_WEBVIEW_SCRIPT_RESULT, take);
  view->RunScriptAsync(script, &answer);
  // The answer comes through the main loop; every other source of it (the
  // display, timers, the page's signals, idle work) is served meanwhile.
  while (!answer.done && alive) g_main_context_iteration(nullptr, TRUE);
  if (!alive) return false;
  view->Unbind(wxEVT_WEBVIEW_SCRIPT_RESULT, take);
  if (output) *output = answer.text;
  return answer.ok;
}
