#pragma once
// The Wine prefixes the launcher makes for Windows games: one folder per
// game under the user's data folder, named after the game, so that a player
// who looks there knows which is which:
//
//   ~/.local/share/Tavoro/Velto/prefixes/星际远征/       (first game of that name)
//   ~/.local/share/Tavoro/Velto/prefixes/星际远征-2/     (the next one)
//
// The folder is made (empty) when the game is added, which reserves its name;
// Wine fills it when the prefix is prepared (prefix_preparer.h). A prefix is
// the launcher's own only when it lies directly in that folder: only those
// are ever offered for deletion, never one the user chose.
//
//   auto made = game_launch::MakeGamePrefixFolder(game_launch::PrefixesFolder(), "Star Game");
//   if (made) record.Launch.WinePrefix = made.value();
#include <string>

#include "platform/result.h"

namespace game_launch {

// $XDG_DATA_HOME/Tavoro/Velto/prefixes, without a final "/"; `dataHome`
// "" = the user's data folder ($XDG_DATA_HOME, else ~/.local/share).
std::string PrefixesFolder(const std::string& dataHome = {});

// The folder name for a game called `gameName`: letters and digits of any
// script kept, every other run of characters one "-", at most 40 characters,
// "game" when nothing is left.
std::string PrefixFolderName(const std::string& gameName);

// Makes `folder` (and its parents) and a new empty folder in it for a game
// called `gameName`: PrefixFolderName, with "-2", "-3", ... when that name is
// taken. Its full path; the failure names the folder and the system's error.
platform::Result<std::string> MakeGamePrefixFolder(const std::string& folder, const std::string& gameName);

// True when `prefix` is a folder directly inside `folder`, both taken with
// their links resolved: a prefix this launcher made.
bool IsOwnPrefix(const std::string& folder, const std::string& prefix);

// True when Wine has created the prefix (its system.reg is there).
bool PrefixReady(const std::string& prefix);

}  // namespace game_launch
