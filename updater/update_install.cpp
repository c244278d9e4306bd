/*
 * Downloads, verifies and unpacks an update package. InstallUpdate makes the download folder and
 * fetches the package with Get into a PartFile, under a time bound derived from its length. It
 * then fetches the signature with GetSmallFile and checks it with VerifyPackage against the ini's
 * key or the built-in one. Only then does it keep the file, extract every entry below the updater
 * folder and record the new id last. Extraction walks directory descriptors, makes each folder
 * without following links, and replaces each file through a temporary file and a rename.
 */
#include "updater/update_install.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/ini_profile.h"
#include "updater/update_client.h"
#include "updater/updater_messages.h"

namespace update {

// The public half of the release key; the secret half is kept off this
// repository by whoever publishes updates.
const PublicKey kBuiltInPublicKey = {0x4c, 0x46, 0xde, 0x73, 0x92, 0xb8, 0xf4, 0x4c, 0xd4, 0x06, 0xa6,
                                     0x77, 0x58, 0xfe, 0xc0, 0x06, 0xfe, 0xce, 0xd1, 0xa4, 0x9e, 0x5f,
                                     0xf7, 0x0e, 0x55, 0xa8, 0x22, 0x9c, 0x0d, 0x11, 0x1f, 0xff};

namespace {

// Bounds the signature file: ParseSignature accepts 64 raw bytes or 128 hex digits with blanks
// around them.
constexpr std::size_t kMaxSignatureFileBytes = 4096;
constexpr std::size_t kIniBufferSize = 254;

// Owns one descriptor and closes it on destruction or reset, with -1 standing for none. It is not
// copyable, so each descriptor is closed once.
class Fd {
 public:
  explicit Fd(int fd = -1) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return m_fd; }
  void reset(int fd) {
    if (m_fd >= 0) close(m_fd);
    m_fd = fd;
  }

