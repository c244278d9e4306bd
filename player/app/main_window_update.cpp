// The update check of the main window: asks the update server whether a
// newer update exists and hands over to the updater, which replaces the
// program's files once the player has ended and then starts it again.
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/ini_profile.h"
#include "platform/prompts.h"
#include "player/app/global_settings.h"
#include "player/app/main_window.h"
#include "player/app/ui_texts.h"
#include "player/book/folders.h"
#include "updater/host_process.h"
#include "updater/update_client.h"

namespace {

constexpr char kMessageCaption[] = "KEL Orvane";
constexpr char kApplicationId[] = "KOV";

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

bool CFennick2Dlg::CheckUpdatesAtStartSetting() const { return GlobalSettings.CheckUpdatesAtStart != 0; }

void CFennick2Dlg::CheckForUpdates(int tell) {
  // 1. Playback waits while the check and its question last.
  DialogInterruption interruption(Interruptible(), AutoPlay);
  // 2.
  const std::string parameters = update::UpdaterParameters(getpid(), LanguageIndex);
  const std::string updaterPath = ProgramFolder + "Updater";
  // 3.
  const std::string iniPath = update::IniPath(ProgramFolder);
  const std::string offered = update::FetchUpdateInfo(kApplicationId, iniPath).id;
  // 4.
  const std::string recorded =
      ReadProfileValue(update::kConfigSection, update::kLastUpdateIdKey, "", iniPath);
  // 5.
  if (update::IsNewerUpdateId(offered, recorded)) {
    const int answer =
        prompts::ShowMessage(this, UiTexts[275], kMessageCaption, wxYES_NO | wxCANCEL | wxICON_QUESTION);
    if (answer == wxYES) {
      // No closing sound: the player is coming back.
      UpdaterStarted = 1;
      ExitPlayer();
      // Its place is saved; it must not play on while it ends.
      if (auto* controls = MediaPlayer.get_controls()) controls->stop();
      StartUpdater(updaterPath, parameters);
      return;
    }
  } else if (tell == 1) {
    // 6.
    prompts::ShowMessage(this, UiTexts[274], kMessageCaption, wxOK | wxICON_INFORMATION);
  }
  // 7. The interruption resumes playback as it goes.
}
