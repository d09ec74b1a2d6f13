#pragma once
// The main page's methods of a game's life beyond its start (web_RunGame):
//   web_GameRunning(id)           true while a session of the game runs
//   web_StopGame(id)              "停止游戏": GameSessions::Stop; false when it did not run
//   web_GameLog(id)               "查看日志": JSON {"path": file, "text": the end of the latest log}
//   web_CopyGameCommand(id, path, launch)
//                                 "复制启动命令": the start command, quoted for a POSIX
//                                 shell, on the clipboard; false (told) when it could not be
// Added to the main window's table right after web_RunGame:
//
//   AddGameMethods(*table, sessions, page, clipboard);
#include <memory>

#include "launcher/game_sessions.h"
#include "launcher/page_slot.h"
#include "webhost/bridge/method_table.h"
#include "webhost/services/clipboard.h"

namespace launcher {

// What "查看日志" shows at most: the end of the file.
constexpr size_t kLogWindowBytes = 256 * 1024;

void AddGameMethods(webhost::MethodTable& table, std::shared_ptr<GameSessions> sessions, const PageSlot* page,
                    services::TextClipboard* clipboard);

// The start command of the game at `path` with its launch settings (the
// record's "Launch" JSON), one line for a POSIX shell; "" when the game is
// not a program (a document, a desktop entry) or its settings cannot be used.
std::string GameStartCommand(const std::string& path, const std::string& launchJson);

// The name of game `id` in the library of GameData.ini, else the file name
// of `path`.
std::string LibraryGameName(const std::string& gameDataIni, const std::string& id, const std::string& path);

// {"path": logPath, "text": the last kLogWindowBytes of it, valid UTF-8}
std::string GameLogJson(const std::string& logPath);

}  // namespace launcher
