// Opening and closing books: the close step every opening runs first, the
// open step that reads a book and resumes it, the flows of the DAISY menu,
// and the menus a book enables.
#include "player/app/main_window.h"
#include "player/book/last_book_file.h"

void CFennick2Dlg::CreateBookTableColumns() {
  ::CreateBookTableColumns(HeadingList, ParList, PageList, DivList, BookmarkList, SearchHitList);
}

void CFennick2Dlg::WriteLastBookFile() { StoreLastBook(BookFolder); }
