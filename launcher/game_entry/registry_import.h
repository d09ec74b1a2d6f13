#pragma once
// Games that an installer queued for the launcher in the registry store:
// string values (name -> game path) under the import key of the machine root.
// Each is handed to the page's AddMethod once; a game leaves the queue only
// once the library on disk holds it, so that nothing queued is lost when the
// library cannot be read or saved.
//
//   game_entry::ImportRegistryGames(registry, addMethod,
//       [&] { return game_entry::LibraryPaths(gameDataIni); });
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "platform/registry.h"

namespace game_entry {

inline constexpr char kImportKey[] = "Software\\Tavoro\\Velto\\addnew";
// Longer names or paths are skipped (Windows' 260-character buffers).
inline constexpr size_t kMaxImportChars = 259;

// AddMethod(path, type, name) of the main page; type "1" is a local game.
using AddMethodCall =
    std::function<void(const std::string& path, const std::string& type, const std::string& name)>;
// The game paths that the library on disk holds (as LibraryPathKey gives
// them), nullopt when it cannot be read.
using LibraryPathsCall = std::function<std::optional<std::set<std::string>>()>;

// Calls addMethod(data, "1", name) for each string value of the key in stored
// order, skipping values that are not strings or whose name or data is longer
// than kMaxImportChars characters: those stay in the key, each logged once
// with its reason. Then, when the library holds every game handed over (added
// now or already there) and nothing was skipped, deletes the key; otherwise
// removes only the values of the games it holds and keeps the others queued
// for the next start (logged). Does nothing when the key is missing.
void ImportRegistryGames(platform::Registry& registry, const AddMethodCall& addMethod,
                         const LibraryPathsCall& libraryPaths);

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
// Like ImportRegistryGames, a game counts as given only once the saved
// library holds it.
//
//   platform::Registry user, machine(game_entry::MachineRegistryFolder());
//   game_entry::ImportRegistryGames(user, add, paths);
//   game_entry::ImportMachineGames(machine, user, add, paths);
void ImportMachineGames(platform::Registry& machine, platform::Registry& user, const AddMethodCall& addMethod,
                        const LibraryPathsCall& libraryPaths);

}  // namespace game_entry
