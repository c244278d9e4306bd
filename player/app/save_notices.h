#pragma once
// What the reader is told when the reading state or the settings could not
// be stored (the disk full, the data folder read-only, a folder where the
// file should be): every save reports here, and a cause is told once, not at
// every save that fails for it again; a save of the same thing that works
// makes the next failure news again. No toolkit here: the main window shows
// the messages (main_window_saves.cpp). GUI thread only.
#include <set>
#include <string>
#include <utility>
#include <vector>

// The things saved, each told about on its own.
enum class StoredItem { kPlace, kLastBook, kBookmarks, kSettings };

class SaveNotices {
 public:
  // The outcome of a save of item into file: error 0 when it was saved,
  // else the errno of the failure.
  void Note(StoredItem item, const std::string& file, int error);
  // The messages for the failures noted since the last call, in the
  // reader's language (UiTexts as they are now), each told once; the
  // pending list is empty afterwards.
  std::vector<std::string> TakeMessages();

 private:
  enum class Cause { kDiskFull, kReadOnly, kOther };
  static Cause CauseOf(int error);
  std::set<std::pair<StoredItem, Cause>> m_told;
  std::vector<std::string> m_pending;
};
