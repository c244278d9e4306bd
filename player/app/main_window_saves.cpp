// Saves of the reading state and the settings that fail: the stored files
// stay as they were, and the reader is told what was not kept and why, once
// for each cause (save_notices.h), in one box for the failures of a moment.
#include <wx/msgdlg.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/prompts.h"
#include "player/app/interruption.h"
#include "player/app/main_window.h"

bool CFennick2Dlg::NoteSave(StoredItem item, const std::string& file, int error) {
  m_saveNotices.Note(item, file, error);
  // A save in the middle of playback (a timer, a heading change) is told
  // once the event that made it is done.
  if (error != 0) Later([this] { TellSaveFailures(); });
  return error == 0;
}

void CFennick2Dlg::TellSaveFailures() {
  const std::vector<std::string> messages = m_saveNotices.TakeMessages();
  if (messages.empty()) return;
  std::string text;
  for (const std::string& message : messages) text += (text.empty() ? "" : "\n\n") + message;
  // While the reader listens, the box pauses the book and it plays on
  // afterwards; the close step and the exit routine have stopped it already.
  std::optional<DialogInterruption> interruption;
  if (BookOpen && !Closing()) interruption.emplace(Interruptible(), AutoPlay);
  prompts::ShowMessage(this, text, "KEL Orvane", wxOK | wxICON_ERROR);
}
