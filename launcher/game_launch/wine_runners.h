#pragma once
// The Wine builds ("runners") this machine has, for the launch settings
// dialog: the system's `wine` on PATH; the builds in the launcher's own
// runners folder and in other launchers' runner folders (each a folder with
// bin/wine); and Proton builds (a folder with a `proton` script), found in
// Steam's compatibilitytools.d and steamapps/common/Proton*. A Proton build
// runs through `umu-run` (PROTONPATH, WINEPREFIX, GAMEID=0): without
// umu-run on PATH it is listed as unusable, with the reason.
//
//   for (const Runner& r : game_launch::FindRunners(game_launch::DefaultRunnerPlaces()))
//     show(r.name + " " + r.version, r.problem.empty());
//   launch.Wine = runner.program;  // what the record keeps
#include <string>
#include <vector>

namespace game_launch {

struct RunnerPlaces {
  std::string path;                        // PATH to look for wine and umu-run in
  std::vector<std::string> wineFolders;    // each holds builds <name>/bin/wine
  std::vector<std::string> ownFolders;     // of those, the launcher's own
  std::vector<std::string> protonFolders;  // each holds builds <name>/proton
  std::vector<std::string> protonGlobs;    // folders whose "Proton*" entries are builds
};

// This user's places: PATH; $XDG_DATA_HOME/Tavoro/Velto/runners, other
// launchers' runner folders under the data folder; Steam's
// compatibilitytools.d and steamapps/common under the data folder and
// ~/.steam/steam.
RunnerPlaces DefaultRunnerPlaces();

struct Runner {
  std::string kind;     // "system", "own", "other" or "proton"
  std::string name;     // the build's folder name ("" for the system's)
  std::string program;  // what Launch.Wine keeps: wine's path, or the Proton folder
  std::string version;  // "wine-8.0 (Debian 8.0~repack-4)", Proton's "version" file, or ""
  std::string problem;  // "" when usable, else why not (for the user)
};

// Every runner found, the system's first, then by place and name. A build
// whose wine cannot be run (no execute permission, a script without "#!")
// is listed with its problem.
std::vector<Runner> FindRunners(const RunnerPlaces& places);

// True when `program` names a Proton build: a folder holding an executable
// `proton`, or that `proton` itself. `folder` gets the build's folder.
bool IsProtonBuild(const std::string& program, std::string* folder = nullptr);

// Why `program` cannot be run as a Wine, for the user; "" when it can (an
// ELF file or a "#!" script, executable). A folder, a file without execute
// permission and a script without "#!" cannot.
std::string RunnerProblem(const std::string& program);

// The runners as JSON for the page: [{"kind", "name", "program", "version",
// "problem"}, ...].
std::string RunnersJson(const std::vector<Runner>& runners);

}  // namespace game_launch
