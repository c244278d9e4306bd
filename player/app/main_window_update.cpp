// The update check of the main window: asks the update server whether a
// newer update exists and hands over to the updater, which replaces the
// program's files once the player has ended and then starts it again.
//
// The server is asked on a thread of the request's own (UpdateIdRequest,
// with a short deadline), so the window goes on answering keys, the screen
// reader and other programs while a slow server takes its time. A timer
// looks for the answer; the answer is handled on the window's thread, once
// no dialog of the window runs. A close meanwhile drops the check at once.
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ini_profile.h"
#include "platform/prompts.h"
#include "player/app/global_settings.h"
#include "player/app/interruption.h"
#include "player/app/main_window.h"
#include "player/app/ui_texts.h"
#include "player/book/folders.h"
#include "updater/host_process.h"
#include "updater/update_client.h"
#include "updater/update_id_request.h"

namespace {

constexpr char kMessageCaption[] = "KEL Orvane";
constexpr char kApplicationId[] = "KOV";
// How often the window looks whether the server has answered.
constexpr int kCheckPollMs = 50;

// Starts the updater from the program folder; through pkexec when the
// reader may not write there (the updater replaces files in it). A start
// that fails or is refused is not reported: the player ends all the same.
void StartUpdater(const std::string& updaterPath, const std::string& parameters) {
  const bool elevated = !update::FolderWritable(ProgramFolder);
  const std::vector<std::string> command = update::UpdaterCommand(updaterPath, parameters, elevated);
  update::StartProgram(command.front(), std::vector<std::string>(command.begin() + 1, command.end()),
                       ProgramFolder);
}

}  // namespace

// A check between its start and its answer. GUI thread; the request's own
// thread touches only the request's shared state.
struct UpdateCheckRun {
  class PollTimer : public wxTimer {
   public:
    explicit PollTimer(CFennick2Dlg* window) : m_window(window) {}
    void Notify() override { m_window->OnUpdateCheckTick(); }

   private:
    CFennick2Dlg* m_window;
  };

  UpdateCheckRun(CFennick2Dlg* window, int tell, InterruptiblePlayer& player, bool autoPlay)
      : tell(tell),
        interruption(std::make_unique<DialogInterruption>(player, autoPlay)),
        request(kApplicationId, update::IniPath(ProgramFolder)),
        timer(window) {}
  // Dropped before its answer was handled: the window is going.
  ~UpdateCheckRun() {
    timer.Stop();
    if (interruption) interruption->Forget();
  }

  int tell;
  std::unique_ptr<DialogInterruption> interruption;
  update::UpdateIdRequest request;
  PollTimer timer;
  bool answered = false;  // the answer's handling is on its way
};

bool CFennick2Dlg::CheckUpdatesAtStartSetting() const { return GlobalSettings.CheckUpdatesAtStart != 0; }

void CFennick2Dlg::CheckForUpdatesFromMenu() { CheckForUpdates(1); }

void CFennick2Dlg::CheckForUpdates(int tell) {
  if (m_closing) return;
  // One check at a time; a reader who asks while the silent one runs is told.
  if (m_updateCheck) {
    m_updateCheck->tell = std::max(m_updateCheck->tell, tell);
    return;
  }
  // 1. Playback waits while the check and its question last.
  // 3. The server's id, asked off the window's thread.
  m_updateCheck = std::make_shared<UpdateCheckRun>(this, tell, Interruptible(), AutoPlay);
  m_updateCheck->timer.Start(kCheckPollMs);
}

void CFennick2Dlg::OnUpdateCheckTick() {
  if (!m_updateCheck || m_updateCheck->answered || !m_updateCheck->request.Done()) return;
  // A box is not put over a dialog, nor into a book's opening.
  if (InNestedLoop() || m_opening > 0) return;
  m_updateCheck->answered = true;
  m_updateCheck->timer.Stop();
  // Outside the timer's own call: the run, timer and all, goes there.
  Later([this] { FinishUpdateCheck(); });
}

void CFennick2Dlg::FinishUpdateCheck() {
  const std::shared_ptr<UpdateCheckRun> run = std::move(m_updateCheck);
  if (!run) return;
  const std::unique_ptr<DialogInterruption> interruption = std::move(run->interruption);
  const int tell = run->tell;
  const std::string offered = run->request.Id();
  // 2.
  const std::string parameters = update::UpdaterParameters(getpid(), LanguageIndex);
  const std::string updaterPath = ProgramFolder + "Updater";
  // 4.
  const std::string iniPath = update::IniPath(ProgramFolder);
  const std::string recorded =
      ReadProfileValue(update::kConfigSection, update::kLastUpdateIdKey, "", iniPath);
  // 5. Newer than what is installed, the program's own release included.
  if (update::IsNewerThanInstalled(offered, recorded)) {
    const int answer =
        prompts::ShowMessage(this, UiTexts[275], kMessageCaption, wxYES_NO | wxCANCEL | wxICON_QUESTION);
    if (answer == wxYES && !m_closing) {
      // No closing sound: the player is coming back.
      UpdaterStarted = 1;
      ExitPlayer();
      // Its place is saved; it must not play on while it ends.
      if (auto* controls = MediaPlayer.get_controls()) controls->stop();
      StartUpdater(updaterPath, parameters);
      interruption->Forget();
      return;
    }
  } else if (tell == 1) {
    // 6.
    prompts::ShowMessage(this, UiTexts[274], kMessageCaption, wxOK | wxICON_INFORMATION);
  }
  // 7. Resumed as the interruption goes, unless the window has begun to close.
  if (m_closing) interruption->Forget();
}
