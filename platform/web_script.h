#pragma once
// Running a script in a web view and waiting for its answer.
#include <wx/string.h>

class wxWebView;

// Runs `script` in the page of `view` and waits for its answer, turning the
// main loop meanwhile as the toolkit's own synchronous call would, but
// without its yield: that yield puts the toolkit's handler for display
// events in place of whatever was installed (a close request watch, see
// gtk_widgets.h), and spins. True when the script ran; *output is its
// answer, or the message of its failure. False too when `view` goes while
// the script runs, when no answer came within timeoutMs milliseconds
// (*timedOut is then set), or as soon as *abandon is set (by whatever runs
// meanwhile); a late answer is dropped.
bool RunScriptAndWait(wxWebView* view, const wxString& script, wxString* output, int timeoutMs,
                      const bool* abandon = nullptr, bool* timedOut = nullptr);
