#pragma once
// The games other launchers on this machine already know, found without
// changing any of their files (all are opened for reading only): the store
// games installed by one (steamapps/appmanifest_*.acf, started through it
// by steam://rungameid/N) and its non-store shortcuts
// (userdata/*/config/shortcuts.vdf, binary_vdf.h); the installed games of
// a second one's database (lutris/pga.db, SQLite opened read-only, started
// by lutris:rungameid/N); a third one's installed-games JSON files
// (heroic/…/installed.json); the programs of a fourth one's bottles
// (bottles/*/bottle.yml, YAML, started with Wine in the bottle as prefix);
// and desktop entries with Categories=Game.
// A file that cannot be read (a locked or corrupt database, a hostile or
// huge file) gives a problem for its source and nothing from that file.
//
//   auto found = game_entry::FindOtherLauncherGames(g_get_home_dir(), {"/usr/share"});
//   for (const auto& g : found.games) list(g.name, g.source, g.command.empty() ? g.path : g.command);
#include <string>
#include <vector>

namespace game_entry {

struct OtherLauncherGame {
  std::string name;
  std::string source;      // "Steam", "Lutris", "Heroic", "Bottles", "desktop"
  std::string path;        // the program or desktop entry; "" when another launcher starts it
  std::string command;     // that launcher's command line, e.g. "steam steam://rungameid/440"
  std::string winePrefix;  // a bottle's program: the bottle, its Wine prefix
};

struct OtherLaunchersFound {
  std::vector<OtherLauncherGame> games;
  std::vector<std::string> problems;  // "Lutris: database is locked", ...
};

// `home` is the user's home folder; `dataDirs` the system's data folders
// (XDG_DATA_DIRS), whose applications/ are searched after the user's own.
OtherLaunchersFound FindOtherLauncherGames(const std::string& home, const std::vector<std::string>& dataDirs);

// The games found, as the page lists them: {"games": [{"name", "source",
// "path", "command", "prefix"}], "problems": [...]}. A game another launcher starts
// gets as its path the desktop entry ImportEntryPath names for it.
std::string OtherLauncherGamesJson(const OtherLaunchersFound& found, const std::string& stateFolder);

// Where the desktop entry of a game another launcher starts lives
// ("<state>/Imported/steam-440.desktop"); "" for a command that is not one
// of the forms the finder makes.
std::string ImportEntryPath(const std::string& stateFolder, const std::string& command);

// Writes that desktop entry (Name=name, Exec=command, not shown in menus);
// its path, "" (logged) when the command is not one of the finder's forms
// or the file could not be written.
std::string WriteImportEntry(const std::string& stateFolder, const std::string& name,
                             const std::string& command);

// A text key-value file (appmanifest_*.acf): the value of `key` in the
// top-level block, "" when absent; bounded and refusing what does not
// follow the format.
std::string AcfValue(const std::string& text, const std::string& key);

}  // namespace game_entry
