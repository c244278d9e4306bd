#pragma once
// The bookmark file DataFolder + "MResume.rv": the bookmarks of every book,
// one record of ten scrambled lines per bookmark (the book's six key lines,
// then the four texts below); the records of one book stand together, in the
// order in which its bookmarks were set. Plain data only: the main window
// moves these records into and out of its bookmark lists.
#include <string>
#include <vector>

#include "player/book/book_info.h"

// One bookmark of a book, its texts stored and read back as they stand.
struct BookmarkRecord {
  std::string headingText;  // "Titel": the text of the bookmark's heading
  std::string time;         // "Zeit": the audio position in seconds ("%f"), or empty
  std::string headingId;    // "TitelID": the heading index, decimal
  std::string eventId;      // "EventID": the ParList row, decimal

  bool operator==(const BookmarkRecord&) const = default;
};

// DataFolder + "MResume.rv".
std::string BookmarkFilePath();

// The book's bookmarks, in file order; none when the file is missing or
// unreadable. A record cut short by the end of the file still counts, with
// empty texts in its missing lines.
std::vector<BookmarkRecord> LoadBookmarkRecords(const BookInfo& book);

// Rewrites the file with the book's bookmarks first, in the order given (none
// removes the book's records), followed by every other book's records in
// their previous order. The file is replaced atomically; returns false when
// it could not be, or when the old file exists but cannot be read, and the
// stored bookmarks of every book are then as they were (*error, if given,
// says why: an errno).
bool SaveBookmarkRecords(const BookInfo& book, const std::vector<BookmarkRecord>& bookmarks,
                         int* error = nullptr);
