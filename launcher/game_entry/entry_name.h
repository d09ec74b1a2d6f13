#pragma once
// The name a game file gives itself: a desktop entry's display name (its
// localized Name=). Windows programs and native files carry none the
// launcher reads; the page then derives the name from the file name.
//
//   std::string name = game_entry::GameOwnName("/home/me/Desktop/eyes.desktop");
//   // "Eyes Game", or "" when the file is no valid application entry
#include <string>

namespace game_entry {

// g_app_info_get_display_name of the desktop entry at `path` (a regular
// file named ".desktop", at most 1 MiB); "" for anything else.
std::string GameOwnName(const std::string& path);

}  // namespace game_entry
