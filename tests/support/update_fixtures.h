#pragma once
// Fixtures of the update tests: an update server of the test's own on
// 127.0.0.1 (tests/updater/update_server.py, files from a folder, with
// spoiled answers on request), zip packages built in memory, and a signing
// key of the tests' own.
//
//   UpdateServer server;                           // serves server.Root()
//   server.Put("KOV-UID.txt", "42\r\n");           // updates/KOV-UID.txt
//   server.Spoil("KOV-UZIP.zip", "short");         // see update_server.py
//   server.Address()                               // "127.0.0.1:<port>"
#include <sys/types.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

// A port on 127.0.0.1 that nothing listens on.
int FreePort();

class UpdateServer {
 public:
  UpdateServer();
  ~UpdateServer();  // stops the server
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  bool Running() const { return m_port > 0; }
  int Port() const { return m_port; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }
  // A file under "updates/".
  void Put(const std::string& name, const std::string& bytes);
  void Remove(const std::string& name);
  // The answer for that file is spoiled: "no-length", "short", "stall",
  // "stall-head", "slow", "huge-length", "trickle" (see update_server.py).
  void Spoil(const std::string& name, const std::string& mode);
  // The requests so far, as "method\tpath\tagent\taccept".
  std::vector<std::string> Requests() const;

 private:
  TempFolder m_root;
  pid_t m_pid = -1;
  int m_port = 0;
};

struct ZipEntry {
  std::string name;
  std::string bytes;
  std::optional<unsigned> mode;  // permission bits stored for Unix; none: no mode stored
  bool symlink = false;          // stored as a symbolic link to bytes
};
// A zip archive holding the entries in their order.
std::string MakeZip(const std::vector<ZipEntry>& entries);

// The tests' signing key (never the release key).
struct TestKey {
  std::array<unsigned char, 32> publicKey;
  std::array<unsigned char, 64> secretKey;
  std::string PublicHex() const;
};
// A key from a seed byte: the same seed gives the same key.
TestKey MakeTestKey(unsigned char seed = 1);
// The signature file of a package offered under id to the program appId:
// 64 raw bytes.
std::string SignPackage(const TestKey& key, const std::string& id, const std::string& package,
                        const std::string& appId = "KOV");
// An update id above the build's own release id (by step, at least 1).
std::string NewerThanRelease(long long step = 1);
