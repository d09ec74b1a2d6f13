#pragma once
// Starting a game of the library and keeping its play time: the page's
// web_RunGame. The game starts with its launch settings
// (game_launch/launch_settings.h); its session is followed until the game
// and everything it started have ended, then the page's
// OnGamePlayed(id, seconds, endedAt, path) adds it to the record and saves the
// library (the page's copy of the library is the one it writes, so the
// launcher never writes behind its back). When no page takes the call (the
// window's page is gone), the launcher adds it to GameData.ini itself.
//
//   auto sessions = std::make_shared<GameSessions>(page, store.GameDataPath());
//   bool started = sessions->Run("12", "/games/star/star.exe", launchJson);
#include <memory>
#include <string>

#include "launcher/page_slot.h"
#include "webhost/services/session_watch.h"

namespace launcher {

class GameSessions {
 public:
  GameSessions(const PageSlot* page, std::string gameDataIni, std::string procRoot = "/proc");

  // Starts the game at `path` (in its own folder unless the settings name
  // another). Settings that cannot be used, and a start that did not
  // happen, are told once through the page's AlertBox and give false.
  // Throws std::invalid_argument for a path without "/".
  bool Run(const std::string& id, const std::string& path, const std::string& launchJson);

  size_t Running() const { return watch_.FollowedCount(); }

 private:
  void Played(const std::string& id, const std::string& path, const services::SessionEnd& end);

  const PageSlot* page_;
  std::string gameDataIni_;
  services::SessionWatch watch_;
};

}  // namespace launcher
