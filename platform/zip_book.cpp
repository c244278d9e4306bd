#include "platform/zip_book.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace {

// The upper half of code page 437 (0x80 to 0xFF) as Unicode code points.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The components of an entry name below the target, or false when the entry
// must be skipped (absolute, a ".." step, a drive letter). "." and empty
// components are dropped.
bool SplitEntryName(const std::string& name, std::vector<std::string>& parts, bool& isFolder) {
  parts.clear();
  std::string clean = name;
  for (char& c : clean)
    if (c == '\\') c = '/';
  if (clean.empty() || clean[0] == '/') return false;
  if (clean.size() >= 2 && clean[1] == ':') return false;
  isFolder = clean.back() == '/';
  size_t start = 0;
  while (start <= clean.size()) {
    size_t slash = clean.find('/', start);
    if (slash == std::string::npos) slash = clean.size();
    const std::string part = clean.substr(start, slash - start);
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts.push_back(part);
    start = slash + 1;
  }
  return !parts.empty();
}

enum class Step { kDone, kSkip, kFail };

// Makes the folders of parts[0 .. count) below target, refusing a symbolic
// link on the way; *folder is the last one, ending in "/".
Step MakeFolders(const std::string& target, const std::vector<std::string>& parts, size_t count,
                 std::string& folder) {
  folder = target;
  for (size_t i = 0; i < count; ++i) {
    folder += parts[i];
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0) {
      if (S_ISLNK(st.st_mode)) return Step::kSkip;
      if (!S_ISDIR(st.st_mode)) return Step::kFail;
    } else if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
      return Step::kFail;
    }
    folder += '/';
  }
  return Step::kDone;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The open entry of the archive into folder + name, through a temporary file.
bool ExtractCurrentEntry(unzFile zip, const std::string& folder, const std::string& name) {
  const std::string destination = folder + name;
  std::string temp = folder + ".kel-zip-XXXXXX";
  if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    unzCloseCurrentFile(zip);
    return false;
  }
  bool ok = true;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (n == 0) break;
    if (n < 0 || !WriteAll(fd, buffer.data(), static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  // The check of the entry's checksum comes with its close.
  if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
  if (ok) ok = ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (ok) ok = ::rename(temp.c_str(), destination.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x80)
      out += static_cast<char>(c);
    else
      AppendUtf8(out, kCp437High[c - 0x80]);
  }
  return out;
}

ZipExtractionReport ExtractZipBook(const std::string& archive, const std::string& target) {
  ZipExtractionReport report;
  unzFile zip = unzOpen64(archive.c_str());
  if (!zip) return report;
  report.result = ZipExtraction::kExtracted;
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) {
    unzClose(zip);
    report.result = ZipExtraction::kNoArchive;
    return report;
  }
  int step = global.number_entry > 0 ? unzGoToFirstFile(zip) : UNZ_END_OF_LIST_OF_FILE;
  for (uint64_t index = 0; index < global.number_entry; ++index) {
    if (step != UNZ_OK) {
      report.result = ZipExtraction::kFailed;
      break;
    }
    unz_file_info64 info{};
    std::vector<char> raw(65536 + 1, '\0');
    if (unzGetCurrentFileInfo64(zip, &info, raw.data(), 65536, nullptr, 0, nullptr, 0) != UNZ_OK) {
      report.result = ZipExtraction::kFailed;
      break;
    }
    const std::string bytes(raw.data());
    const std::string name = (info.flag & 0x800) ? bytes : Cp437ToUtf8(bytes);
    std::vector<std::string> parts;
    bool isFolder = false;
    Step result = Step::kSkip;
    if (SplitEntryName(name, parts, isFolder)) {
      std::string folder;
      result = MakeFolders(target, parts, isFolder ? parts.size() : parts.size() - 1, folder);
      if (result == Step::kDone && !isFolder) {
        struct stat st {};
        const std::string destination = folder + parts.back();
        if (::lstat(destination.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
          result = Step::kFail;
        else if (!ExtractCurrentEntry(zip, folder, parts.back()))
          result = Step::kFail;
      }
    }
    if (result == Step::kFail) {
      report.result = ZipExtraction::kFailed;
      break;
    }
    (result == Step::kSkip ? report.skipped : report.written).push_back(name);
    if (index + 1 < global.number_entry) step = unzGoToNextFile(zip);
  }
  unzClose(zip);
  return report;
}
