#pragma once
// A game's own launch settings: the object "Launch" of its record in the
// library, as the page's settings dialog writes it (every member a string,
// all optional; a record without it starts as before):
//
//   "Launch": {"Args": "-windowed \"My Save\"", "Env": "DXVK_HUD=1\nLANG=C",
//              "WorkDir": "/games/star", "WinePrefix": "~/.wine-star", "Wine": "wine64"}
//
// Arguments are split as a shell would split them, without a shell ever
// running; environment entries are KEY=VALUE lines; folders may start with
// "~/". Nothing of it reaches a shell. "Wine" may name a Proton build (its
// folder or its `proton`): the game then runs through umu-run
// (wine_runners.h).
//
//   game_launch::LaunchCheck c = game_launch::ReadLaunchSettings(json, gameFolder);
//   if (!c.Ok()) page.AlertBox(c.problem);  // e.g. UiText(TextId::LaunchNoWorkingFolder)
//   else services::StartProgram(path, c.options);
#include <string>

#include "webhost/services/program_runner.h"

namespace game_launch {

struct LaunchCheck {
  std::string problem;             // "" when the settings can be used, else the
                                   // user's words (product/ui_text.h, kLaunch*)
  services::StartOptions options;  // what they mean for the start
  // "Before" and "After": commands run before the start (its failure
  // refuses the start) and after the game ended, split like "Args"; their
  // first word a full path. Empty for none.
  std::vector<std::string> before, after;
  bool Ok() const { return problem.empty(); }
};

// Reads the settings' JSON text ("" or "{}" for none). `gameFolder` is the
// working folder when the settings name none. Folders and the Wine command
// are checked on this machine now (the folder exists, the command is found).
LaunchCheck ReadLaunchSettings(const std::string& json, const std::string& gameFolder);

// The same for the game at `path`, refusing what does not apply to its kind:
// a desktop entry starts as its own Exec and Path lines say, so only "Env"
// applies to it (its "Args", "WorkDir", "WinePrefix" and "Wine" would be
// ignored: TextId::LaunchNotForDesktopEntry, logged). The dialog's check and
// every start use this one.
LaunchCheck ReadLaunchSettingsFor(const std::string& path, const std::string& json,
                                  const std::string& gameFolder);

// What a game at `path` starts with when its settings name nothing, for the
// dialog: {"Windows": true|false, "DesktopEntry": true|false (only "Env"
// applies), "WorkDir": its folder, "WinePrefix": the user's prefix
// (WINEPREFIX, else ~/.wine), "Wine": FindWine() or ""}.
std::string LaunchDefaultsJson(const std::string& path);

// The pieces, for the dialog's checks and the tests. Each gives false and
// leaves `problem` set when the text cannot be used.
bool SplitArguments(const std::string& text, std::vector<std::string>& out, std::string& problem);
bool ReadEnvironment(const std::string& text, std::vector<std::string>& out, std::string& problem);

}  // namespace game_launch
