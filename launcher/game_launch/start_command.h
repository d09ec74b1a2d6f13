#pragma once
// "复制启动命令": the command a game starts with, as one line for a POSIX
// shell. Every word is quoted, so that pasting it into a terminal runs the
// same program with the same arguments, in the same folder, with the
// game's own variables, whatever quotes, "$()", newlines or leading dashes
// they hold.
//
//   services::ProgramCommand c = services::CommandFor(path, options);
//   std::string line = game_launch::ShellCommandLine(options.workingFolder, c);
//   // cd '/games/star' && env 'WINEPREFIX=/p' '/usr/bin/wine' '/games/star/star.exe' '-w'
#include <string>

#include "webhost/services/program_runner.h"

namespace game_launch {

// "" when the command is empty. An empty `folder` leaves out the "cd".
std::string ShellCommandLine(const std::string& folder, const services::ProgramCommand& command);

}  // namespace game_launch
