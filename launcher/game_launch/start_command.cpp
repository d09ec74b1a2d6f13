#include "launcher/game_launch/start_command.h"

#include <glib.h>

namespace game_launch {
namespace {

std::string Quoted(const std::string& word) {
  g_autofree gchar* quoted = g_shell_quote(word.c_str());
  return quoted;
}

}  // namespace

std::string ShellCommandLine(const std::string& folder, const services::ProgramCommand& command) {
  if (command.argv.empty()) return "";
  std::string line;
  if (!folder.empty()) line = "cd " + Quoted(folder) + " && ";
  // env, not assignments before the command: a value's quoting stays the
  // same whatever the name, and the program is never a shell word.
  if (!command.environment.empty()) {
    line += "env";
    for (const std::string& entry : command.environment) line += " " + Quoted(entry);
    line += " ";
  }
  for (size_t i = 0; i < command.argv.size(); ++i) line += (i ? " " : "") + Quoted(command.argv[i]);
  return line;
}

}  // namespace game_launch
