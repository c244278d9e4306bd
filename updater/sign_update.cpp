// kel-sign-update: signs an update package for the updater.
//
//   kel-sign-update [--app APP-ID] SECRET-KEY-FILE UPDATE-ID PACKAGE > KOV-UZIP.zip.sig
//   kel-sign-update --new-key SECRET-KEY-FILE       (prints the public key)
//
// The secret key file holds 128 hex digits (libsodium's Ed25519 secret key);
// the signature printed is 128 hex digits, an Ed25519ph signature over the
// application id (KOV, the player, unless --app names another), a line
// feed, the update id, a line feed and the package's bytes, as the updater
// checks it. The update id is the one the release is published under: the
// RELEASE_ID its build was made with.
#include <sodium.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Hex(const unsigned char* bytes, size_t size) {
  std::string hex;
  char two[3];
  for (size_t i = 0; i < size; ++i) {
    snprintf(two, sizeof two, "%02x", bytes[i]);
    hex += two;
  }
  return hex;
}

int Usage() {
  fprintf(stderr,
          "usage: kel-sign-update [--app APP-ID] SECRET-KEY-FILE UPDATE-ID PACKAGE\n"
          "       kel-sign-update --new-key SECRET-KEY-FILE\n"
          "Prints the signature of PACKAGE, offered under UPDATE-ID to the program\n"
          "APP-ID (default KOV, the player), for APP-ID-UZIP.zip.sig on the server.\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (sodium_init() < 0) return 1;
  if (argc == 3 && std::string(argv[1]) == "--new-key") {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    umask(077);
    std::ofstream out(argv[2], std::ios::trunc);
    out << Hex(sk, sizeof sk) << "\n";
    if (!out) return 1;
    printf("%s\n", Hex(pk, sizeof pk).c_str());
    return 0;
  }
  std::string appId = "KOV";
  if (argc >= 3 && std::string(argv[1]) == "--app") {
    appId = argv[2];
    argv += 2;
    argc -= 2;
  }
  if (argc != 4) return Usage();
  const std::string updateId = argv[2];
  const auto hasLineEnd = [](const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
  };
  if (appId.empty() || hasLineEnd(appId) || updateId.empty() || hasLineEnd(updateId)) {
    fprintf(stderr, "kel-sign-update: the application id and the update id are one line each\n");
    return Usage();
  }
  std::ifstream keyFile(argv[1]);
  std::string keyHex;
  keyFile >> keyHex;
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  size_t length = 0;
  if (sodium_hex2bin(sk, sizeof sk, keyHex.c_str(), keyHex.size(), nullptr, &length, nullptr) != 0 ||
      length != sizeof sk) {
    fprintf(stderr, "kel-sign-update: %s holds no secret key\n", argv[1]);
    return 1;
  }
  std::ifstream package(argv[3], std::ios::binary);
  if (!package) {
    fprintf(stderr, "kel-sign-update: cannot read %s\n", argv[3]);
    return 1;
  }
  crypto_sign_state state;
  crypto_sign_init(&state);
  // What the updater's VerifyPackage reads before the package's bytes.
  const std::string head = appId + "\n" + updateId + "\n";
  crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(head.data()), head.size());
  char buffer[65536];
  while (package.read(buffer, sizeof buffer) || package.gcount() > 0)
    crypto_sign_update(&state, reinterpret_cast<unsigned char*>(buffer),
                       static_cast<size_t>(package.gcount()));
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_final_create(&state, signature, nullptr, sk);
  sodium_memzero(sk, sizeof sk);
  printf("%s\n", Hex(signature, sizeof signature).c_str());
  return 0;
}
