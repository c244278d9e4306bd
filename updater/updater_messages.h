#pragma once
// The updater's messages: 400 slots, 0 to 7 filled in the chosen language,
// the others empty. Filled once by the GUI thread before the worker starts;
// the worker only reads them.
#include <array>
#include <string>

inline constexpr int kMsgNoUpdate = 0;
inline constexpr int kMsgCannotDownload = 1;
inline constexpr int kMsgCanceled = 2;
inline constexpr int kMsgFinished = 3;
inline constexpr int kMsgFailed = 4;
inline constexpr int kMsgDownloading = 5;
inline constexpr int kMsgWaiting = 6;  // "%s": the application id
inline constexpr int kMsgStartFromHost = 7;

extern std::array<std::string, 400> UpdaterMessages;

void LoadGermanMessages();
void LoadEnglishMessages();
// Every slot empty again.
void ClearMessages();
// A status as it stands without the download's progress (" (12%)") at its end.
std::string StatusWithoutProgress(const std::string& status);
// Slot 6 with the application id in place of its "%s".
std::string WaitingMessage(const std::string& appId);
