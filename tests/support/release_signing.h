#pragma once
// Signing in the tests, as velto-sign does: a key pair made now and the
// ".sig" text of some bytes (product/release_signature.h), with its
// signature's bytes given apart so that a test can change just them.
#include <sodium.h>

#include <cstdlib>
#include <string>

#include "product/release_signature.h"
#include "product/update_public_key.h"

namespace testing_support {

struct ReleaseKey {
  ReleaseKey() {
    if (sodium_init() < 0) std::abort();
    crypto_sign_keypair(publicKey.data(), secret);
  }
  // The Ed25519 signature of `text`: 64 raw bytes.
  std::string SignBytes(const std::string& text) const {
    std::string sig(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(text.data()), text.size(), secret);
    return sig;
  }
  // The ".sig" text of a file holding `data`, naming `version`.
  std::string SignatureText(const std::string& data, const std::string& version) const {
    const std::string statement = Statement(data, version);
    return statement + "signature " + Hex(SignBytes(statement)) + "\n";
  }
  static std::string Statement(const std::string& data, const std::string& version) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    return common::SignedStatement(version, data.size(),
                                   Hex(std::string(reinterpret_cast<const char*>(digest), sizeof digest)));
  }
  static std::string Hex(const std::string& bytes) {
    std::string hex(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                   bytes.size());
    hex.pop_back();
    return hex;
  }

  common::PublicKey publicKey{};
  unsigned char secret[crypto_sign_SECRETKEYBYTES];
};

}  // namespace testing_support
