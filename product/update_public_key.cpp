/*
 * Turns 64 hex digits into the 32 bytes of the release key and picks where the digits come from:
 * the build's own setting if it is not empty, otherwise the test hook.
 */
#include "product/update_public_key.h"

#include "common/test_hooks.h"

#ifndef VELTO_UPDATE_PUBLIC_KEY
#error "the build defines the release key (common/CMakeLists.txt)"
#endif

namespace common {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<PublicKey> ParsePublicKey(std::string_view hex) {
  PublicKey key{};
  if (hex.size() != key.size() * 2) return std::nullopt;
  for (size_t i = 0; i < key.size(); ++i) {
    const int high = HexValue(hex[2 * i]), low = HexValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // The first digit is the upper half of the byte: "4f" gives 4 << 4 | 15 = 79.
    key[i] = static_cast<unsigned char>(high << 4 | low);
  }
  return key;
}

std::optional<PublicKey> UpdatePublicKey() {
  constexpr std::string_view kBuildKey = VELTO_UPDATE_PUBLIC_KEY;
  // Kept in a local because `text` may point into it until the parsing is done.
  const std::string hook = common::test_hooks::UpdatePublicKey().value_or("");
  const std::string_view text = !kBuildKey.empty() ? kBuildKey : std::string_view(hook);
  if (text.empty()) return std::nullopt;
  // A key that does not parse still asks for the check: nothing verifies
  // with the all-zero key (libsodium refuses it).
  return ParsePublicKey(text).value_or(PublicKey{});
}

}  // namespace common
