#pragma once
// Games that an installer queued for the launcher in the registry store:
// string values (name -> game path) under the import key of the machine root.
// Each is handed to the page's AddMethod once; then the key is deleted.
#include <functional>
#include <string>

#include "platform/registry.h"

namespace game_entry {

inline constexpr char kImportKey[] = "Software\\Tavoro\\Velto\\addnew";
// Longer names or paths are skipped (Windows' 260-character buffers).
inline constexpr size_t kMaxImportChars = 259;

// AddMethod(path, type, name) of the main page; type "1" is a local game.
using AddMethodCall =
    std::function<void(const std::string& path, const std::string& type, const std::string& name)>;

// Calls addMethod(data, "1", name) for each string value of the key in stored
// order, skipping values that are not strings or whose name or data is longer
// than kMaxImportChars characters, then deletes the key. Does nothing when
// the key is missing.
void ImportRegistryGames(platform::Registry& registry, const AddMethodCall& addMethod);

}  // namespace game_entry
