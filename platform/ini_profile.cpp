#include "platform/ini_profile.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "player/book/book_file_lookup.h"
#include "player/book/folders.h"

namespace {

// The Windows read buffer of the key-profile routines.
constexpr std::size_t kProfileBufferSize = 254;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string TrimBlanks(const std::string& s) {
  std::size_t begin = 0, end = s.size();
  while (begin < end && IsBlank(s[begin])) ++begin;
  while (end > begin && IsBlank(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// At most buffer_size - 1 bytes, never ending inside a UTF-8 character.
std::string FitBuffer(const std::string& s, std::size_t buffer_size) {
  if (buffer_size == 0) return "";
  std::size_t n = buffer_size - 1;
  if (s.size() <= n) return s;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

// One line of the file: where its text starts and ends (without the line
// break) and what it holds.
struct Line {
  std::size_t begin = 0;
  std::size_t end = 0;
  enum Kind { kOther, kSection, kEntry } kind = kOther;
  std::string name;   // section or key name
  std::string value;  // raw text after '=' (entries)
};

std::vector<Line> SplitLines(const std::string& text) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    Line line;
    line.begin = pos;
    std::size_t stop = text.find_first_of("\r\n", pos);
    if (stop == std::string::npos) stop = text.size();
    line.end = stop;
    if (stop < text.size() && text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n') {
      pos = stop + 2;
    } else {
      pos = stop + 1;
    }
    const std::string raw = text.substr(line.begin, line.end - line.begin);
    const std::string trimmed = TrimBlanks(raw);
    if (!trimmed.empty() && trimmed[0] == '[') {
      line.kind = Line::kSection;
      const std::size_t close = trimmed.find(']');
      line.name = TrimBlanks(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    } else if (const std::size_t eq = raw.find('='); eq != std::string::npos) {
      line.kind = Line::kEntry;
      line.name = TrimBlanks(raw.substr(0, eq));
      line.value = raw.substr(eq + 1);
    }
    lines.push_back(line);
  }
  return lines;
}

// The lines [first, last) of the first section of that name; first == npos
// when there is none.
struct SectionRange {
  std::size_t header = std::string::npos;
  std::size_t first = 0;
  std::size_t last = 0;
};

SectionRange FindSection(const std::vector<Line>& lines, const std::string& section) {
  SectionRange range;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind != Line::kSection) continue;
    if (range.header != std::string::npos) {
      range.last = i;
      return range;
    }
    if (SameName(lines[i].name, section)) {
      range.header = i;
      range.first = i + 1;
    }
  }
  range.last = lines.size();
  return range;
}

std::size_t FindKey(const std::vector<Line>& lines, const SectionRange& range, const std::string& key) {
  for (std::size_t i = range.first; i < range.last; ++i) {
    if (lines[i].kind == Line::kEntry && SameName(lines[i].name, key)) return i;
  }
  return std::string::npos;
}

std::string StoredValue(const std::string& raw) {
  std::string value = TrimBlanks(raw);
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

// The whole file; false when it exists but cannot be read.
bool ReadWholeFile(const std::string& file, std::string& text, bool& exists) {
  text.clear();
  struct stat st {};
  exists = ::stat(file.c_str(), &st) == 0;
  if (!exists) return errno == ENOENT || errno == ENOTDIR;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  text = bytes.str();
  return !in.bad();
}

// Writes text to a temporary file beside file, flushes it to the disk and
// renames it over file.
bool ReplaceFileAtomically(const std::string& file, const std::string& text, bool exists) {
  const std::size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash + 1);
  std::string temp = file + ".tmp-XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  temp = name.data();
  mode_t mode = 0644;
  struct stat st {};
  if (exists && ::stat(file.c_str(), &st) == 0) mode = st.st_mode & 07777;
  bool ok = ::fchmod(fd, mode) == 0;
  std::size_t done = 0;
  while (ok && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temp.c_str(), file.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

std::string LowerCase(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

// The part of text that is read as the profile: all of it, or up to the last
// line break within ini::kMaxReadBytes.
std::size_t HeadLength(const std::string& text) {
  if (text.size() <= ini::kMaxReadBytes) return text.size();
  const std::size_t stop = text.find_last_of("\r\n", ini::kMaxReadBytes - 1);
  return stop == std::string::npos ? 0 : stop + 1;
}

// At most ini::kMaxReadBytes of the file, ending at a line break when the
// file goes on; "" when it cannot be read. A named pipe or a device would
// block the read or never end: only regular files are read.
std::string ReadHead(const std::string& file) {
  std::string text;
  if (!ReadFileHead(file, ini::kMaxReadBytes + 1, text)) return "";
  text.resize(HeadLength(text));
  return text;
}

}  // namespace

namespace ini {

Profile Profile::Read(const std::string& file) {
  Profile profile;
  const std::string text = ReadHead(file);
  std::map<std::string, std::string>* section = nullptr;  // none before the first header
  for (const Line& line : SplitLines(text)) {
    if (line.kind == Line::kSection) {
      // A later section of a name already seen is not read.
      const auto [at, added] = profile.m_sections.try_emplace(LowerCase(line.name));
      section = added ? &at->second : nullptr;
    } else if (line.kind == Line::kEntry && section) {
      section->try_emplace(LowerCase(line.name), line.value);
    }
  }
  return profile;
}

std::string Profile::Value(const std::string& section, const std::string& key, const std::string& fallback,
                           std::size_t buffer_size) const {
  if (const auto s = m_sections.find(LowerCase(section)); s != m_sections.end())
    if (const auto k = s->second.find(LowerCase(key)); k != s->second.end())
      return FitBuffer(StoredValue(k->second), buffer_size);
  std::string fallback_value = fallback;
  while (!fallback_value.empty() && IsBlank(fallback_value.back())) fallback_value.pop_back();
  return FitBuffer(fallback_value, buffer_size);
}

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& fallback, const std::string& file,
                                    std::size_t buffer_size) {
  return Profile::Read(file).Value(section, key, fallback, buffer_size);
}

bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& file) {
  std::string text;
  bool exists = false;
  if (!ReadWholeFile(file, text, exists)) return false;
  // The write goes where a read finds it, into the head that is read; the
  // rest of an absurdly long file stays as it was, after it. A line added
  // there goes to the head's start (a new section) or right below its
  // section's header, since what it pushes past the head's end is read no more.
  const std::string tail = text.substr(HeadLength(text));
  text.resize(text.size() - tail.size());
  const bool absurd = !tail.empty();
  // New lines end the way the file's lines do; a new file gets the Windows break.
  std::string eol = "\r\n";
  if (const std::size_t stop = text.find_first_of("\r\n"); stop != std::string::npos) {
    eol = (text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n') ? "\r\n"
          : text[stop] == '\r'                                                     ? "\r"
                                                                                   : "\n";
  }
  const std::string entry = key + "=" + value;
  const std::vector<Line> lines = SplitLines(text);
  const SectionRange range = FindSection(lines, section);
  std::string out;
  if (range.header == std::string::npos && absurd) {
    out = "[" + section + "]" + eol + entry + eol + text;
  } else if (range.header == std::string::npos) {
    out = text;
    if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += eol;
    out += "[" + section + "]" + eol + entry + eol;
  } else if (const std::size_t at = FindKey(lines, range, key); at != std::string::npos) {
    out = text.substr(0, lines[at].begin) + entry + text.substr(lines[at].end);
  } else {
    // After the section's last non-blank line, so blank lines between
    // sections stay where they are.
    std::size_t after = range.header;
    for (std::size_t i = range.first; i < range.last && !absurd; ++i) {
      if (!TrimBlanks(text.substr(lines[i].begin, lines[i].end - lines[i].begin)).empty()) after = i;
    }
    const Line& line = lines[after];
    const bool has_break = line.end < text.size();
    std::size_t insert_at = line.end;
    if (has_break) insert_at += (text.compare(line.end, 2, "\r\n") == 0) ? 2 : 1;
    out = text.substr(0, insert_at) + (has_break ? "" : eol) + entry + eol + text.substr(insert_at);
  }
  return ReplaceFileAtomically(file, out + tail, exists);
}

}  // namespace ini

std::string ReadProfileValue(const std::string& section, const std::string& key, const std::string& fallback,
                             const std::string& file) {
  return ini::GetPrivateProfileString(section, key, fallback, file.empty() ? KeyFilePath : file,
                                      kProfileBufferSize);
}

std::string ReadKeyFileValue(const std::string& key, const std::string& fallback,
                             const std::string& section) {
  return KeyFileValue(ini::Profile::Read(KeyFilePath), key, fallback, section);
}

std::string KeyFileValue(const ini::Profile& keyFile, const std::string& key, const std::string& fallback,
                         const std::string& section) {
  std::string value = keyFile.Value(section, key, fallback, kProfileBufferSize);
  if (value.empty()) value = fallback;
  return value;
}

void WriteKeyFileValue(const std::string& key, const std::string& value, const std::string& section) {
  ini::WritePrivateProfileString(section, key, value, KeyFilePath);
}

std::string IntToText(int value) { return std::to_string(value); }
