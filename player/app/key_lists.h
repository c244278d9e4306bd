#pragma once
// The lists of the key assignment dialog without the dialog: the entries'
// display texts and the test for a key another command holds. No toolkit
// header: the dialog walks the menu and hands the texts in.
#include <string>
#include <vector>

// A menu text as the list shows it: every "&" removed, cut before its first
// tab (which drops a key label put there).
std::string KeyListMenuText(const std::string& menuText);
// path + " -> " + text, or text alone for an empty path.
std::string KeyListPath(const std::string& path, const std::string& text);
// The entry's display text: its path, then " | " and the key label when it has one.
std::string KeyListEntryText(const std::string& path, const std::string& label);

// The three parallel lists: entry i of each belongs to the same command.
struct KeyLists {
  std::vector<std::string> functions;   // display texts
  std::vector<std::string> commandIds;  // decimal ids
  std::vector<std::string> keyValues;   // as stored in "Keys", "\" when none
  void Clear() {
    functions.clear();
    commandIds.clear();
    keyValues.clear();
  }
  void Append(std::string function, std::string id, std::string value) {
    functions.push_back(std::move(function));
    commandIds.push_back(std::move(id));
    keyValues.push_back(std::move(value));
  }
};

// The entry of another command that holds the key value, or -1: the stored
// texts compared exactly but for ASCII case, from the second entry to the
// last, then the first. "0\0" (no key) never conflicts.
int FindKeyConflict(const KeyLists& lists, const std::string& commandId, const std::string& value);

// The key value of a virtual key and modifier flags: "<vk>\<flags>".
std::string KeyValueText(int vk, int flags);
// Splits a key value at its first backslash into key and flags (leading
// digits, 0 without any); false for a value without a backslash, which holds
// no key (key and flags 0).
bool SplitKeyValue(const std::string& value, int& vk, int& flags);
