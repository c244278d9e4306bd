/*
 * Turns save results into messages for the reader. Note maps errno to a cause and queues a message
 * only the first time an item fails for that cause. A success clears the item's causes, so its
 * next failure is told again. A message joins the item's text with the cause's text, filled with
 * the data folder or the failing file. TakeMessages hands over the queue and empties it.
 */
#include "player/app/save_notices.h"

#include <algorithm>
#include <cerrno>

#include "player/app/ui_texts.h"
#include "player/book/folders.h"

namespace {

// UiTexts[index] with its "%s" replaced by value.
std::string Filled(int index, const std::string& value) {
  std::string text = UiTexts[index];
  // Only the first "%s" is replaced; a text without one comes back unchanged.
  if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, value);
  return text;
}

// kPlace and kLastBook share text 300, so they can produce identical messages.
int WhatText(StoredItem item) {
  switch (item) {
    case StoredItem::kBookmarks:
      return 301;
    case StoredItem::kSettings:
      return 302;
    case StoredItem::kPlace:
    case StoredItem::kLastBook:
      break;
  }
  return 300;  // the last book is part of where the reader stopped
}

}  // namespace

SaveNotices::Cause SaveNotices::CauseOf(int error) {
  switch (error) {
    // A quota error or a file too large counts as a full disk.
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return Cause::kDiskFull;
    case EROFS:
    case EACCES:
    case EPERM:
      return Cause::kReadOnly;
    default:
      return Cause::kOther;
  }
}

void SaveNotices::Note(StoredItem item, const std::string& file, int error) {
  if (error == 0) {
    std::erase_if(m_told, [item](const auto& told) { return told.first == item; });
    return;
  }
  const Cause cause = CauseOf(error);
  // insert fails for a pair already told: a second ENOSPC for kSettings queues nothing, while
  // EACCES for it still does.
  if (!m_told.insert({item, cause}).second) return;
  std::string why;
  switch (cause) {
    case Cause::kDiskFull:
      why = UiTexts[303];
      break;
    case Cause::kReadOnly:
      why = Filled(304, DataFolder);
      break;
    case Cause::kOther:
      why = Filled(305, file);
      break;
  }
  const std::string message = UiTexts[WhatText(item)] + "\n" + why;
  // The place and the last book fail together for one cause: one message.
  if (std::find(m_pending.begin(), m_pending.end(), message) == m_pending.end()) m_pending.push_back(message);
}

// exchange returns the queue and leaves it empty in one step.
std::vector<std::string> SaveNotices::TakeMessages() { return std::exchange(m_pending, {}); }
