#pragma once
// The Ed25519 public key that signs releases: the updater fetched by the
// launcher and the release archive fetched by the updater are used only when
// the detached signature served beside them verifies with it
// (release_signature.h).
//
// The key is a setting of the build (VELTO_UPDATE_PUBLIC_KEY, 64 hex digits,
// printed by `velto-sign keygen`). A build without one is a development
// build: nothing is verified, unless VELTO_UPDATE_PUBLIC_KEY is set in the
// environment (the tests sign with a key made at test time). The
// environment can only add the check, never replace the build's key.
//
//   if (auto key = common::UpdatePublicKey()) { ...verify with *key... }
#include <array>
#include <optional>
#include <string_view>

namespace common {

using PublicKey = std::array<unsigned char, 32>;

std::optional<PublicKey> UpdatePublicKey();

// 64 hex digits (either case); nullopt for anything else.
std::optional<PublicKey> ParsePublicKey(std::string_view hex);

}  // namespace common
