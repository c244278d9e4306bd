/*
 * Reads and rewrites the bookmark file as a flat list of scrambled lines taken in blocks of ten,
 * matching a block to a book by its first six lines. Loading keeps only the matching blocks.
 * Saving writes the book's new blocks first, copies the other books' blocks after them, and
 * replaces the whole file in one write.
 */
#include "player/book/bookmark_file.h"

#include "player/book/book_key.h"
#include "player/book/folders.h"
#include "player/book/scrambled_file.h"

namespace {

// Six key lines plus the four BookmarkRecord texts.
constexpr size_t kRecordLines = 10;

}  // namespace

std::string BookmarkFilePath() { return DataFolder + "MResume.rv"; }

std::vector<BookmarkRecord> LoadBookmarkRecords(const BookInfo& book) {
  const std::vector<std::string> lines = ReadScrambledLines(BookmarkFilePath());
  const BookKey key = KeyOf(book);
  std::vector<BookmarkRecord> bookmarks;
  for (size_t first = 0; first < lines.size(); first += kRecordLines) {
    if (!RecordMatches(lines, first, key)) continue;
    bookmarks.push_back({LineAt(lines, first + 6), LineAt(lines, first + 7), LineAt(lines, first + 8),
                         LineAt(lines, first + 9)});
  }
  return bookmarks;
}

bool SaveBookmarkRecords(const BookInfo& book, const std::vector<BookmarkRecord>& bookmarks, int* error) {
  std::vector<std::string> old;
  // An existing file that cannot be read stops the save, so the other books' records are not
  // written over.
  if (ReadScrambledFile(BookmarkFilePath(), old, error) == DataFileRead::kFailed) return false;

  const BookKey key = KeyOf(book);
  std::vector<std::string> lines;
  lines.reserve(bookmarks.size() * kRecordLines + old.size() + kRecordLines);
  for (const BookmarkRecord& bookmark : bookmarks) {
    // The key lines from KeyOf are already one-line, so only the four texts go through OneLine.
    lines.insert(lines.end(), key.begin(), key.end());
    for (const std::string* text :
         {&bookmark.headingText, &bookmark.time, &bookmark.headingId, &bookmark.eventId})
      lines.push_back(OneLine(*text));
  }
  // The other books' records, as they were; the book's old ones are replaced by the above.
  for (size_t first = 0; first < old.size(); first += kRecordLines) {
    if (RecordMatches(old, first, key)) continue;
    // LineAt pads a record cut short at the file's end, so every copied record is ten full lines
    // and the blocks stay aligned.
    for (size_t i = 0; i < kRecordLines; ++i) lines.push_back(LineAt(old, first + i));
  }
  return WriteScrambledLines(BookmarkFilePath(), lines, error);
}
