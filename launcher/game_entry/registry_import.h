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

// Where installers queue games for every user: the "Tavoro/registry" folder of
// the first system configuration folder ($XDG_CONFIG_DIRS, default /etc/xdg).
std::string MachineRegistryFolder();
// Per-user memory of the games taken from a machine-wide store that this user
// cannot empty (HKEY_CURRENT_USER of the user's own store): name -> path.
inline constexpr char kImportedKey[] = "Software\\Tavoro\\Velto\\imported";

// The same import from the machine-wide store, for a user who may not change
// it: games this user has already been given (same name and path, remembered
// in `user`) are skipped; when the key cannot be deleted the imported games are
// remembered instead, so that each reaches this user once.
//
//   platform::Registry user, machine(game_entry::MachineRegistryFolder());
//   game_entry::ImportRegistryGames(user, add);
//   game_entry::ImportMachineGames(machine, user, add);
void ImportMachineGames(platform::Registry& machine, platform::Registry& user,
                        const AddMethodCall& addMethod);

}  // namespace game_entry
