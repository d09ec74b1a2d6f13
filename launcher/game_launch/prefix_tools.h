#pragma once
// The tools of a Windows game's prefix, from the game's menu: Wine's
// configuration (winecfg), any .exe or .msi run in the game's prefix, the
// prefix's drive_c in the file manager, and winetricks when it is installed.
// Each uses this game's prefix and runner, as its launch settings give them
// (a game without its own prefix: the shared one its starts use).
//
//   auto started = game_launch::RunPrefixTool(path, launchJson, PrefixTool::Winecfg, "");
//   if (!started) page.AlertBox(started.reason());
#include <string>

#include "platform/result.h"

namespace game_launch {

enum class PrefixTool { Winecfg, RunProgram, OpenDriveC, Winetricks };

// Started, or a failure whose reason is what to tell the user.
using ToolStart = platform::Result<void>;

// `program`: the .exe or .msi to run (RunProgram only).
ToolStart RunPrefixTool(const std::string& gamePath, const std::string& launchJson, PrefixTool tool,
                        const std::string& program);

// Whether winetricks is on PATH (the menu shows it only then).
bool WinetricksInstalled();

}  // namespace game_launch
