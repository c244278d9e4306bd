#pragma once
// The install of an update package, as the updater's worker runs it: the
// package is downloaded from the update server into the download folder,
// checked to be genuine, and extracted over the installation folder.
//
// The download is bounded: a package may announce at most MaxPackageBytes
// ("Config" of "Updater.ini"; kDefaultMaxPackageBytes when unset), and the
// whole download may take (length + kDownloadHeadStartBytes) /
// MinDownloadRate seconds (bytes a second, kDefaultMinDownloadRate when
// unset), besides the stall limit of every request. It goes into a temporary
// file beside the package's place, removed on any failure; only a verified
// package takes the package's name. Until the extraction begins another
// thread may cancel the install (InstallControl); the extraction itself is
// not cut off half-way.
//
// A package is genuine when the signature file beside it on the server
// ("updates/" + application id + "-UZIP.zip.sig", 64 bytes, raw or as 128
// hex digits) is an Ed25519ph signature, by the key the updater holds, over
// the application id, a line feed, the update id as fetched, a line feed,
// and the package's bytes. That binds the package to the program it is for
// and to the id it is offered under, so a package cannot be offered for
// another program or under another id. It does not tell an old release from
// a new one: an old package, signature and id may be offered again as they
// were. Only the id comparison keeps those out, against the recorded id and
// the program's own release id (IsNewerThanInstalled). The key is built in;
// "UpdatePublicKey" in section "Config" of "Updater.ini" (64 hex digits)
// replaces it.
//
// Each entry is written to a temporary file in its destination folder and
// renamed over the old file, so a running program keeps its old file and a
// failure leaves no half-written one. An entry whose name is absolute, holds a
// ".." step or leads through a symbolic link, and an entry that is itself a
// link, is a failure. The permission bits stored with an entry are kept (an
// entry without them keeps those of the file it replaces).
//
// No state; runs on the updater's worker thread (or any thread).
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace update {

using PublicKey = std::array<unsigned char, 32>;
using Signature = std::array<unsigned char, 64>;

// The key releases are signed with.
extern const PublicKey kBuiltInPublicKey;

// The key of the ini file's "UpdatePublicKey", else the built-in key;
// nullopt when the setting is there but is not 64 hex digits.
std::optional<PublicKey> ReadPublicKey(const std::string& iniPath);
// 64 raw bytes, or 128 hex digits with blanks or line ends around them.
std::optional<Signature> ParseSignature(const std::string& text);
std::optional<PublicKey> ParsePublicKey(const std::string& hex);
// The text signed before the package's bytes: appId + "\n" + updateId + "\n".
// nullopt when either holds a line end (what is signed would be ambiguous).
std::optional<std::string> SignedHead(const std::string& appId, const std::string& updateId);
// Whether signature signs SignedHead(appId, updateId) + the bytes of the
// file at packagePath.
bool VerifyPackage(const std::string& packagePath, const std::string& appId, const std::string& updateId,
                   const Signature& signature, const PublicKey& key);

// The download's bounds, from the ini file's "Config" section.
inline constexpr char kMaxPackageBytesKey[] = "MaxPackageBytes";
inline constexpr char kMinDownloadRateKey[] = "MinDownloadRate";
inline constexpr std::uint64_t kDefaultMaxPackageBytes = 512ull << 20;
inline constexpr std::uint64_t kDefaultMinDownloadRate = 2048;
inline constexpr std::uint64_t kDownloadHeadStartBytes = 128 << 10;
// The signature file: a few bytes, given this long.
inline constexpr std::chrono::seconds kSignatureSeconds{30};
struct DownloadLimits {
  std::uint64_t maxPackageBytes = kDefaultMaxPackageBytes;
  std::uint64_t minDownloadRate = kDefaultMinDownloadRate;  // bytes a second, at least 1
};
// A setting that is missing, empty or not a positive number keeps its default.
DownloadLimits ReadDownloadLimits(const std::string& iniPath);
// The time a download of that announced length may take as a whole.
std::chrono::milliseconds DownloadTimeBound(std::uint64_t length, const DownloadLimits& limits);

// Shared by the thread that runs an install and the one that may cancel it.
class InstallControl {
 public:
  // Cancels the install while it is still fetching (true, also when it was
  // canceled before); false once the extraction has begun, which is not
  // stopped.
  bool Cancel();
  bool Canceled() const { return m_phase.load() == kCanceled; }
  // The install's thread, before it extracts: false when canceled first.
  bool BeginExtraction();

 private:
  enum Phase { kFetching, kCanceled, kExtracting };
  std::atomic<int> m_phase{kFetching};
};

// Extracts the entries of the zip file at packagePath into folder (ending in
// "/") in their order; stops at the first entry that fails, leaving the
// entries before it in place. False when the archive cannot be opened or an
// entry failed.
bool ExtractPackage(const std::string& packagePath, const std::string& folder);

struct InstallJob {
  std::string updaterFolder;   // the installation folder, ending in "/"
  std::string downloadFolder;  // receives the package
  std::string applicationId;   // names the server's files
  std::string newUpdateId;     // the id as fetched; recorded after a complete install
  std::string iniPath;         // "Updater.ini" of the installation
};

// The status line's text, from the thread that runs the install.
using StatusHandler = std::function<void(const std::string&)>;

// Downloads, verifies and extracts the package; reports with the texts of
// UpdaterMessages. True after a complete install, which records the new id
// in the ini file ("LastUpdateID") as its last step. A download that is
// refused (too long), cut short, timed out or stalled reports slot 1; one
// canceled through control reports slot 2. Either leaves nothing behind.
bool InstallUpdate(const InstallJob& job, const StatusHandler& setStatus, InstallControl* control = nullptr);

}  // namespace update
