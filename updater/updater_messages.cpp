/*
 * Fills the process-wide table of status texts, slot by slot, from one list that holds each text
 * in both languages. Loading a language overwrites only the listed slots, so a slot outside the
 * list keeps what it had. The two helpers work on texts taken from the table: one puts the
 * application id into the waiting text, the other drops a trailing progress count.
 */
#include "updater/updater_messages.h"

std::array<std::string, 400> UpdaterMessages;

namespace {

struct Message {
  int slot;
  const char* german;
  const char* english;
};

constexpr Message kMessages[] = {
    {kMsgNoUpdate, "Kein Update verfügbar!", "No update available!"},
    {kMsgCannotDownload, "Dateien können nicht heruntergeladen werden!", "Files could not be downloaded!"},
    {kMsgCanceled, "Update abgebrochen!", "Update canceled!"},
    {kMsgFinished, "Update abgeschlossen!", "Update finished!"},
    {kMsgFailed, "Update fehlgeschlagen!", "Update failed!"},
    {kMsgDownloading, "Update- Download läuft!", "Update- download running..."},
    {kMsgWaiting, "Warten, bis %s endet...", "Waiting, till %s terminates..."},
    {kMsgStartFromHost, "Bitte Updater aus der Host-Anwendung starten!",
     "Please start updater from host application"},
};

}  // namespace

void LoadGermanMessages() {
  for (const Message& m : kMessages) UpdaterMessages[m.slot] = m.german;
}

void LoadEnglishMessages() {
  for (const Message& m : kMessages) UpdaterMessages[m.slot] = m.english;
}

void ClearMessages() {
  for (std::string& m : UpdaterMessages) m.clear();
}

std::string WaitingMessage(const std::string& appId) {
  // Only the one placeholder is replaced: an id holding "%" stays as it is.
  std::string text = UpdaterMessages[kMsgWaiting];
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, appId);
  return text;
}

std::string StatusWithoutProgress(const std::string& status) {
  // " (" digits "%)" at the end.
  if (status.size() < 5 || status.compare(status.size() - 2, 2, "%)") != 0) return status;
  std::size_t at = status.size() - 2;
  while (at > 0 && status[at - 1] >= '0' && status[at - 1] <= '9') --at;
  // Without digits right before "%)", or without " (" right before those digits, the text is kept
  // whole; "Update (42%)" gives "Update".
  if (at == status.size() - 2 || at < 2 || status.compare(at - 2, 2, " (") != 0) return status;
  return status.substr(0, at - 2);
}
