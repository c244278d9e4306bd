#pragma once
// INI files as the key profiles and "Updater.ini" need them, read and written
// the way the Windows private-profile functions do, so that profiles made
// there keep working here:
// - "[section]" lines open sections; "key=value" lines follow. Section and
//   key names match without regard to letter case; the first section of a
//   name and the first key of a name in it are the ones used.
// - Read values lose surrounding blanks and one pair of matching quotes;
//   a read fills a buffer of a given size, so it returns at most size - 1
//   bytes (cut back to a whole UTF-8 character).
// - A write creates the file and the section when needed, replaces the
//   first line of the key or appends one at the end of the section, and
//   leaves every other byte of the file as it was. The new file replaces
//   the old one atomically, so a crash never leaves a half-written profile.
// No state; any thread.
#include <cstddef>
#include <map>
#include <string>

namespace ini {

// A profile read once, for many look-ups (a menu walk asks for every command's
// key). Only its head is read: a real key profile holds a few kilobytes, and
// what comes after kMaxReadBytes of an absurd file (a whole line at most) is
// left out, so that no file can hold up the window.
inline constexpr std::size_t kMaxReadBytes = 1 << 20;
class Profile {
 public:
  // The file as it stands now; an empty profile when it is missing,
  // unreadable or no regular file.
  static Profile Read(const std::string& file);
  // What GetPrivateProfileString gives for this file.
  std::string Value(const std::string& section, const std::string& key, const std::string& fallback,
                    std::size_t buffer_size) const;

 private:
  // Names in lower case; the first section of a name and its first entry of
  // a name only, each value as it stands after the '='.
  std::map<std::string, std::map<std::string, std::string>> m_sections;
};

// The value of key in section of file; fallback (without trailing blanks)
// when the file, the section or the key is missing. At most buffer_size - 1
// bytes, like the Windows read into a buffer of buffer_size characters.
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& fallback, const std::string& file,
                                    std::size_t buffer_size);

// Writes key=value into section of file, making file and section when
// missing. False when the file cannot be read or replaced; the stored file
// is then unchanged.
bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& file);

}  // namespace ini

// The value of key in section of file (KeyFilePath when file is ""), fallback
// when missing; at most 253 bytes.
std::string ReadProfileValue(const std::string& section, const std::string& key, const std::string& fallback,
                             const std::string& file);
// ReadProfileValue on the active key profile; fallback also for an empty value.
std::string ReadKeyFileValue(const std::string& key, const std::string& fallback, const std::string& section);
// The same on the active key profile read before (ini::Profile::Read(KeyFilePath)).
std::string KeyFileValue(const ini::Profile& keyFile, const std::string& key, const std::string& fallback,
                         const std::string& section);
// Writes key=value into section of the active key profile.
void WriteKeyFileValue(const std::string& key, const std::string& value, const std::string& section);
// The decimal text of value.
std::string IntToText(int value);
