#pragma once
// The main page's methods of Windows games' own Wine prefixes:
//   web_NewGamePrefix(path, name)  for a Windows game being added: a new
//                                  prefix folder of its own (game_prefix.h)
//                                  for its record's Launch.WinePrefix; ""
//                                  for other games, when config.ini's
//                                  [wine] prefix is "shared", or when none
//                                  could be made (told once: it shares)
//   web_PrepareGame(id, path, launch)  prepares the game's prefix in the
//                                  background (prefix_preparer.h); true when
//                                  it was queued. The page hears
//                                  OnGamePrepared(id, ready, message, logPath)
//                                  at its end (message "" when ready).
//   web_PreparingGames()           the ids being prepared, comma-separated
//   web_OwnPrefix(prefix)          true for a prefix the launcher made
//   web_DeletePrefix(prefix)       deletes such a prefix in the background
//                                  (never any other); a failure is told
//   web_PrefixTool(path, launch, tool)  the game menu's prefix tools
//                                  (prefix_tools.h): "winecfg", "run" (asks
//                                  for the program), "drive_c", "winetricks";
//                                  a failure is told
//   web_WinetricksInstalled()      whether the menu offers winetricks
// The page's web_RunGame waits for a prefix still being prepared
// (RunGameWhenPrepared).
//
//   auto preparer = std::make_shared<game_launch::PrefixPreparer>();
//   AddPrefixMethods(*table, preparer, page, {configIni});
#include <memory>
#include <string>

#include "launcher/entry_methods.h"
#include "launcher/game_launch/prefix_preparer.h"
#include "launcher/game_sessions.h"
#include "launcher/page_slot.h"
#include "webhost/bridge/method_table.h"

namespace launcher {

struct PrefixSetup {
  std::string configIni;       // [wine] prefix = own (default) | shared
  std::string prefixesFolder;  // "" = game_launch::PrefixesFolder()
};

// `pick` asks for the program "在此前缀中运行程序…" runs.
void AddPrefixMethods(webhost::MethodTable& table, std::shared_ptr<game_launch::PrefixPreparer> preparer,
                      const PageSlot* page, PrefixSetup setup, FilePicker pick = {});

// The prefix folder for a new game at `path` called `name` ("" when it
// shares the user's prefix); a failure to make it is logged and told.
std::string NewGamePrefix(const PrefixSetup& setup, const std::string& path, const std::string& name,
                          const PageSlot& page);

// Queues the preparation of the prefix the launch settings give the Windows
// game at `path`; false when there is nothing to prepare.
bool PrepareGamePrefix(game_launch::PrefixPreparer& preparer, const std::string& id, const std::string& path,
                       const std::string& launchJson);

// GameSessions::Run, or, while the game's prefix is being prepared, the same
// once it is; and after the settings' command before the start
// (before_command.h), whose failure is told through the page (true then:
// the start is on its way).
bool RunGameWhenPrepared(game_launch::PrefixPreparer& preparer, const std::shared_ptr<GameSessions>& sessions,
                         const PageSlot* page, const std::string& id, const std::string& path,
                         const std::string& launchJson, unsigned beforeLimitSeconds = 60);

}  // namespace launcher
