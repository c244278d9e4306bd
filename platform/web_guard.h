#pragma once
// What a book's page may do in the text view: it is read, never run, and it
// reaches nothing beyond the local files. A talking book's page needs no
// script of its own and no network; a page that loops for ever or reports to
// a server that it was opened must not be able to.
#include <functional>

class wxWebView;

// Turns off the scripts a page carries (its script elements and event
// attributes; the player's own scripts still run) and blocks every load
// that is not a local file, a data URL or the blank page. The block is
// compiled by WebKit in the background: ready() runs once it is in place
// (or could not be put in place, said on stderr), on the GUI thread;
// nothing is to be loaded before.
void KeepPagesToThemselves(wxWebView* view, std::function<void()> ready);

// Ends the page's web process (a script of ours waited in vain): the next
// page is loaded in a new one.
void EndWebProcess(wxWebView* view);
