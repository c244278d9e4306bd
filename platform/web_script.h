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
// the script runs.
bool RunScriptAndWait(wxWebView* view, const wxString& script, wxString* output);
