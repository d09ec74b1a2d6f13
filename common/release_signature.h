#pragma once
// Detached Ed25519 signatures of release files. A signed file at an address
// has its signature at the same address + ".sig": the 64 signature bytes as
// they are (`velto-sign sign` writes them). The signature covers the whole
// file.
//
//   if (auto key = common::UpdatePublicKey()) {
//     auto check = common::CheckReleaseSignature(path, url, *key);
//     if (check != common::SignatureCheck::Verified) { ...refuse, tell the user... }
//   }
#include <optional>
#include <string>
#include <string_view>

#include "common/update_public_key.h"

namespace common {

inline constexpr size_t kSignatureSize = 64;

enum class SignatureCheck {
  Verified,
  SignatureUnavailable,  // url + ".sig" could not be fetched
  SignatureMalformed,    // not 64 bytes
  FileUnreadable,
  Mismatch,  // the signature does not verify: a changed or foreign file
};
const char* DescribeSignatureCheck(SignatureCheck check);

// Verifies `signature` over the whole content of the file at `path`.
SignatureCheck VerifyFileSignature(const std::string& path, std::string_view signature, const PublicKey& key);

// GET url + ".sig" (following redirects, status 200, at most 4 KiB);
// nullopt when that fails. Blocks the calling thread while it lasts.
std::optional<std::string> FetchSignature(const std::string& url);

// Fetches the signature beside `url` and verifies the file with it; logs a
// warning with the reason when it does not verify.
SignatureCheck CheckReleaseSignature(const std::string& path, const std::string& url, const PublicKey& key);

}  // namespace common
