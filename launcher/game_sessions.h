#pragma once
// Starting a game of the library and keeping its play time: the page's
// web_RunGame. The game starts with its launch settings
// (game_launch/launch_settings.h) under velto-session, which adopts what the
// game leaves behind; its session is followed until the game and everything
// it started have ended, then the page's OnGamePlayed(id, seconds, endedAt,
// path) adds it to the record and saves the library (the page's copy of the
// library is the one it writes, so the launcher never writes behind its
// back). When no page takes the call (the window's page is gone), the
// launcher adds it to GameData.ini itself.
//
// While a game runs the page hears OnGameRunning(id, 1), and
// OnGameRunning(id, 0) at its end. Sessions of one game that overlap count
// once (the union of their times). A session that ends within 10 s with a
// failure is a failed start: no play time, and the page's
// OnGameStartFailed(id, message, logPath) tells the player why. Each start's
// output goes to the game's log (game_launch/game_log.h).
//
//   auto sessions = std::make_shared<GameSessions>(page, store.GameDataPath());
//   bool started = sessions->Run("12", "/games/star/star.exe", launchJson);
//   sessions->Stop("12");   // SIGTERM, SIGKILL 5 s later, Wine's server of its prefix
#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "launcher/page_slot.h"
#include "webhost/services/session_watch.h"

namespace game_launch {
class GameLog;
}

namespace launcher {

struct GameSessionPaths {
  std::string procRoot = "/proc";
  std::string logFolder;  // "" = $XDG_STATE_HOME/Tavoro/Velto/logs
  std::string keeper;     // velto-session; "" = the one beside the launcher
};

class GameSessions {
 public:
  GameSessions(const PageSlot* page, std::string gameDataIni, GameSessionPaths paths = {});
  // A game still running when the launcher ends is credited up to now
  // (PlayTime and LastPlayed), in the library file.
  ~GameSessions();
  GameSessions(const GameSessions&) = delete;
  GameSessions& operator=(const GameSessions&) = delete;

  // Starts the game at `path` (in its own folder unless the settings name
  // another). Settings that cannot be used, and a start that did not
  // happen, are told once through the page's AlertBox and give false; so is
  // a path without "/" (as a missing file).
  bool Run(const std::string& id, const std::string& path, const std::string& launchJson);

  // Sessions of all games not yet ended and judged.
  size_t Running() const;
  bool IsRunning(const std::string& id) const;
  // The running games: id and the path each was started from.
  std::vector<std::pair<std::string, std::string>> RunningGames() const;

  // Ends every session of game `id`: SIGTERM to each of its processes, and
  // 5 s later SIGKILL to what is left and, for a Windows game, `wineserver
  // -k` for the game's own prefix. The time played up to the stop counts.
  // False when the game does not run.
  bool Stop(const std::string& id);

  // Runs after the set of running games changed (the tray's menu).
  void SetOnChange(std::function<void()> changed) { changed_ = std::move(changed); }

  // The file of the latest start's output of game `id`.
  std::string LogPath(const std::string& id) const;

  static constexpr int kStopGraceMs = 5000;

 private:
  struct Session {
    pid_t leader = 0;
    int64_t startedMono = 0, endedMono = 0, endedReal = 0;
    bool ended = false, exited = false, stopped = false;
    bool kept = false;  // the leader is velto-session: it reaps the rest and is not signalled
    int status = 0;
    std::shared_ptr<game_launch::GameLog> log;
  };
  struct Game {
    std::string path;
    std::vector<std::shared_ptr<Session>> sessions;   // not yet judged
    std::vector<std::pair<int64_t, int64_t>> played;  // monotonic spans that count
    int64_t lastEndReal = 0;
    bool windows = false;
    std::string wineserver, winePrefix;
    std::vector<std::string> after;  // the settings' command after the game ended
    std::string afterFolder;
    std::vector<std::string> afterEnvironment;
    unsigned hardStop = 0;
    bool HasLive() const;
  };
  void Ended(const std::string& id, const std::shared_ptr<Session>& session);
  void Decide(const std::string& id, const std::shared_ptr<Session>& session);
  void Credit(const std::string& id, Game& game);
  void HardStop(const std::string& id);
  void TellRunning(const std::string& id, bool running);
  std::string LogFolder() const;

  const PageSlot* page_;
  std::string gameDataIni_;
  GameSessionPaths paths_;
  services::SessionWatch watch_;
  std::map<std::string, Game> games_;
  std::function<void()> changed_;
  bool toldLogProblem_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace launcher
