#pragma once
// The switches of a game's launch settings that players use on Linux, as
// members of its "Launch" object ("1" = on; absent or anything else = off):
//
//   "Gamescope": "1", "GamescopeWidth": "1920", "GamescopeHeight": "1080",
//   "GamescopeFullscreen": "1", "GameMode": "1", "MangoHud": "1",
//   "Esync": "1", "Fsync": "1"
//
// The wrappers always nest in one order, outermost first: gamescope, then
// gamemoderun, then mangohud, then the runner (Wine) or the program:
//
//   gamescope -W 1920 -H 1080 -f -- gamemoderun mangohud wine game.exe
//
// Esync and fsync are Wine's variables WINEESYNC=1 and WINEFSYNC=1, set
// before the game's own "Env" (which can still change them). Each wrapper
// is looked up on PATH at every check and start: one that is gone refuses
// the start with its name.
//
//   if (auto read = game_launch::ReadSwitches(settings, options); !read) page.AlertBox(read.reason());
#include <json-glib/json-glib.h>

#include <string>

#include "platform/result.h"
#include "webhost/services/program_runner.h"

namespace game_launch {

// Adds the wrappers (options.wrappers) and variables the switches of
// `settings` ask for; a failure whose reason is the user's words when a
// wrapper is not installed or gamescope's size is not a number of pixels.
platform::Result<void> ReadSwitches(JsonObject* settings, services::StartOptions& options);

// Which wrappers are installed (on PATH now), for the dialog:
// {"gamescope": true, "gamemoderun": false, "mangohud": true}.
std::string SwitchProgramsJson();

}  // namespace game_launch
