#pragma once
// What the launcher itself needs to know of the game library in
// GameData.ini ([GameData] Data, one JSON object of "Game<id>" records): which
// game paths it holds (so that a queued game is dropped from the registry
// only once it is on disk), and keeping an unreadable library aside before
// anything could be written over it.
//
//   auto paths = game_entry::LibraryPaths(store.GameDataPath());
//   if (paths && paths->count("/g/x.exe")) ...        // the game is saved
//   std::string kept = game_entry::KeepDamagedLibrary(store.GameDataPath());
#include <optional>
#include <set>
#include <string>

namespace game_entry {

// The Path of every record in the library file, compared after invalid
// UTF-8 has been replaced (as the page sees it). An empty or missing Data is
// an empty set; nullopt when the file cannot be read or Data does not parse.
std::optional<std::set<std::string>> LibraryPaths(const std::string& gameDataIni);
// The form in which LibraryPaths holds `path`.
std::string LibraryPathKey(const std::string& path);

// Copies the file to "<file>.damaged-<YYYYmmdd-HHMMSS>" beside it and returns
// that side file's name (without folder). When a side file with the same
// content exists already, that one's name is returned and nothing is copied.
// "" when the copy could not be made (the reason is logged).
std::string KeepDamagedLibrary(const std::string& gameDataIni);

}  // namespace game_entry
