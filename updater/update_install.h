#pragma once
// The install of an update package, as the updater's worker runs it: the
// package is downloaded from the update server into the download folder,
// checked to be genuine, and extracted over the installation folder.
//
// A package is genuine when the signature file beside it on the server
// ("updates/" + application id + "-UZIP.zip.sig", 64 bytes, raw or as 128
// hex digits) is an Ed25519ph signature, by the key the updater holds, over
// the update id as fetched, a line feed, and the package's bytes. The id is
// part of what is signed, so an old package cannot be offered as a newer
// one. The key is built in; "UpdatePublicKey" in section "Config" of
// "Updater.ini" (64 hex digits) replaces it.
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
// Whether signature signs updateId + "\n" + the bytes of the file at packagePath.
bool VerifyPackage(const std::string& packagePath, const std::string& updateId, const Signature& signature,
                   const PublicKey& key);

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
// in the ini file ("LastUpdateID") as its last step.
bool InstallUpdate(const InstallJob& job, const StatusHandler& setStatus);

}  // namespace update
