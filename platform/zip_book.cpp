#include "platform/zip_book.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>

#include "player/book/utf8.h"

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

// Hosts of "version made by" whose zip tools write names in the OEM code
// page: MS-DOS and OS/2 (FAT), HPFS, NTFS, VFAT.
bool IsDosHost(int host) { return host == 0 || host == 6 || host == 10 || host == 14; }

bool IsValidUtf8(std::string_view text) {
  char32_t cp = 0;
  for (size_t pos = 0; pos < text.size();) {
    const size_t length = DecodeUtf8At(text, pos, cp);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

constexpr char kTempPrefix[] = ".kel-zip-";

std::string FoldCase(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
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

enum class Kind { kNone, kFolder, kLink, kOther };

Kind KindOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return Kind::kNone;
  if (S_ISLNK(st.st_mode)) return Kind::kLink;
  return S_ISDIR(st.st_mode) ? Kind::kFolder : Kind::kOther;
}

// The names in the folders an import touches, by their case-folded form, so
// that a name is matched regardless of case without reading a folder again
// for every entry (an archive may hold tens of thousands in one folder).
class FolderNames {
 public:
  // The names in folder (ending in "/") that equal name regardless of case,
  // in byte order.
  std::vector<std::string> Twins(const std::string& folder, const std::string& name) {
    const Index& index = Of(folder);
    const auto it = index.find(FoldCase(name));
    if (it == index.end()) return {};
    std::vector<std::string> twins = it->second;
    std::sort(twins.begin(), twins.end());
    return twins;
  }
  void Add(const std::string& folder, const std::string& name) {
    std::vector<std::string>& names = Of(folder)[FoldCase(name)];
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  void Remove(const std::string& folder, const std::string& name) {
    std::vector<std::string>& names = Of(folder)[FoldCase(name)];
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
  }

 private:
  using Index = std::unordered_map<std::string, std::vector<std::string>>;

  Index& Of(const std::string& folder) {
    auto [it, added] = m_folders.try_emplace(folder);
    if (added) {
      if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
          const std::string_view name = entry->d_name;
          if (name == "." || name == ".." || name.rfind(kTempPrefix, 0) == 0) continue;
          it->second[FoldCase(name)].emplace_back(name);
        }
        ::closedir(dir);
      }
    }
    return it->second;
  }

  std::unordered_map<std::string, Index> m_folders;
};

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

// Flushes the file system that holds folder to the disk.
bool SyncFileSystem(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::syncfs(fd) == 0;
  ::close(fd);
  return ok;
}

enum class Step { kDone, kSkip, kFail, kTooLarge };

struct StagedFile {
  std::string folder;  // ends in "/"
  std::string name;
  std::string temp;
};

class Import {
 public:
  Import(const std::string& target, const ZipLimits& limits) : m_target(target), m_limits(limits) {}

  ZipExtraction Run(unzFile zip, ZipExtractionReport& report) {
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) return ZipExtraction::kNoArchive;
    const Step checked = CheckDirectory(zip, global.number_entry);
    if (checked != Step::kDone)
      return checked == Step::kTooLarge ? ZipExtraction::kTooLarge : ZipExtraction::kFailed;
    Step result = Step::kDone;
    int step = global.number_entry > 0 ? unzGoToFirstFile(zip) : UNZ_END_OF_LIST_OF_FILE;
    for (uint64_t index = 0;
         index < global.number_entry && result != Step::kFail && result != Step::kTooLarge; ++index) {
      std::string name;
      if (step != UNZ_OK || !CurrentName(zip, name)) {
        result = Step::kFail;
        break;
      }
      result = Stage(zip, name);
      if (result == Step::kDone) report.written.push_back(name);
      if (result == Step::kSkip) report.skipped.push_back(name);
      if (index + 1 < global.number_entry) step = unzGoToNextFile(zip);
    }
    if (result == Step::kDone || result == Step::kSkip)
      result = SyncFileSystem(m_target) ? Commit() : Step::kFail;
    if (result == Step::kDone) return ZipExtraction::kExtracted;
    Undo();
    report.written.clear();
    report.skipped.clear();
    return result == Step::kTooLarge ? ZipExtraction::kTooLarge : ZipExtraction::kFailed;
  }

 private:
  // The archive's own account of itself, before anything is written.
  Step CheckDirectory(unzFile zip, uint64_t count) {
    if (count > m_limits.maxEntries) return Step::kTooLarge;
    uint64_t total = 0;
    int step = count > 0 ? unzGoToFirstFile(zip) : UNZ_END_OF_LIST_OF_FILE;
    for (uint64_t index = 0; index < count; ++index) {
      unz_file_info64 info{};
      if (step != UNZ_OK || unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return Step::kFail;
      if (info.uncompressed_size > m_limits.maxBytes - total) return Step::kTooLarge;
      total += info.uncompressed_size;
      if (index + 1 < count) step = unzGoToNextFile(zip);
    }
    return Step::kDone;
  }

  bool CurrentName(unzFile zip, std::string& name) {
    unz_file_info64 info{};
    m_raw.assign(65536 + 1, '\0');
    if (unzGetCurrentFileInfo64(zip, &info, m_raw.data(), 65536, nullptr, 0, nullptr, 0) != UNZ_OK)
      return false;
    name = ZipEntryNameAsUtf8(m_raw.data(), (info.flag & 0x800) != 0, static_cast<int>(info.version >> 8));
    return true;
  }

  Step Stage(unzFile zip, const std::string& name) {
    std::vector<std::string> parts;
    bool isFolder = false;
    if (!SplitEntryName(name, parts, isFolder)) return Step::kSkip;
    std::string folder;
    const Step made = MakeFolders(parts, isFolder ? parts.size() : parts.size() - 1, folder);
    if (made != Step::kDone || isFolder) return made;
    const std::string& file = parts.back();
    for (const std::string& twin : m_names.Twins(folder, file))
      if (KindOf(folder + twin) == Kind::kFolder) return Step::kFail;
    if (KindOf(folder + file) == Kind::kFolder) return Step::kFail;
    return WriteTemp(zip, folder, file);
  }

  // Makes (or finds, regardless of case) the folders of parts[0 .. count)
  // below the target, refusing a symbolic link on the way; folder is the
  // last one, ending in "/".
  Step MakeFolders(const std::vector<std::string>& parts, size_t count, std::string& folder) {
    folder = m_target;
    for (size_t i = 0; i < count; ++i) {
      std::string found;
      const Kind exact = KindOf(folder + parts[i]);
      if (exact == Kind::kLink) return Step::kSkip;
      if (exact == Kind::kOther) return Step::kFail;
      if (exact == Kind::kFolder) found = parts[i];
      bool link = false;
      for (const std::string& twin :
           found.empty() ? m_names.Twins(folder, parts[i]) : std::vector<std::string>{}) {
        const Kind kind = KindOf(folder + twin);
        if (kind == Kind::kFolder) {
          found = twin;
          break;
        }
        if (kind == Kind::kLink) link = true;
        if (kind == Kind::kOther) return Step::kFail;
      }
      if (found.empty() && link) return Step::kSkip;
      if (found.empty()) {
        found = parts[i];
        if (::mkdir((folder + found).c_str(), 0755) != 0) return Step::kFail;
        m_madeFolders.push_back(folder + found);
        m_names.Add(folder, found);
      }
      folder += found + '/';
    }
    return Step::kDone;
  }

  // The open entry of the archive into a temporary file in folder.
  Step WriteTemp(unzFile zip, const std::string& folder, const std::string& name) {
    std::string temp = folder + kTempPrefix + "XXXXXX";
    if (unzOpenCurrentFile(zip) != UNZ_OK) return Step::kFail;
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
      unzCloseCurrentFile(zip);
      return Step::kFail;
    }
    Step result = Step::kDone;
    m_buffer.resize(1 << 16);
    for (;;) {
      const int n = unzReadCurrentFile(zip, m_buffer.data(), static_cast<unsigned>(m_buffer.size()));
      if (n == 0) break;
      // The directory may lie about the sizes: the bound holds for what is
      // really written.
      if (n > 0 && static_cast<uint64_t>(n) > m_limits.maxBytes - m_written) {
        result = Step::kTooLarge;
        break;
      }
      if (n < 0 || !WriteAll(fd, m_buffer.data(), static_cast<size_t>(n))) {
        result = Step::kFail;
        break;
      }
      m_written += static_cast<uint64_t>(n);
    }
    // The check of the entry's checksum comes with its close.
    if (unzCloseCurrentFile(zip) != UNZ_OK && result == Step::kDone) result = Step::kFail;
    if (result == Step::kDone && ::fchmod(fd, 0644) != 0) result = Step::kFail;
    if (::close(fd) != 0 && result == Step::kDone) result = Step::kFail;
    if (result != Step::kDone) {
      ::unlink(temp.c_str());
      return result;
    }
    m_staged.push_back({folder, name, std::move(temp)});
    return Step::kDone;
  }

  // Every staged file takes its name, replacing the files of that name in
  // any letter case; in archive order, so a later entry wins.
  Step Commit() {
    for (size_t i = 0; i < m_staged.size(); ++i) {
      const StagedFile& f = m_staged[i];
      for (const std::string& twin : m_names.Twins(f.folder, f.name)) {
        if (twin == f.name || KindOf(f.folder + twin) == Kind::kFolder) continue;
        ::unlink((f.folder + twin).c_str());
        m_names.Remove(f.folder, twin);
      }
      if (::rename(f.temp.c_str(), (f.folder + f.name).c_str()) != 0) {
        m_staged.erase(m_staged.begin(), m_staged.begin() + static_cast<std::ptrdiff_t>(i));
        return Step::kFail;
      }
      m_names.Add(f.folder, f.name);
    }
    m_staged.clear();
    // The data were on the disk before the renames; this keeps the names.
    SyncFileSystem(m_target);
    return Step::kDone;
  }

  // Removes what this import wrote.
  void Undo() {
    for (const StagedFile& f : m_staged) ::unlink(f.temp.c_str());
    m_staged.clear();
    for (auto it = m_madeFolders.rbegin(); it != m_madeFolders.rend(); ++it) ::rmdir(it->c_str());
    m_madeFolders.clear();
  }

  const std::string& m_target;
  const ZipLimits& m_limits;
  FolderNames m_names;
  std::vector<StagedFile> m_staged;
  std::vector<std::string> m_madeFolders;  // in the order made
  uint64_t m_written = 0;
  std::vector<char> m_raw;
  std::vector<char> m_buffer;
};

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

std::string ZipEntryNameAsUtf8(std::string_view bytes, bool utf8Flag, int host) {
  if (utf8Flag || (!IsDosHost(host) && IsValidUtf8(bytes))) return std::string(bytes);
  return Cp437ToUtf8(bytes);
}

ZipExtractionReport ExtractZipBook(const std::string& archive, const std::string& target,
                                   const ZipLimits& limits) {
  ZipExtractionReport report;
  unzFile zip = unzOpen64(archive.c_str());
  if (!zip) return report;
  report.result = Import(target, limits).Run(zip, report);
  unzClose(zip);
  return report;
}
