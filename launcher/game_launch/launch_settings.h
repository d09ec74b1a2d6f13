#pragma once
// A game's own launch settings: the object "Launch" of its record in the
// library, as the page's settings dialog writes it (every member a string,
// all optional; a record without it starts as before):
//
//   "Launch": {"Args": "-windowed \"My Save\"", "Env": "DXVK_HUD=1\nLANG=C",
//              "WorkDir": "/games/star", "WinePrefix": "~/.wine-star", "Wine": "wine64"}
//
// Arguments are split as a shell would split them, without a shell ever
// running; environment entries are KEY=VALUE lines; folders may start with
// "~/". Nothing of it reaches a shell.
//
//   game_launch::LaunchCheck c = game_launch::ReadLaunchSettings(json, gameFolder);
//   if (!c.ok()) page.AlertBox(c.problem);
//   else services::StartProgram(path, c.options);
#include <string>

#include "webhost/services/program_runner.h"

namespace game_launch {

// The user's words for settings that cannot be used (one place for them).
inline constexpr char kBadArguments[] = "启动参数无法识别（引号是否成对？），请在“启动设置”中修改。";
inline constexpr char kBadEnvironment[] = "环境变量应为每行一个“名称=值”，请在“启动设置”中修改：";
inline constexpr char kNoWorkingFolder[] = "工作目录不存在，请在“启动设置”中修改。";
inline constexpr char kPrefixNotAbsolute[] = "Wine 前缀应为完整路径（以 / 或 ~/ 开头），请在“启动设置”中修改。";
inline constexpr char kNoWineCommand[] = "找不到设置的 Wine 命令，请在“启动设置”中修改。";
inline constexpr char kBadSettingsText[] = "启动设置已损坏，请在“启动设置”中重新设置。";

struct LaunchCheck {
  std::string problem;             // "" when the settings can be used
  services::StartOptions options;  // what they mean for the start
  bool ok() const { return problem.empty(); }
};

// Reads the settings' JSON text ("" or "{}" for none). `gameFolder` is the
// working folder when the settings name none. Folders and the Wine command
// are checked on this machine now (the folder exists, the command is found).
LaunchCheck ReadLaunchSettings(const std::string& json, const std::string& gameFolder);

// What a game at `path` starts with when its settings name nothing, for the
// dialog: {"Windows": true|false, "WorkDir": its folder, "WinePrefix": the
// user's prefix (WINEPREFIX, else ~/.wine), "Wine": FindWine() or ""}.
std::string LaunchDefaultsJson(const std::string& path);

// The pieces, for the dialog's checks and the tests. Each gives false and
// leaves `problem` set when the text cannot be used.
bool SplitArguments(const std::string& text, std::vector<std::string>& out, std::string& problem);
bool ReadEnvironment(const std::string& text, std::vector<std::string>& out, std::string& problem);

}  // namespace game_launch
