// Decides whether a file on disk is the release that its signature text names.
// CheckReleaseSignature downloads the text and hands it to VerifyFileSignature, which reads the
// fields in their fixed order, checks the Ed25519 signature over the bytes before the signature
// line, and only then hashes the file. A version string leaves here only together with Verified.
// The functions share no state, so concurrent checks do not disturb each other's results.
#define G_LOG_DOMAIN "Velto-Update"
#include "product/release_signature.h"

#include "platform/curl_fetch.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <glib.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <memory>

namespace common {
namespace {

// The limit is on the whole body: 4000 bytes held plus a piece of 96 still pass, a piece of 97
// fails the fetch.
constexpr size_t kMaxSignatureFetch = 4096;
constexpr char kMagic[] = "velto-signature 2\n";
constexpr char kSignatureField[] = "signature ";

// libcurl may deliver one body in several pieces, so each call appends to the same string.
// Returning fewer bytes than were offered is how a write callback tells libcurl to stop.
size_t CollectSmall(char* data, size_t size, size_t count, void* user) {
  auto* out = static_cast<std::string*>(user);
  const size_t total = size * count;
  if (out->size() + total > kMaxSignatureFetch) return 0;  // fails the transfer
  out->append(data, total);
  return total;
}

// "name value\n" at `pos`: the value, and `pos` moved past the line.
std::optional<std::string_view> Field(std::string_view text, size_t& pos, std::string_view name) {
  // The space is part of the comparison, so "sizes 5" is not taken for the field "size". On any
  // failure `pos` stays where it was.
  if (text.substr(pos, name.size() + 1) != std::string(name) + " ") return std::nullopt;
  const size_t end = text.find('\n', pos);
  if (end == std::string_view::npos) return std::nullopt;
  // For "size 42\n" at 0 the newline is at 7, so the value starts at 5 and has 7 - 0 - 4 - 1 = 2
  // characters.
  const std::string_view value = text.substr(pos + name.size() + 1, end - pos - name.size() - 1);
  pos = end + 1;
  return value;
}

// Upper case is refused because the digest is later compared as text with GLib's lowercase one.
bool IsLowerHex(std::string_view text, size_t digits) {
  if (text.size() != digits) return false;
  for (char c : text)
    if (!g_ascii_isxdigit(c) || g_ascii_isupper(c)) return false;
  return true;
}

}  // namespace

// The texts finish the sentence "... is refused: " in CheckReleaseSignature's warning. The switch
// has no default, so a compiler can warn about a value without a text.
const char* DescribeSignatureCheck(SignatureCheck check) {
  switch (check) {
    case SignatureCheck::Verified: return "the signature verifies";
    case SignatureCheck::SignatureUnavailable: return "its signature could not be fetched";
    case SignatureCheck::SignatureMalformed: return "its signature is not a velto-signature 2 of 64 bytes";
    case SignatureCheck::Unversioned: return "its signature is the old form that names no version";
    case SignatureCheck::FileUnreadable: return "the file cannot be read";
    case SignatureCheck::Mismatch: return "its signature does not verify";
    case SignatureCheck::FileDiffers: return "it is not the file its signature names";
  }
  return "unknown";
}

// These must stay byte for byte the lines that VerifyFileSignature passes to the signature check;
// another order or spacing makes signatures over this text fail.
std::string SignedStatement(const std::string& version, uint64_t size, const std::string& sha256Hex) {
  return std::string(kMagic) + "version " + version + "\nsize " + std::to_string(size) + "\nsha256 " +
         sha256Hex + "\n";
}

std::optional<std::vector<uint32_t>> ParseReleaseVersion(std::string_view text) {
  if (!text.empty() && (text[0] == 'V' || text[0] == 'v')) text.remove_prefix(1);
  std::vector<uint32_t> numbers;
  while (true) {
    uint32_t n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    // An empty number ("1." or "1..2"), one above 4294967295 and a fifth number all end here.
    // "V1.0.6" gives {1, 0, 6}.
    if (error != std::errc() || end == text.data() || numbers.size() == 4) return std::nullopt;
    numbers.push_back(n);
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    if (text.empty()) return numbers;
    if (text[0] != '.') return std::nullopt;
    text.remove_prefix(1);
  }
}

std::optional<int> CompareReleaseVersions(std::string_view a, std::string_view b) {
  auto left = ParseReleaseVersion(a), right = ParseReleaseVersion(b);
  if (!left || !right) return std::nullopt;
  left->resize(4, 0);
  right->resize(4, 0);
  return *left < *right ? -1 : *left == *right ? 0 : 1;
}

std::optional<std::string> FileSha256(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  g_autoptr(GChecksum) sum = g_checksum_new(G_CHECKSUM_SHA256);
  std::vector<guchar> buffer(1 << 16);
  ssize_t n = 0;
  while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) g_checksum_update(sum, buffer.data(), n);
  ::close(fd);
  // read gives 0 at the end of the file and a negative value on an error, so a digest of a partly
  // read file is never returned. An empty file still has a digest.
  if (n < 0) return std::nullopt;
  return std::string(g_checksum_get_string(sum));
}

