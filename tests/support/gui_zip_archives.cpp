/*
 * Writes zip archives with minizip, one raw-deflated entry for each ZipEntry, with the name bytes,
 * UTF-8 flag and host system set exactly as given. FolderEntries turns a folder tree into such
 * entries, for MakeZip to write.
 */
#include "support/gui_zip_archives.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

bool MakeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  for (const ZipEntry& e : entries) {
    zip_fileinfo info{};
    // General-purpose bit 11 (0x800) marks the entry's name as UTF-8. Without it, readers take the
    // name as code page 437.
    const uLong flags = e.utf8Flag ? 0x800 : 0;
    // -MAX_WBITS gives raw deflate as zip requires. "Version made by" puts the host in the high
    // byte and 20 (2.0) in the low one, so host 3 gives 0x314.
    if (zipOpenNewFileInZip4_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                nullptr, 0, static_cast<uLong>(e.host << 8 | 20), flags, 0) != ZIP_OK) {
      ok = false;
      break;
    }
    // Folder entries have no data and get no write, only the open and close.
    if (!e.data.empty() &&
        zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size())) != ZIP_OK)
      ok = false;
    zipCloseFileInZip(zip);
  }
  // The archive is closed even after a failed entry, so the file is finished either way. Success
  // needs both the close and every entry.
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

std::vector<ZipEntry> FolderEntries(const std::string& folder, const std::string& prefix) {
  namespace fs = std::filesystem;
  std::vector<ZipEntry> entries;
  // Only regular files become entries, so empty folders leave no entry. Every name is marked UTF-8
  // and made on MS-DOS (host 0).
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    if (!item.is_regular_file()) continue;
    std::ifstream in(item.path(), std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    entries.push_back({prefix + fs::relative(item.path(), folder).string(), std::move(data), true});
  }
  std::sort(entries.begin(), entries.end(),
            [](const ZipEntry& a, const ZipEntry& b) { return a.name < b.name; });
  return entries;
}
