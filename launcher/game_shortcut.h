#pragma once
// "创建桌面快捷方式": a desktop entry per game in the user's applications
// folder, $XDG_DATA_HOME/applications/com.tavoro.Velto.Game<id>.desktop,
// that runs `velto --run ID`, so that a start from the desktop's menu is a
// click in the running launcher (play time, running mark, log). Its icon is
// a copy of the game's picture in <data home>/Tavoro/Velto/shortcut-icons/,
// so that changing or removing the picture in the library later does not
// leave the entry without one. The entry goes when the game is removed.
//
//   GameShortcut game{"4", "星之海", state + "GamePic/4.png"};
//   if (auto written = WriteGameShortcut(game, common::GetModulePath(1), {}); !written)
//     g_warning("no desktop shortcut: %s", written.reason().c_str());
//   RemoveGameShortcut("4", {});
#include <string>

#include "platform/result.h"

namespace launcher {

struct GameShortcut {
  std::string id;       // a library key (IsGameIdText), the only word of Exec it gives
  std::string name;     // shown as the entry's name; any text
  std::string picture;  // absolute path of the game's picture; "" or missing: the launcher's icon
};

// The entry's text; `icon` is an absolute path or an icon name.
std::string GameShortcutText(const GameShortcut& game, const std::string& launcherPath,
                             const std::string& icon);

// Where the entry of game `id` lives ("" data home: $XDG_DATA_HOME or
// ~/.local/share).
std::string GameShortcutPath(const std::string& id, const std::string& dataHome);

// Writes (or rewrites) the entry and its icon; the entry's path.
platform::Result<std::string> WriteGameShortcut(const GameShortcut& game, const std::string& launcherPath,
                                                const std::string& dataHome);

// Removes the entry and its icon; an absent entry is a success.
platform::Result<void> RemoveGameShortcut(const std::string& id, const std::string& dataHome);

}  // namespace launcher
