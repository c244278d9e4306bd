#pragma once
// The key profile's shared pieces: the accelerator entries the menu walk
// builds, the built-in default keys, the count of command items and the key
// labels. The walk itself and the accelerators are operations of the main
// window (main_window_keys.cpp); the key assignment dialog uses these too.
#include <cstdint>
#include <string>

// One accelerator entry as the profile turns into: flags, virtual-key code,
// command id. The flag values are the Windows ones the profiles were made with.
struct AccelEntry {
  uint8_t flags = 0;
  uint16_t key = 0;  // virtual-key code
  uint16_t cmd = 0;
};
inline constexpr uint8_t kFVirtKey = 0x01;
inline constexpr uint8_t kFNoInvert = 0x02;
inline constexpr uint8_t kFShift = 0x04;
inline constexpr uint8_t kFControl = 0x08;
inline constexpr uint8_t kFAlt = 0x10;

// The built-in default keys, in their fixed order (also the content of the
// delivered "Documents/Default.kbd").
inline constexpr int kDefaultKeyCount = 30;
extern const AccelEntry kDefaultKeys[kDefaultKeyCount];

// Grows by the number of command items of the main menu at every count pass
// of the menu walk; never reset. Sizes every buffer of entries.
extern int MenuCommandCount;

// The profile's key value of an entry: "<virtual key>\<1 Shift + 2 Ctrl + 4 Alt>".
std::string KeyValueOfEntry(const AccelEntry& entry);
// The entry a key value gives command cmd; false when the value has no
// backslash (the command has no key). Missing digits count as 0; the
// extended-key flag 8 is ignored.
bool EntryOfKeyValue(const std::string& value, int cmd, AccelEntry& entry);
// The label of a key: CtrlKeyName "+", AltKeyName "+", ShiftKeyName "+" as
// the profile flags (2, 4, 1) say, then the key's name in the keyboard
// layout in upper case. "" for a key without a name and no modifiers.
std::string KeyLabel(int vk, int profileFlags);
