/*
 * Test fixtures for the updater. UpdateServer forks update_server.py to serve its own TempFolder
 * and learns the port from the script's first line of output. Put, Remove and Spoil change files
 * below updates/ for the running server, and Requests reads the request log the server writes into
 * the same folder. MakeZip builds a package in memory, with Unix modes or symbolic links where
 * asked. MakeTestKey and SignPackage give a deterministic Ed25519 key and a signature over the app
 * id, the update id and the package bytes.
 */
#include "support/update_fixtures.h"

#include <arpa/inet.h>
#include <minizip/zip.h>
#include <netinet/in.h>
#include <signal.h>
#include <sodium.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "updater/update_client.h"

#ifndef KEL_SOURCE_DIR
#error KEL_SOURCE_DIR must name the source tree
#endif

int FreePort() {
  // Binding to port 0 lets the kernel pick a free loopback port. getsockname reads it back, and
  // the socket is closed at once, so nothing listens on it afterwards.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

UpdateServer::UpdateServer() {
  std::filesystem::create_directories(m_root.Path() + "updates");
  int out[2];
  if (pipe(out) != 0) return;
  const std::string script = std::string(KEL_SOURCE_DIR) + "/tests/updater/update_server.py";
  const std::string root = m_root.Path();
  m_pid = fork();
  if (m_pid == 0) {
    // The server goes with the test, however the test ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execlp("python3", "python3", script.c_str(), root.c_str(), "--lifetime", "600", nullptr);
    // 127 is reached only if exec fails. The pipe then closes with no line, so m_port stays 0 and
    // Running() is false.
    _exit(127);
  }
  close(out[1]);
  // The first line is the port; the server is listening once it is written.
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  m_port = std::atoi(line.c_str());
}

UpdateServer::~UpdateServer() {
  if (m_pid > 0) {
    // waitpid reaps the killed child, so no zombie is left behind.
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
}

void UpdateServer::Put(const std::string& name, const std::string& bytes) {
  m_root.Write("updates/" + name, bytes);
}

void UpdateServer::Remove(const std::string& name) {
  std::error_code ec;
  std::filesystem::remove(m_root.Path() + "updates/" + name, ec);
}

void UpdateServer::Spoil(const std::string& name, const std::string& mode) {
  // A sidecar file, "name.mode", holds the mode the server reads for that file. Remove deletes
  // only the file itself.
  m_root.Write("updates/" + name + ".mode", mode);
}

std::vector<std::string> UpdateServer::Requests() const {
  std::vector<std::string> lines;
  std::ifstream in(m_root.Path() + "requests.log");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string MakeZip(const std::vector<ZipEntry>& entries) {
  // minizip writes to a path, so the archive goes to a temporary file that is read back and
  // unlinked.
  char name[] = "/tmp/kel-zip-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return "";
  close(fd);
  zipFile zip = zipOpen64(name, APPEND_STATUS_CREATE);
  for (const ZipEntry& e : entries) {
    zip_fileinfo info{};
    int versionMadeBy = 20;  // made on FAT: no permission bits
    if (e.mode || e.symlink) {
      versionMadeBy = (3 << 8) | 20;  // made on Unix
      const unsigned type = e.symlink ? S_IFLNK : (e.name.back() == '/' ? S_IFDIR : S_IFREG);
      // The upper 16 bits hold the Unix st_mode. Mode 0755 on a plain file gives
      // (0100000|0755)<<16, and a symbolic link without a mode gets 0777. A trailing "/" makes the
      // entry a folder.
      info.external_fa = static_cast<uLong>(type | (e.mode ? *e.mode : 0777)) << 16;
    }
    zipOpenNewFileInZip4_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr,
                            0, versionMadeBy, 0, 0);
    zipWriteInFileInZip(zip, e.bytes.data(), static_cast<unsigned>(e.bytes.size()));
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  unlink(name);
  return s.str();
}

std::string TestKey::PublicHex() const {
  std::string hex;
  char two[3];
  // Each byte becomes two lowercase hex digits, so 32 bytes give 64 characters. two holds two
  // digits and the NUL.
  for (unsigned char b : publicKey) {
    snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  return hex;
}

TestKey MakeTestKey(unsigned char seed) {
  if (sodium_init() < 0) abort();
  unsigned char bytes[crypto_sign_SEEDBYTES];
  // The 32-byte seed is the seed byte repeated, and crypto_sign_seed_keypair is deterministic, so
  // a seed always gives the same key.
  for (unsigned char& b : bytes) b = seed;
  TestKey key{};
  crypto_sign_seed_keypair(key.publicKey.data(), key.secretKey.data(), bytes);
  return key;
}

std::string SignPackage(const TestKey& key, const std::string& id, const std::string& package,
                        const std::string& appId) {
  crypto_sign_state state;
  // The init, update and final_create calls give libsodium's Ed25519ph. The signed message is
  // appId, a newline, id, a newline, then the package, such as "KOV\n42\n" followed by the zip, so
  // a signature holds for only one app and one id.
  crypto_sign_init(&state);
  const std::string head = appId + "\n" + id + "\n";
  crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(head.data()), head.size());
  crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(package.data()), package.size());
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_final_create(&state, signature, nullptr, key.secretKey.data());
  return std::string(reinterpret_cast<char*>(signature), sizeof signature);
}

// The result is the build's release id plus step, as a decimal string.
std::string NewerThanRelease(long long step) { return std::to_string(update::BuildReleaseId() + step); }
