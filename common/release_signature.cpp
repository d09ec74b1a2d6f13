/*
 * Decides whether a file on disk matches the detached Ed25519 signature published beside its
 * download address. CheckReleaseSignature fetches the signature into memory with libcurl, then
 * maps the file and has libsodium verify it against the caller's public key. Each way to fail has
 * its own result, but only Verified means acceptance; the others are logged as a refusal and
 * returned to the caller, who has to act on them. The functions share no state of their own.
 */
#include "common/release_signature.h"

// Has to come before glib.h, which otherwise sets its own default domain for g_warning.
#define G_LOG_DOMAIN "Velto-Update"
#include <curl/curl.h>
#include <fcntl.h>
#include <glib.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace common {
namespace {

// Well above the 64 bytes of a signature, yet small enough to stop a wrong answer early. A
// 100-byte body is fetched and then found malformed; a 5000-byte one ends the transfer and counts
// as unavailable.
constexpr size_t kMaxSignatureFetch = 4096;

// curl may deliver the body in several pieces, so the limit is tested against what has been
// gathered so far plus the new piece, before anything is appended.
size_t CollectSmall(char* data, size_t size, size_t count, void* user) {
  auto* out = static_cast<std::string*>(user);
  const size_t total = size * count;
  if (out->size() + total > kMaxSignatureFetch) return 0;  // fails the transfer
  out->append(data, total);
  return total;
}

}  // namespace

const char* DescribeSignatureCheck(SignatureCheck check) {
  switch (check) {
    case SignatureCheck::Verified: return "the signature verifies";
    case SignatureCheck::SignatureUnavailable: return "its signature could not be fetched";
    case SignatureCheck::SignatureMalformed: return "its signature is not 64 bytes";
    case SignatureCheck::FileUnreadable: return "the file cannot be read";
    case SignatureCheck::Mismatch: return "its signature does not verify";
  }
  // Reached only by a value outside the enum. With no default case, the compiler can warn when a
  // new result has no text.
  return "unknown";
}

SignatureCheck VerifyFileSignature(const std::string& path, std::string_view signature,
                                   const PublicKey& key) {
  // Must come first: the verify call takes no signature length and reads a fixed 64 bytes from the
  // pointer.
  if (signature.size() != kSignatureSize) return SignatureCheck::SignatureMalformed;
  // A repeated call returns 1, not an error, so only a negative result is a failure.
  if (sodium_init() < 0) return SignatureCheck::Mismatch;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return SignatureCheck::FileUnreadable;
  struct stat st {};
  // Only a regular file has a size that can be relied on for the mapping; a folder or a pipe is
  // turned away.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return SignatureCheck::FileUnreadable;
  }
  const auto size = static_cast<size_t>(st.st_size);
  // mmap rejects a length of 0, so an empty file is verified through this valid pointer with size
  // 0 and no mapping.
  const unsigned char* data = reinterpret_cast<const unsigned char*>("");
  void* mapped = MAP_FAILED;
  if (size > 0) {
    mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) {
      ::close(fd);
      return SignatureCheck::FileUnreadable;
    }
    data = static_cast<const unsigned char*>(mapped);
  }
  ::close(fd);
  // The mapping outlives the closed descriptor and is released only after the result is known.
  const bool ok = crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()), data,
                                              size, key.data()) == 0;
  if (mapped != MAP_FAILED) ::munmap(mapped, size);
  return ok ? SignatureCheck::Verified : SignatureCheck::Mismatch;
}

std::optional<std::string> FetchSignature(const std::string& url) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return std::nullopt;
  const std::string address = url + ".sig";
  std::string body;
  curl_easy_setopt(curl.get(), CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 10L);
  // Without this, the body of a 404 page would come back as if it were the signature.
  curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
  // Keeps curl from using signals for its timeouts, which matters in a program with several
  // threads.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 20L);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, CollectSmall);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
  const CURLcode rc = curl_easy_perform(curl.get());
  if (rc != CURLE_OK) {
    g_warning("signature %s: %s", address.c_str(), curl_easy_strerror(rc));
    return std::nullopt;
  }
  return body;
}

SignatureCheck CheckReleaseSignature(const std::string& path, const std::string& url, const PublicKey& key) {
  const std::optional<std::string> signature = FetchSignature(url);
  const SignatureCheck check =
      signature ? VerifyFileSignature(path, *signature, key) : SignatureCheck::SignatureUnavailable;
  if (check != SignatureCheck::Verified)
    g_warning("%s from %s is refused: %s", path.c_str(), url.c_str(), DescribeSignatureCheck(check));
  return check;
}

}  // namespace common
