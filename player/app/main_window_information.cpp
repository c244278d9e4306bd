// Book and title information: where the reader is in the book and in the
// audio file, in the two-column list or, for the ten commands that only other
// programs send, in a message box.
#include <wx/msgdlg.h>

#include <algorithm>
#include <cstdlib>

#include "platform/prompts.h"
#include "player/app/book_information.h"
#include "player/app/control_ids.h"
#include "player/app/info_list_dialog.h"
#include "player/app/main_window.h"
#include "player/app/ui_texts.h"

namespace {

// The player's position for the information: 0 when the medium has ended
// (or while there is none), as the rule's pause leaves it.
double InformationPosition(COcx1_player& player) {
  // An ended medium counts as position 0 and its controls are not read.
  if (player.get_playState() == COcx1_player::kMediaEnded) return 0;
  auto* controls = player.get_controls();
  return controls ? controls->get_currentPosition() : 0;
}

}  // namespace

// Combines the book's totals, the heading row at HeadingList's selection mark and the player
// position into one ReadingPlace for both the list and the message box.
ReadingPlace CFennick2Dlg::CurrentReadingPlace(double position) {
  ReadingPlace place;
  place.totalTime = BookInfo.totalTime;
  place.tocItems = BookInfo.tocItems;
  const int heading = HeadingList.GetSelectionMark();
  place.headingElapsed = HeadingList.GetItemText(heading, heading_col::kElapsed);
  place.headingLevel = HeadingList.GetItemText(heading, heading_col::kLevel);
  place.headingTreeId = HeadingList.GetItemText(heading, heading_col::kTreeId);
  // Starts at 1, so an empty list or level texts that atoi reads as 0 still give 1. For example,
  // levels "1", "3" and "2" give 3.
  place.deepestLevel = 1;
  for (int row = 0; row < HeadingList.GetItemCount(); ++row)
    place.deepestLevel =
        std::max(place.deepestLevel, std::atoi(HeadingList.GetItemText(row, heading_col::kLevel).c_str()));
  place.position = position;
  // With no current media, mediaDuration keeps ReadingPlace's default.
  if (auto* media = MediaPlayer.get_currentMedia()) place.mediaDuration = media->get_duration();
  return place;
}

void CFennick2Dlg::ShowInfoList(bool bookInfo) {
  // The interruption is made before the position is read and lasts until ShowModal returns.
  DialogInterruption interruption(Interruptible(), AutoPlay);
  const ReadingPlace place = CurrentReadingPlace(InformationPosition(MediaPlayer));
  CInfoList dialog(nullptr);
  // Book and title lists share one dialog; only this flag and the lines differ.
  dialog.IsBookInfo = bookInfo ? 1 : 0;
  dialog.InfoLines = InfoLinesText(bookInfo ? BookInfoLines(place) : TitleInfoLines(place));
  dialog.ShowModal();
}

// Builds the message from the command ID and the current place, shown under the same caption for
// every command.
void CFennick2Dlg::ShowInformationMessage(int command) {
  DialogInterruption interruption(Interruptible(), AutoPlay);
  const std::string text = InformationMessage(command, CurrentReadingPlace(InformationPosition(MediaPlayer)));
  prompts::ShowMessage(this, text, UiTexts[202], wxOK | wxICON_INFORMATION);
}

void CFennick2Dlg::ShowBookInfo() { ShowInfoList(true); }
void CFennick2Dlg::ShowTitleInfo() { ShowInfoList(false); }
// Each of the ten message commands passes its own command ID to ShowInformationMessage.
void CFennick2Dlg::ShowBookTotalTime() { ShowInformationMessage(kCmdBookTotalTime); }
void CFennick2Dlg::ShowBookElapsedTime() { ShowInformationMessage(kCmdBookElapsedTime); }
void CFennick2Dlg::ShowBookRemainingTime() { ShowInformationMessage(kCmdBookRemainingTime); }
void CFennick2Dlg::ShowEntryCount() { ShowInformationMessage(kCmdEntryCount); }
void CFennick2Dlg::ShowLevelCount() { ShowInformationMessage(kCmdLevelCount); }
void CFennick2Dlg::ShowHeadingNumber() { ShowInformationMessage(kCmdHeadingNumber); }
void CFennick2Dlg::ShowHeadingLevel() { ShowInformationMessage(kCmdHeadingLevel); }
void CFennick2Dlg::ShowTitleTotalTime() { ShowInformationMessage(kCmdTitleTotalTime); }
void CFennick2Dlg::ShowTitleElapsedTime() { ShowInformationMessage(kCmdTitleElapsedTime); }
void CFennick2Dlg::ShowTitleRemainingTime() { ShowInformationMessage(kCmdTitleRemainingTime); }