SignatureResult VerifyFileSignature(const std::string& path, std::string_view text, const PublicKey& key) {
  if (!text.starts_with(kMagic))
    return {text.size() == kSignatureSize ? SignatureCheck::Unversioned : SignatureCheck::SignatureMalformed};
  // sizeof counts the terminating NUL, so this is 18, the first byte after the magic line.
  size_t pos = sizeof kMagic - 1;
  // Each field is read only when the one before it was found, so a non-null `signature` below
  // proves that all four are there and may be dereferenced.
  const auto version = Field(text, pos, "version");
  const auto size = version ? Field(text, pos, "size") : std::nullopt;
  const auto sha256 = size ? Field(text, pos, "sha256") : std::nullopt;
  // The signed bytes run from the magic line through the newline of the sha256 line; the signature
  // line itself cannot be covered.
  const size_t signedEnd = pos;
  const auto signature = sha256 ? Field(text, pos, "signature") : std::nullopt;
  uint64_t fileSize = 0;
  // Requiring `pos` to be at the end refuses anything after the signature line, which the
  // signature would not cover.
  if (!signature || pos != text.size() || !ParseReleaseVersion(*version) || !IsLowerHex(*sha256, 64) ||
      std::from_chars(size->data(), size->data() + size->size(), fileSize).ptr != size->data() + size->size())
    return {SignatureCheck::SignatureMalformed};
  // Exactly 64 bytes: a shorter or longer signature is refused for its
  // length, whatever its first 64 bytes are.
  unsigned char bytes[kSignatureSize] = {};
  size_t decoded = 0;
  if (signature->size() != 2 * kSignatureSize ||
      sodium_hex2bin(bytes, sizeof bytes, signature->data(), signature->size(), nullptr, &decoded, nullptr) !=
          0 ||
      decoded != kSignatureSize)
    return {SignatureCheck::SignatureMalformed};
  // sodium_init returns 1 when it already ran, so only a negative value is a failure; that too
  // ends in a refusal.
  if (sodium_init() < 0 ||
      crypto_sign_verify_detached(bytes, reinterpret_cast<const unsigned char*>(text.data()), signedEnd,
                                  key.data()) != 0)
    return {SignatureCheck::Mismatch};
  // Until here the named digest and size were only claims; with the signature verified they can
  // judge the file.
  const std::optional<std::string> digest = FileSha256(path);
  if (!digest) return {SignatureCheck::FileUnreadable};
  struct stat st {};
  if (*digest != *sha256 || ::stat(path.c_str(), &st) != 0 || static_cast<uint64_t>(st.st_size) != fileSize)
    return {SignatureCheck::FileDiffers};
  return {SignatureCheck::Verified, std::string(*version)};
}

std::optional<std::string> FetchSignature(const std::string& url) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return std::nullopt;
  const std::string address = url + ".sig";
  std::string body;
  // Without a successful setup nothing is sent. `body` is passed by address below and has to
  // outlive curl_easy_perform.
  if (!platform::SetUpFetch(curl.get(), {.url = address, .totalSeconds = 60})) return std::nullopt;
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, CollectSmall);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
  const CURLcode rc = curl_easy_perform(curl.get());
  // Whatever part of the body arrived before the failure is dropped, not returned.
  if (rc != CURLE_OK) {
    g_warning("signature %s: %s", address.c_str(), curl_easy_strerror(rc));
    return std::nullopt;
  }
  return body;
}

SignatureResult CheckReleaseSignature(const std::string& path, const std::string& url, const PublicKey& key) {
  const std::optional<std::string> signature = FetchSignature(url);
  // Without a signature text the file is not opened at all.
  const SignatureResult result = signature ? VerifyFileSignature(path, *signature, key)
                                           : SignatureResult{SignatureCheck::SignatureUnavailable};
  if (result.check != SignatureCheck::Verified)
    g_warning("%s from %s is refused: %s", path.c_str(), url.c_str(), DescribeSignatureCheck(result.check));
  return result;
}

}  // namespace common
