#pragma once
// Where the launcher keeps what it writes: config.ini, GameData.ini, GamePic/
// and Downloads/. A program folder that this user may write keeps them (the
// portable layout); an installed, read-only program folder sends them to the
// user's own data folder, $XDG_DATA_HOME/Tavoro/Velto/ (~/.local/share/…).
// Pages and bridge methods reach the folder through GetAppPath(0) and the
// relative paths of the INI helpers, so none of them needs to know which
// layout runs.
//
//   auto choice = common::SelectStateFolder();   // once, at start-up
//   if (!choice.reason.empty()) ...              // already logged
//   common::GetStatePath() + "config.ini";
#include <string>

namespace common {

struct StateFolderChoice {
  std::string folder;    // ends in "/"
  bool perUser = false;  // the user's data folder, not the program folder
  std::string reason;    // why the choice is not the one wanted ("" when it is)
};

// Chooses the folder for this process and creates it; logged once. A
// per-user folder that cannot be created leaves the program folder (saves
// there will then fail and say so).
StateFolderChoice SelectStateFolder();
// The chosen folder; the program folder while none has been chosen.
std::string GetStatePath();
// The per-user folder for a given data home ("" = $XDG_DATA_HOME or
// ~/.local/share), with its trailing "/".
std::string PerUserStateFolder(const std::string& dataHome = {});

// For tests: forget the choice.
void ResetStateFolderForTesting();

}  // namespace common
