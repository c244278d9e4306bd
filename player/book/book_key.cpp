/*
 * Builds the six-line key that identifies a book in the reading-state files and compares a stored
 * record with it.
 */
#include "player/book/book_key.h"

// A line end becomes a space and NUL bytes are dropped, so each value fills exactly one line; CR
// is kept.
std::string OneLine(const std::string& text) {
  std::string line;
  line.reserve(text.size());
  for (char c : text) {
    if (c == '\n') {
      line += ' ';
    } else if (c != '\0') {
      line += c;
    }
  }
  return line;
}

// The key's order is date, identifier, title, setInfo, tocItems, totalTime, not the order of
// BookInfo's fields.
BookKey KeyOf(const BookInfo& book) {
  return {OneLine(book.date),    OneLine(book.identifier), OneLine(book.title),
          OneLine(book.setInfo), OneLine(book.tocItems),   OneLine(book.totalTime)};
}

std::string LineAt(const std::vector<std::string>& lines, size_t index) {
  return index < lines.size() ? lines[index] : std::string();
}

// Lines past the end count as empty, so a short file still matches a key whose last values are
// empty.
bool RecordMatches(const std::vector<std::string>& lines, size_t first, const BookKey& key) {
  for (size_t i = 0; i < key.size(); ++i) {
    if (LineAt(lines, first + i) != key[i]) return false;
  }
  return true;
}
