#include "platform/web_script.h"

#include <glib.h>
#include <wx/weakref.h>
#include <wx/webview.h>

#include <memory>

namespace {

// One script on its way; the address is the token its answer carries.
struct Answer {
  bool done = false;
  bool ok = false;
  wxString text;
};

gboolean OnTimeUp(gpointer data) {
  *static_cast<bool*>(data) = true;
  return G_SOURCE_REMOVE;
}

}  // namespace

bool RunScriptAndWait(wxWebView* view, const wxString& script, wxString* output, int timeoutMs,
                      const bool* abandon, bool* timedOut) {
  if (timedOut) *timedOut = false;
  if (!view) return false;
  // The answer lives on until it comes, however long the wait was: the
  // handler stays bound and drops an answer that came too late.
  auto answer = std::make_shared<Answer>();
  auto take = [answer](wxWebViewEvent& event) {
    if (event.GetClientData() != answer.get()) {
      event.Skip();
      return;
    }
    answer->ok = !event.IsError();
    answer->text = event.GetString();
    answer->done = true;
  };
  const wxWeakRef<wxWebView> alive(view);
  view->Bind(wxEVT_WEBVIEW_SCRIPT_RESULT, take);
  view->RunScriptAsync(script, answer.get());
  // The answer comes through the main loop; every other source of it (the
  // display, timers, the page's signals, idle work) is served meanwhile.
  bool timeUp = false;
  const guint timer = g_timeout_add(static_cast<guint>(timeoutMs), &OnTimeUp, &timeUp);
  while (!answer->done && alive && !timeUp && !(abandon && *abandon)) g_main_context_iteration(nullptr, TRUE);
  if (!timeUp) g_source_remove(timer);
  if (!alive) return false;
  if (!answer->done) {
    if (timedOut) *timedOut = timeUp;
    return false;
  }
  view->Unbind(wxEVT_WEBVIEW_SCRIPT_RESULT, take);
  if (output) *output = answer->text;
  return answer->ok;
}
