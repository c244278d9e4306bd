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

// Playback paused while the reader reads, and on again afterwards when
// automatic playback was on and nothing else moved the player meanwhile.
class InformationPause {
 public:
  explicit InformationPause(CFennick2Dlg& window) : m_window(window) {
    if (window.MediaPlayer.get_playState() == COcx1_player::kMediaEnded) return;
    if (auto* controls = window.MediaPlayer.get_controls()) {
      controls->pause();
      m_position = controls->get_currentPosition();
    }
    m_resume = window.AutoPlay;
  }
  ~InformationPause() {
    if (m_window.MediaPlayer.get_playState() == COcx1_player::kPaused && m_resume)
      if (auto* controls = m_window.MediaPlayer.get_controls()) controls->play();
  }
  double Position() const { return m_position; }

 private:
  CFennick2Dlg& m_window;
  bool m_resume = false;
  double m_position = 0;  // 0 when the media has ended
};

}  // namespace

ReadingPlace CFennick2Dlg::CurrentReadingPlace(double position) {
  ReadingPlace place;
  place.totalTime = BookInfo.totalTime;
  place.tocItems = BookInfo.tocItems;
  const int heading = HeadingList.GetSelectionMark();
  place.headingElapsed = HeadingList.GetItemText(heading, heading_col::kElapsed);
  place.headingLevel = HeadingList.GetItemText(heading, heading_col::kLevel);
  place.headingTreeId = HeadingList.GetItemText(heading, heading_col::kTreeId);
  place.deepestLevel = 1;
  for (int row = 0; row < HeadingList.GetItemCount(); ++row)
    place.deepestLevel =
        std::max(place.deepestLevel, std::atoi(HeadingList.GetItemText(row, heading_col::kLevel).c_str()));
  place.position = position;
  if (auto* media = MediaPlayer.get_currentMedia()) place.mediaDuration = media->get_duration();
  return place;
}

void CFennick2Dlg::ShowInfoList(bool bookInfo) {
  InformationPause pause(*this);
  const ReadingPlace place = CurrentReadingPlace(pause.Position());
  CInfoList dialog(nullptr);
  dialog.IsBookInfo = bookInfo ? 1 : 0;
  dialog.InfoLines = InfoLinesText(bookInfo ? BookInfoLines(place) : TitleInfoLines(place));
  dialog.ShowModal();
}

void CFennick2Dlg::ShowInformationMessage(int command) {
  InformationPause pause(*this);
  const std::string text = InformationMessage(command, CurrentReadingPlace(pause.Position()));
  prompts::ShowMessage(this, text, UiTexts[202], wxOK | wxICON_INFORMATION);
}

void CFennick2Dlg::ShowBookInfo() { ShowInfoList(true); }
void CFennick2Dlg::ShowTitleInfo() { ShowInfoList(false); }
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
