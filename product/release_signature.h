#pragma once
// Signatures of release files. A signed file at an address has its
// signature at the same address + ".sig": a short text that `velto-sign
// sign` writes,
//
//   velto-signature 2
//   version V1.0.6
//   size 734003
//   sha256 <64 hex digits of the file's SHA-256>
//   signature <128 hex digits: Ed25519 over the lines above, byte for byte>
//
// so the signature covers the release's version together with the file's
// size and digest: a signed file cannot be passed off as another version.
// The 64 raw bytes that velto-sign wrote before (a signature of the file's
// bytes alone, naming no version) are refused as Unversioned: sign again.
//
//   if (auto key = common::UpdatePublicKey()) {
//     auto signature = common::FetchSignature(url);  // on a worker thread
//     auto result = common::VerifyFileSignature(path, signature.value_or(""), *key);
//     if (result.check != common::SignatureCheck::Verified) { ...refuse, tell the user... }
//     ...compare result.version with the installed version...
//   }
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "product/update_public_key.h"

namespace common {

inline constexpr size_t kSignatureSize = 64;

enum class SignatureCheck {
  Verified,
  SignatureUnavailable,  // url + ".sig" could not be fetched
  SignatureMalformed,    // not the text above, or a signature that is not 64 bytes
  Unversioned,           // the old 64-byte form: no version is signed
  FileUnreadable,
  Mismatch,     // the signature does not verify: changed lines or a foreign key
  FileDiffers,  // the lines verify, but the file is not the one they name
};
const char* DescribeSignatureCheck(SignatureCheck check);

struct SignatureResult {
  SignatureCheck check = SignatureCheck::SignatureMalformed;
  std::string version;  // the signed version, when Verified
};

// The lines that the signature covers (each ending in "\n").
std::string SignedStatement(const std::string& version, uint64_t size, const std::string& sha256Hex);

// A release version: "V" (or "v", or nothing) and one to four numbers joined
// by "." ("V1.0.5"); nullopt for anything else.
std::optional<std::vector<uint32_t>> ParseReleaseVersion(std::string_view text);
// <0, 0, >0 as `a` is older than, the same as or newer than `b` (missing
// numbers count as 0); nullopt when either does not parse.
std::optional<int> CompareReleaseVersions(std::string_view a, std::string_view b);

// SHA-256 of the file, 64 lowercase hex digits; nullopt when unreadable.
std::optional<std::string> FileSha256(const std::string& path);

// Checks `signatureText` (a ".sig" as served) against the file at `path`.
SignatureResult VerifyFileSignature(const std::string& path, std::string_view signatureText,
                                    const PublicKey& key);

// GET url + ".sig" (following redirects, status 200, at most 4 KiB, 60 s in
// all); nullopt when that fails. Blocks the calling thread while it lasts:
// never call it on a UI thread.
std::optional<std::string> FetchSignature(const std::string& url);

// FetchSignature, then VerifyFileSignature; logs a warning with the reason
// when it does not verify. Blocks like FetchSignature.
SignatureResult CheckReleaseSignature(const std::string& path, const std::string& url, const PublicKey& key);

}  // namespace common
