/*
 * Builds the key assignment dialog's display texts from menu texts and paths, and finds which
 * command already holds a key value. Converts between a key/flags pair and its "<vk>\<flags>"
 * text. The functions share no state; FindKeyConflict reads the parallel KeyLists vectors by one
 * index.
 */
#include "player/app/key_lists.h"

#include <strings.h>

#include <cstdlib>

std::string KeyListMenuText(const std::string& menuText) {
  std::string text;
  for (char c : menuText) {
    // For example, "&Open\tCtrl+O" gives "Open".
    if (c == '\t') break;
    if (c != '&') text += c;
  }
  return text;
}

std::string KeyListPath(const std::string& path, const std::string& text) {
  return path.empty() ? text : path + " -> " + text;
}

std::string KeyListEntryText(const std::string& path, const std::string& label) {
  return label.empty() ? path : path + " | " + label;
}

int FindKeyConflict(const KeyLists& lists, const std::string& commandId, const std::string& value) {
  if (value == "0\\0") return -1;
  const int n = static_cast<int>(lists.keyValues.size());
  for (int k = 1; k <= n; ++k) {
    const int i = k % n;  // 1, 2, ..., n - 1, then 0
    if (strcasecmp(lists.keyValues[i].c_str(), value.c_str()) != 0) continue;
    // Only the first match decides: a different command's index, or -1 when it is this command or
    // has no id.
    if (i < static_cast<int>(lists.commandIds.size()) && lists.commandIds[i] != commandId) return i;
    return -1;  // the first found is the command's own key
  }
  return -1;
}

std::string KeyValueText(int vk, int flags) { return std::to_string(vk) + "\\" + std::to_string(flags); }

bool SplitKeyValue(const std::string& value, int& vk, int& flags) {
  const size_t slash = value.find('\\');
  if (slash == std::string::npos) {
    vk = flags = 0;
    return false;
  }
  // atoi reads leading digits only, so "65\x" gives vk 65 and flags 0.
  vk = std::atoi(value.substr(0, slash).c_str());
  flags = std::atoi(value.substr(slash + 1).c_str());
  return true;
}
