// velto-sign: makes the release key and signs release files. Not shipped;
// the person who publishes a release runs it.
//
//   velto-sign keygen SECRET_KEY_FILE    writes a new secret key (mode 0600) and
//                                        prints the public key for the build's
//                                        VELTO_UPDATE_PUBLIC_KEY
//   velto-sign public SECRET_KEY_FILE    prints the public key again
//   velto-sign sign SECRET_KEY_FILE VERSION FILE...   writes FILE.sig beside
//                                        each file, naming it as release VERSION
//   velto-sign verify PUBLIC_KEY FILE [SIGNATURE]   0 when it verifies; prints
//                                        the signed version
//
// A signature (product/release_signature.h) covers the version with the
// file's size and SHA-256, and is served at the file's address + ".sig".
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "product/release_signature.h"
#include "product/update_public_key.h"

namespace {

// Replaces `out` with the file's raw bytes. An empty file counts as read and gives an empty
// string, so callers judge the content themselves.
bool ReadAll(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Writes a ".tmp" file beside the target, syncs it and renames it over the target, so a reader of
// `path` sees the former content or the complete new one. A file already at `path` is replaced.
bool WriteNew(const std::string& path, const void* data, size_t size, mode_t mode) {
  const std::string tmp = path + ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  const bool ok = ::write(fd, data, size) == static_cast<ssize_t>(size) && ::fsync(fd) == 0;
  // close comes first in the chain so that the descriptor is released even when the write failed.
  // The rename runs only after write, fsync and close have all succeeded.
  return (::close(fd) == 0) && ok && ::rename(tmp.c_str(), path.c_str()) == 0;
}

std::string Hex(const unsigned char* data, size_t size) {
  // sodium_bin2hex also writes a NUL, which needs room and is then dropped: a 32-byte key takes a
  // 65-byte buffer and returns 64 digits.
  std::string hex(size * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), data, size);
  hex.pop_back();
  return hex;
}

// The key file holds raw bytes, not hex, and only its length is checked. One added newline makes
// it 65 bytes instead of 64, and it is refused.
bool ReadSecretKey(const std::string& path, std::string& key) {
  if (!ReadAll(path, key) || key.size() != crypto_sign_SECRETKEYBYTES) {
    std::fprintf(stderr, "velto-sign: %s is not a secret key of velto-sign keygen\n", path.c_str());
    return false;
  }
  return true;
}

// libsodium's Ed25519 secret key contains the public key, so the secret file alone is enough.
// `secret` must have its full length, which ReadSecretKey has checked.
std::string PublicOf(const std::string& secret) {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  crypto_sign_ed25519_sk_to_pk(pk, reinterpret_cast<const unsigned char*>(secret.data()));
  return Hex(pk, sizeof pk);
}

int Keygen(const std::string& path) {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(pk, sk);
  const bool ok = WriteNew(path, sk, sizeof sk, 0600);
  // Wiped before the result is looked at, so both the failure and the success path leave no key on
  // the stack.
  sodium_memzero(sk, sizeof sk);
  if (!ok) {
    std::perror(path.c_str());
    return 1;
  }
  std::printf("%s\n", Hex(pk, sizeof pk).c_str());
  return 0;
}

// Returns 2 for a malformed version, before the key is read, and 1 when the key or at least one
// file fails. A bad file doesn't stop the rest: with the second of three missing, the other two
// are still signed and the result is 1.
int Sign(const std::string& keyPath, const std::string& version, int count, char** files) {
  if (!common::ParseReleaseVersion(version)) {
    std::fprintf(stderr, "velto-sign: %s is not a version like V1.0.6\n", version.c_str());
    return 2;
  }
  std::string secret;
  if (!ReadSecretKey(keyPath, secret)) return 1;
  int status = 0;
  for (int i = 0; i < count; ++i) {
    struct stat st {};
    const std::optional<std::string> digest = common::FileSha256(files[i]);
    if (!digest || ::stat(files[i], &st) != 0) {
      std::perror(files[i]);
      status = 1;
      continue;
    }
    const std::string statement =
        common::SignedStatement(version, static_cast<uint64_t>(st.st_size), *digest);
    unsigned char sig[crypto_sign_BYTES];
    // The length output is null because a detached Ed25519 signature has a fixed size,
    // crypto_sign_BYTES.
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(statement.data()),
                         statement.size(), reinterpret_cast<const unsigned char*>(secret.data()));
    // The signature covers `statement` alone; its own line is appended afterwards, as 128 hex
    // digits for 64 bytes.
    const std::string text = statement + "signature " + Hex(sig, sizeof sig) + "\n";
    if (!WriteNew(std::string(files[i]) + ".sig", text.data(), text.size(), 0644)) {
      std::perror(files[i]);
      status = 1;
    }
  }
  sodium_memzero(secret.data(), secret.size());
  return status;
}

// Returns 0 when the signature verifies, 1 when the check gives another result, and 2 when the key
// can't be parsed or the signature file can't be read.
int Verify(const std::string& publicHex, const std::string& file, const std::string& sigPath) {
  const auto key = common::ParsePublicKey(publicHex);
  std::string sig;
  if (!key || !ReadAll(sigPath, sig)) {
    std::fprintf(stderr, "velto-sign: bad public key or no %s\n", sigPath.c_str());
    return 2;
  }
  const auto result = common::VerifyFileSignature(file, sig, *key);
  std::printf("%s: %s%s%s\n", file.c_str(), common::DescribeSignatureCheck(result.check),
              result.version.empty() ? "" : ", version ", result.version.c_str());
  return result.check == common::SignatureCheck::Verified ? 0 : 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: velto-sign keygen SECRET_KEY_FILE\n"
               "       velto-sign public SECRET_KEY_FILE\n"
               "       velto-sign sign SECRET_KEY_FILE VERSION FILE...\n"
               "       velto-sign verify PUBLIC_KEY FILE [SIGNATURE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // sodium_init returns 1 when it has already run, so only a negative value is a failure. The argc
  // test guarantees that argv[1] and argv[2] exist for the code below.
  if (sodium_init() < 0 || argc < 3) return Usage();
  const std::string command = argv[1];
  if (command == "keygen" && argc == 3) return Keygen(argv[2]);
  if (command == "public" && argc == 3) {
    std::string secret;
    if (!ReadSecretKey(argv[2], secret)) return 1;
    std::printf("%s\n", PublicOf(secret).c_str());
    return 0;
  }
  // The files start at argv[4]: "sign KEY V1.0.6 a b" has argc 6, which gives a count of 2.
  if (command == "sign" && argc >= 5) return Sign(argv[2], argv[3], argc - 4, argv + 4);
  if (command == "verify" && (argc == 4 || argc == 5))
    return Verify(argv[2], argv[3], argc == 5 ? argv[4] : std::string(argv[3]) + ".sig");
  return Usage();
}
