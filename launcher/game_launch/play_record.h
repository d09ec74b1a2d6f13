#pragma once
// Play time in a game's record: "PlayTime" (seconds played in all, a decimal
// string) and "LastPlayed" (Unix seconds of the last session's end, a
// decimal string). A record without them has never been played; a value
// that is not a decimal number counts as 0. The page keeps these itself
// (OnGamePlayed); this is for the launcher when no page can take them.
//
//   auto text = game_launch::AddPlayToLibrary(data, "12", "/g/star.exe", 3600, now);
//   if (text) common::WriteIniString("GameData", "Data", *text, gameDataIni);
#include <cstdint>
#include <optional>
#include <string>

namespace game_launch {

// The library text (the JSON object of "Game<id>" records) with the session
// added to record "Game" + id, when that record is still the game at `path`;
// every other member is kept in its order. nullopt when the text does not
// parse, is not valid UTF-8 (a legacy path that would not survive a
// rewrite) or has no such record.
std::optional<std::string> AddPlayToLibrary(const std::string& library, const std::string& id,
                                            const std::string& path, int64_t seconds, int64_t endedAt);

// Adds the session to the library of GameData.ini on disk; false (logged)
// when it could not.
bool AddPlayToLibraryFile(const std::string& gameDataIni, const std::string& id, const std::string& path,
                          int64_t seconds, int64_t endedAt);

}  // namespace game_launch
