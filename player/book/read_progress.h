#pragma once
// ReadProgress: what a book reading tells while it runs. The open-book dialog
// shows it as a progress bar and a status line; headless readings (tests,
// tools) ignore it or record it. Called on the reading's own thread, from
// inside the reading.
class ReadProgress {
 public:
  virtual ~ReadProgress() = default;
  // The NCC gave its number of entries: the bar now runs from 0 to tocItems
  // and stands at 0; entriesRead lines with a link were read so far.
  virtual void TocItemsRead(int entriesRead, int tocItems) {
    (void)entriesRead;
    (void)tocItems;
  }
  // One more NCC line with a link: the bar stands at entriesRead.
  virtual void EntryRead(int entriesRead, int tocItems) {
    (void)entriesRead;
    (void)tocItems;
  }
  // ncc.html did not open; the reading ends without a book.
  virtual void NccNotOpened() {}
};
