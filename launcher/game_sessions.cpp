#include "launcher/game_sessions.h"

#include <glib.h>

#include "common/paths.h"
#include "launcher/game_launch/launch_settings.h"
#include "launcher/game_launch/play_log.h"
#include "launcher/game_launch/play_record.h"
#include "webhost/services/program_runner.h"

namespace launcher {
namespace {
constexpr char kLogDomain[] = "Velto";
}

GameSessions::GameSessions(const PageSlot* page, std::string gameDataIni, std::string procRoot)
    : page_(page), gameDataIni_(std::move(gameDataIni)), watch_(std::move(procRoot)) {}

bool GameSessions::Run(const std::string& id, const std::string& path, const std::string& launchJson) {
  const std::string folder = common::FolderOfPath(path);  // may throw, before anything starts
  const game_launch::LaunchCheck settings = game_launch::ReadLaunchSettings(launchJson, folder);
  if (!settings.Ok()) {
    g_log_structured(kLogDomain, G_LOG_LEVEL_WARNING, "MESSAGE",
                     "game %s not started: its launch settings cannot be used", id.c_str());
    page_->AlertBox(settings.problem);
    return false;
  }
  const services::StartResult started = services::StartProgram(path, settings.options);
  if (!started.Ok()) {
    page_->AlertBox(services::StartFailureMessage(started.error));
    return false;
  }
  if (started.session > 0) {
    watch_.Follow(started.session,
                  [this, id, path](const services::SessionEnd& end) { Played(id, path, end); });
  } else {
    g_log_structured(kLogDomain, G_LOG_LEVEL_INFO, "MESSAGE",
                     "game %s started in a way that cannot be followed: no play time", id.c_str());
  }
  return true;
}

void GameSessions::Played(const std::string& id, const std::string& path, const services::SessionEnd& end) {
  game_launch::LogPlay(gameDataIni_, id, end.endedAt - end.seconds, end.seconds);
  const std::string seconds = std::to_string(end.seconds);
  const std::string endedAt = std::to_string(end.endedAt);
  common::PageCaller* page = page_->Page();
  if (page && page->CallPageFunction("OnGamePlayed", {id, seconds, endedAt, path})) return;
  g_log_structured(kLogDomain, G_LOG_LEVEL_MESSAGE, "MESSAGE",
                   "no page took the play time of game %s: written to the library directly", id.c_str());
  game_launch::AddPlayToLibraryFile(gameDataIni_, id, path, end.seconds, end.endedAt);
}

}  // namespace launcher
