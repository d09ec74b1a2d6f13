#define G_LOG_DOMAIN "Velto"
#include "launcher/command_requests.h"

#include <glib.h>

#include "launcher/command_line.h"
#include "platform/ini_file.h"
#include "webhost/services/program_runner.h"

namespace launcher {

namespace {

std::string LibraryJson(const std::string& gameDataIni) {
  return common::ReadIniString("GameData", "Data", gameDataIni);
}

CommandAnswer Run(const LibraryGame& game, const std::string& gameDataIni, GameSessions& sessions,
                  const PageSlot* page) {
  if (sessions.IsRunning(game.id)) return {"running", {}};
  bool started = false;
  if (page) (void)page->TakeLastAlert();
  // A record without a full path: a click finds no file either (Run tells).
  started = sessions.Run(game.id, game.path, game.launchJson);
  if (started) {
    // The recent row, as after a click: put back should the start fail.
    if (common::PageCaller* caller = page ? page->Page() : nullptr) {
      const std::string before = common::ReadIniString("LastRunId", "ids", gameDataIni);
      caller->CallPageFunction("AddIni", {std::string("LastRunId"), std::string("ids"), game.id, 7});
      caller->CallPageFunction("keepRecentUntilStarted", {game.id, before});
      caller->CallPageFunction("RefreshData", {});
    }
    return {"ok", {}};
  }
  // The player was told in the launcher's window (hidden in the tray, maybe):
  // the command line tells the same.
  std::string told = page ? page->TakeLastAlert() : "";
  if (told.empty()) told = "the game did not start (see the launcher's log)";
  return {"failed", told};
}

}  // namespace

std::string AnswerCommand(const std::string& request, const std::string& gameDataIni, GameSessions& sessions,
                          const PageSlot* page) {
  const CommandLine line = ParseRequestLine(request);
  if (line.action == CommandAction::List) {
    std::vector<std::string> running;
    for (const auto& [id, path] : sessions.RunningGames()) running.push_back(id);
    return FormatAnswer({"ok", GameListText(LibraryGames(LibraryJson(gameDataIni)), running)});
  }
  if (line.action != CommandAction::Run && line.action != CommandAction::Stop)
    return FormatAnswer({"failed", "not a request of the command line"});
  const std::optional<LibraryGame> game = FindLibraryGame(LibraryJson(gameDataIni), line.id);
  if (!game) {
    g_info("command line: no game with id of %zu bytes", line.id.size());
    return FormatAnswer({"unknown", {}});
  }
  g_info("command line: %s game %s", line.action == CommandAction::Run ? "run" : "stop", game->id.c_str());
  if (line.action == CommandAction::Stop)
    return FormatAnswer({sessions.Stop(game->id) ? "ok" : "not-running", {}});
  return FormatAnswer(Run(*game, gameDataIni, sessions, page));
}

}  // namespace launcher