 private:
  int m_fd;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads exactly N bytes as 2*N hex digits of either case, after trimming blanks. Example with N 2:
// " 0aFf\n" gives {0x0a, 0xff}, while "0aF" or "0aFg" gives nullopt.
template <std::size_t N>
std::optional<std::array<unsigned char, N>> ParseHex(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  if (end - begin != 2 * N) return std::nullopt;
  std::array<unsigned char, N> bytes{};
  for (std::size_t i = 0; i < N; ++i) {
    const int high = HexDigit(text[begin + 2 * i]);
    const int low = HexDigit(text[begin + 2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[i] = static_cast<unsigned char>(high * 16 + low);
  }
  return bytes;
}

// Loops because write may take only part of the buffer. An interrupted write is retried, and a
// write of 0 bytes counts as failure so the loop cannot spin.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The steps of an entry's name below the installation folder; nullopt when
// the name is empty, absolute or holds a ".." step. *folder tells whether the
// name ends in a slash (a folder entry).
std::optional<std::vector<std::string>> EntrySteps(std::string name, bool* folder) {
  // Backslashes count as separators, so "a\..\b" is refused like "a/../b".
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.empty() || name[0] == '/') return std::nullopt;
  // A drive prefix such as "C:" is refused as absolute.
  if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
    return std::nullopt;
  *folder = name.back() == '/';
  std::vector<std::string> steps;
  std::size_t start = 0;
  // Example: "docs/./img/" gives the steps docs and img with *folder true. "./" leaves no step and
  // is refused.
  while (start <= name.size()) {
    std::size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    const std::string step = name.substr(start, slash - start);
    if (step == "..") return std::nullopt;
    if (!step.empty() && step != ".") steps.push_back(step);
    start = slash + 1;
  }
  if (steps.empty()) return std::nullopt;
  return steps;
}

// Opens (making when missing) the folder step below dir, never through a link.
int OpenFolderStep(int dir, const std::string& step) {
  int fd = openat(dir, step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    // EEXIST covers a folder made between the open and the mkdir; the second open then finds it.
    // O_NOFOLLOW makes a link at any step fail instead of being entered.
    if (mkdirat(dir, step.c_str(), 0755) != 0 && errno != EEXIST) return -1;
    fd = openat(dir, step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }
  return fd;
}

// Example: for "app.bin" in process 4312, the first call gives ".app.bin.update-4312-0".
std::string TempName(const std::string& final) {
  static std::atomic<unsigned> counter{0};
  return "." + final + ".update-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

// Writes the archive's current entry as the file `name` in dir through a
// temporary file; mode < 0: keep the mode of the file it replaces.
bool WriteEntryFile(unzFile zip, int dir, const std::string& name, int mode) {
  // A folder in the way fails the entry. A link in the way is not followed and is itself replaced
  // by the rename.
  struct stat old {};
  const bool replaces = fstatat(dir, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (replaces && S_ISDIR(old.st_mode)) return false;
  // Example: with no mode from the archive, replacing a 0755 regular file keeps 0755, and a new
  // file gets 0644.
  if (mode < 0) mode = replaces && S_ISREG(old.st_mode) ? static_cast<int>(old.st_mode & 0777) : 0644;
  std::string temp;
  Fd out;
  // O_EXCL never opens an existing name, so a clash with a leftover temporary file moves on to the
  // next counter value, up to 100 times.
  for (int attempt = 0; attempt < 100 && out.get() < 0; ++attempt) {
    temp = TempName(name);
    out.reset(openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0 && errno != EEXIST) return false;
  }
  if (out.get() < 0) return false;
  bool ok = unzOpenCurrentFile(zip) == UNZ_OK;
  if (ok) {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
      const int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
      // n < 0 is a read error and 0 the end of the entry.
      if (n < 0) ok = false;
      if (n <= 0) break;
      if (!WriteAll(out.get(), buffer.data(), static_cast<std::size_t>(n))) {
        ok = false;
        break;
      }
    }
    // Reports a CRC that does not match what was read.
    if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
  }
  // A file replaced as root keeps its owner (the updater may run elevated).
  if (ok && replaces && geteuid() == 0 && fchown(out.get(), old.st_uid, old.st_gid) != 0) ok = false;
  // The mode is set and the data flushed before the rename, so the final name shows either the old
  // file or the complete new one.
  ok = ok && fchmod(out.get(), static_cast<mode_t>(mode)) == 0 && fsync(out.get()) == 0;
  out.reset(-1);
  ok = ok && renameat(dir, temp.c_str(), dir, name.c_str()) == 0;
  // On any failure the temporary file is removed and the old file stays as it was.
  if (!ok) unlinkat(dir, temp.c_str(), 0);
  return ok;
}

// One entry of the archive, the current one, into the folder open as root.
bool ExtractEntry(unzFile zip, int root) {
  unz_file_info64 info{};
  char name[4096];
  if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  bool folderEntry = false;
  const auto steps = EntrySteps(std::string(name, strnlen(name, sizeof name)), &folderEntry);
  if (!steps) return false;
  // Permission bits come with entries made on Unix (high word of the
  // external attributes).
  int mode = -1;
  if ((info.version >> 8) == 3) {
    const auto unixMode = static_cast<mode_t>(info.external_fa >> 16);
    // Link entries are refused, so no later entry can be written through a link the archive made.
    if (S_ISLNK(unixMode)) return false;
    if (S_ISDIR(unixMode)) folderEntry = true;
    // Example: external attributes with 0100755 in the high word give a regular file with mode
    // 0755. A zero high word keeps mode at -1.
    if (unixMode != 0) mode = static_cast<int>(unixMode & 0777);
  }
  // The walk works on a duplicate, so closing its descriptors never closes root.
  Fd dir(dup(root));
  if (dir.get() < 0) return false;
  // A file entry "a/b/c.txt" opens a and b, then writes c.txt. A folder entry "a/b/" opens both
  // and stops.
  const std::size_t folders = folderEntry ? steps->size() : steps->size() - 1;
  for (std::size_t i = 0; i < folders; ++i) {
    Fd next(OpenFolderStep(dir.get(), (*steps)[i]));
    if (next.get() < 0) return false;
    // next is closed at the end of this iteration, so dir keeps its own duplicate.
    dir.reset(dup(next.get()));
    if (dir.get() < 0) return false;
  }
  if (folderEntry) return true;
  if (!WriteEntryFile(zip, dir.get(), steps->back(), mode)) return false;
  // Flushes the folder so the rename reaches the disk; its result does not change the outcome.
  fsync(dir.get());
  return true;
}

// Example: 1500 of 2000 bytes gives 75, and a zero length gives 0 instead of dividing. The float
// keeps received * 100 from overflowing.
int Percent(std::uint64_t received, std::uint64_t length) {
  if (length == 0) return 0;
  return static_cast<int>(static_cast<float>(received) * 100.0f / static_cast<float>(length));
}

// minizip opens no archive without entries; such an archive is just its
// end record ("PK\5\6", no entries, an optional comment).
bool IsEmptyZip(const std::string& path) {
  Fd in(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return false;
  unsigned char record[22 + 0xFFFF];
  const ssize_t size = read(in.get(), record, sizeof record);
  // The end record alone is 22 bytes. The buffer holds it plus the longest possible comment,
  // 0xFFFF bytes.
  if (size < 22) return false;
  const auto word = [&](int at) { return record[at] | (record[at + 1] << 8); };
  // Offsets 8 and 10 hold the entry counts, both of which must be zero. Offset 20 holds the
  // comment length, which must equal the bytes read after the record, so nothing else is in the
  // file.
  return record[0] == 'P' && record[1] == 'K' && record[2] == 5 && record[3] == 6 && word(8) == 0 &&
         word(10) == 0 && word(20) == size - 22;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The package while it downloads: a hidden file beside its place, made
// only for this run, removed unless it is kept under the package's name.
class PartFile {
 public:
  PartFile(const std::string& folder, const std::string& name) : m_folder(folder), m_name(name) {}
  ~PartFile() { Remove(); }
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  // mkostemp fills in XXXXXX with a fresh name and opens it exclusively with mode 0600. A second
  // Create keeps the first file.
  bool Create() {
    if (m_fd.get() >= 0) return true;
    std::string pattern = m_folder + "." + m_name + ".update-XXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return false;
    m_fd.reset(fd);
    m_path = pattern;
    return true;
  }
  int Descriptor() const { return m_fd.get(); }
  const std::string& Path() const { return m_path; }
  // Everything written has reached the disk.
  bool Flush() { return m_fd.get() >= 0 && fsync(m_fd.get()) == 0; }
  // Closes the descriptor, widens the mode to 0644 and renames the file onto path. After success
  // the destructor removes nothing.
  bool KeepAs(const std::string& path) {
    m_fd.reset(-1);
    if (m_path.empty() || chmod(m_path.c_str(), 0644) != 0 || rename(m_path.c_str(), path.c_str()) != 0)
      return false;
    m_path.clear();
    return true;
  }
  // Can be called again: once the path is cleared it only resets the descriptor.
  void Remove() {
    m_fd.reset(-1);
    if (!m_path.empty()) unlink(m_path.c_str());
    m_path.clear();
  }

 private:
  std::string m_folder, m_name, m_path;
  Fd m_fd;
};

}  // namespace

std::optional<PublicKey> ParsePublicKey(const std::string& hex) { return ParseHex<32>(hex); }

// An empty or missing UpdatePublicKey means the built-in key. A present key that is not 64 hex
// digits gives nullopt, and the install then fails instead of falling back.
std::optional<PublicKey> ReadPublicKey(const std::string& iniPath) {
  const std::string text =
      ini::GetPrivateProfileString(kConfigSection, kUpdateKeyKey, "", iniPath, kIniBufferSize);
  if (text.empty()) return kBuiltInPublicKey;
  return ParsePublicKey(text);
}

// A text of exactly 64 characters is always taken as raw bytes, even if every character is a hex
// digit. Anything else must be 128 hex digits.
std::optional<Signature> ParseSignature(const std::string& text) {
  if (text.size() == 64) {
    Signature raw{};
    std::copy(text.begin(), text.end(), raw.begin());
    return raw;
  }
  return ParseHex<64>(text);
}

// Refusing line breaks keeps the split unique. With them, appId "a\nb" and id "c" would sign the
// same bytes as appId "a" and id "b\nc".
std::optional<std::string> SignedHead(const std::string& appId, const std::string& updateId) {
  for (const std::string* text : {&appId, &updateId})
    if (text->find_first_of("\r\n") != std::string::npos) return std::nullopt;
  return appId + "\n" + updateId + "\n";
}

// Hashes the head and then the whole file through libsodium's multi-part Ed25519ph calls, 64 KiB
// at a time, so the package never has to fit in memory. Because the head is included, a package
// signed for one app or update id does not verify under another.
bool VerifyPackage(const std::string& packagePath, const std::string& appId, const std::string& updateId,
                   const Signature& signature, const PublicKey& key) {
  if (sodium_init() < 0) return false;
  const std::optional<std::string> head = SignedHead(appId, updateId);
  if (!head) return false;
  Fd in(open(packagePath.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return false;
  crypto_sign_state state;
  crypto_sign_init(&state);
  crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(head->data()), head->size());
  std::vector<unsigned char> buffer(64 * 1024);
  for (;;) {
    const ssize_t n = read(in.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    crypto_sign_update(&state, buffer.data(), static_cast<unsigned long long>(n));
  }
  return crypto_sign_final_verify(&state, signature.data(), key.data()) == 0;
}

// Missing, zero, negative or non-numeric settings fall back to the defaults, and "500k" reads as
// 500.
DownloadLimits ReadDownloadLimits(const std::string& iniPath) {
  const auto positive = [&](const char* key, std::uint64_t fallback) {
    const std::string text = ini::GetPrivateProfileString(kConfigSection, key, "", iniPath, kIniBufferSize);
    const long long value = LeadingNumber(text);
    return value > 0 ? static_cast<std::uint64_t>(value) : fallback;
  };
  DownloadLimits limits;
  limits.maxPackageBytes = positive(kMaxPackageBytesKey, kDefaultMaxPackageBytes);
  limits.minDownloadRate = positive(kMinDownloadRateKey, kDefaultMinDownloadRate);
  return limits;
}

// Example: 1,000,000 bytes at a minimum rate of 10,000 bytes a second gives (1,000,000 +
// kDownloadHeadStartBytes) * 1000 / 10,000 ms, that is 100 seconds plus the head start's share. A
// rate of 0 counts as 1, and results are capped at 1e15 ms.
std::chrono::milliseconds DownloadTimeBound(std::uint64_t length, const DownloadLimits& limits) {
  const std::uint64_t rate = std::max<std::uint64_t>(limits.minDownloadRate, 1);
  // In milliseconds without overflow: lengths are bounded by maxPackageBytes,
  // but a setting may be anything.
  const long double ms = (static_cast<long double>(length) + kDownloadHeadStartBytes) * 1000.0L / rate;
  constexpr long double kMaxMs = 1e15L;
  return std::chrono::milliseconds(static_cast<long long>(std::min(ms, kMaxMs)));
}

// Only a fetching install can be canceled. Returns true when this call or an earlier one canceled
// it, and false once extraction has begun.
bool InstallControl::Cancel() {
  int expected = kFetching;
  return m_phase.compare_exchange_strong(expected, kCanceled) || expected == kCanceled;
}

// The mirror of Cancel: one compare-exchange on the same phase lets exactly one of the two win, so
// a cancel never lands during extraction.
bool InstallControl::BeginExtraction() {
  int expected = kFetching;
  return m_phase.compare_exchange_strong(expected, kExtracting) || expected == kExtracting;
}

bool ExtractPackage(const std::string& packagePath, const std::string& folder) {
  Fd root(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (root.get() < 0) return false;
  unzFile zip = unzOpen64(packagePath.c_str());
  // A file minizip cannot open still succeeds if it is a valid empty archive.
  if (!zip) return IsEmptyZip(packagePath);
  unz_global_info64 global{};
  bool ok = unzGetGlobalInfo64(zip, &global) == UNZ_OK;
  // Entries are taken in archive order. The first failure stops the loop and leaves the entries
  // already written in place.
  for (ZPOS64_T i = 0; ok && i < global.number_entry; ++i) {
    const int step = i == 0 ? unzGoToFirstFile(zip) : unzGoToNextFile(zip);
    ok = step == UNZ_OK && ExtractEntry(zip, root.get());
  }
  unzClose(zip);
  return ok;
}

// Returns true only after extraction and the recorded id both succeed. Every failure reports one
// message through setStatus, except a malformed server setting, which ends silently.
bool InstallUpdate(const InstallJob& job, const StatusHandler& setStatus, InstallControl* control) {
  const auto message = [](int slot) { return UpdaterMessages[slot]; };
  InstallControl ownControl;
  // Without a caller's control, a local one is used that nothing cancels.
  if (!control) control = &ownControl;
  // 1. The download folder.
  std::string folder = job.downloadFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  // The result of mkdir is not used; the IsFolder below decides.
  if (!IsFolder(folder)) mkdir(folder.c_str(), 0755);
  if (!IsFolder(folder)) {
    setStatus(message(kMsgCannotDownload));
    return false;
  }
  // 2. The old local package goes.
  const std::string local = folder + PackageFileName(job.applicationId);
  // A package from an earlier run is removed first, so this run never extracts it.
  if (unlink(local.c_str()) != 0 && errno != ENOENT) {
    setStatus(message(kMsgCannotDownload));
    return false;
  }
  // 3. No server to ask: the install ends without a word.
  const std::optional<ServerAddress> server = ReadServerAddress(job.iniPath);
  if (!server) return false;
  // 4-6. The package, chunk by chunk, with its progress, into a file of its
  // own that goes again unless the package proves genuine.
  const DownloadLimits bounds = ReadDownloadLimits(job.iniPath);
  const auto start = std::chrono::steady_clock::now();
  // Until the head arrives the deadline is unbounded and keepGoing only watches for a cancel. The
  // head handler then sets it from the announced length, counted from the request's start.
  auto deadline = std::chrono::steady_clock::time_point::max();
  bool pastDeadline = false;
  RequestLimits limits;
  limits.keepGoing = [&] {
    if (control->Canceled()) return false;
    // pastDeadline is kept so that a stop by time fails the download below even though the
    // transfer was aborted by the callback.
    pastDeadline = std::chrono::steady_clock::now() > deadline;
    return !pastDeadline;
  };
  PartFile part(folder, PackageFileName(job.applicationId));
  bool failed = false;
  std::uint64_t length = 0, received = 0;
  const std::string downloading = message(kMsgDownloading);
  const Response response = Get(
      *server, PackageFileName(job.applicationId),
      [&](std::optional<std::uint64_t> contentLength) {
        // Without a length there is no size to check the body against, so the request ends.
        if (!contentLength) return false;
        length = *contentLength;
        // More than any package of ours: not even begun.
        if (length > bounds.maxPackageBytes || !part.Create()) {
          failed = true;
          return false;
        }
        deadline = start + DownloadTimeBound(length, bounds);
        setStatus(downloading);
        // The plain message comes first, then the same message with 0%.
        setStatus(downloading + " (" + std::to_string(Percent(received, length)) + "%)");
        return true;
      },
      [&](const char* data, std::size_t size) {
        // A server that sends more than it announced is not read on.
        if (received + size > length || !WriteAll(part.Descriptor(), data, size)) {
          failed = true;
          return false;
        }
        received += size;
        setStatus(downloading + " (" + std::to_string(Percent(received, length)) + "%)");
        return true;
      },
      limits);
  const auto endHere = [&](int slot) {
    part.Remove();
    setStatus(message(slot));
    return false;
  };
  // A cancel wins over every other outcome of the download.
  if (control->Canceled()) return endHere(kMsgCanceled);
  // 7. Complete: something came, exactly as much as was announced, in time.
  const bool complete = response.complete && !failed && !pastDeadline && received > 0 && received == length;
  // Flush puts the file's data on disk before it is hashed and renamed.
  if (!response.contentLength || !complete || !part.Flush()) return endHere(kMsgCannotDownload);
  // 10. Genuine, or nothing is extracted.
  RequestLimits signatureLimits;
  signatureLimits.total = kSignatureSeconds;
  signatureLimits.keepGoing = [&] { return !control->Canceled(); };
  const std::optional<std::string> signatureFile = GetSmallFile(
      *server, SignatureFileName(job.applicationId), kMaxSignatureFileBytes, true, signatureLimits);
  if (control->Canceled()) return endHere(kMsgCanceled);
  const std::optional<Signature> signature = signatureFile ? ParseSignature(*signatureFile) : std::nullopt;
  const std::optional<PublicKey> key = ReadPublicKey(job.iniPath);
  if (!signature || !key || !VerifyPackage(part.Path(), job.applicationId, job.newUpdateId, *signature, *key))
    return endHere(kMsgFailed);
  // From here on the install runs to its end.
  if (!control->BeginExtraction()) return endHere(kMsgCanceled);
  // After KeepAs, the part file's destructor leaves the package in place.
  if (!part.KeepAs(local)) return endHere(kMsgFailed);
  // 11-13. Every entry, in order.
  if (!ExtractPackage(local, job.updaterFolder)) {
    setStatus(message(kMsgFailed));
    return false;
  }
  // 14. Recorded only once everything is in place.
  if (!WriteLastUpdateId(job.iniPath, job.newUpdateId)) {
    setStatus(message(kMsgFailed));
    return false;
  }
  setStatus(message(kMsgFinished));
  return true;
}

}  // namespace update
