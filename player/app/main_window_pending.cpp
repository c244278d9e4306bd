// Empty bodies of the main window's operations whose files are not written
// yet, so that the window builds and runs meanwhile. Each block names the file
// that will define its operations: when you define one there, delete its body
// here (the linker reports any operation defined twice).
#include "player/app/main_window.h"

// main_window_bookmarks.cpp
void CFennick2Dlg::SetBookmark() {}
void CFennick2Dlg::DeleteBookmark() {}
void CFennick2Dlg::NextBookmark() {}
void CFennick2Dlg::PreviousBookmark() {}
void CFennick2Dlg::ShowBookmarkPanel() {}

// main_window_search.cpp
void CFennick2Dlg::SearchInHeadings() {}
void CFennick2Dlg::SearchInText() {}
void CFennick2Dlg::SearchInBook() {}
void CFennick2Dlg::NextSearchHit() {}
void CFennick2Dlg::PreviousSearchHit() {}
void CFennick2Dlg::ShowSearchTermsPanel() {}


// main_window_help.cpp
