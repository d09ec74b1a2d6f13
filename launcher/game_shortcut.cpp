#define G_LOG_DOMAIN "Velto"

#include "launcher/game_shortcut.h"

#include <glib.h>
#include <unistd.h>

#include <cerrno>

#include "common/state_folder.h"
#include "launcher/command_line.h"
#include "platform/atomic_file.h"
#include "platform/autostart.h"

namespace launcher {
namespace {

// The launcher's own icon (its desktop entry's).
constexpr char kLauncherIcon[] = "velto";

// A string value of a desktop entry: valid UTF-8 on one line, backslashes
// and control characters escaped.
std::string EntryString(const std::string& text) {
  g_autofree gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out;
  for (const char* c = valid; *c; ++c) {
    switch (*c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(*c) < 0x20) out += ' ';
        else out += *c;
    }
  }
  return out;
}

std::string DataHome(const std::string& dataHome) {
  return dataHome.empty() ? g_get_user_data_dir() : dataHome;
}

std::string IconCopyPath(const std::string& id, const std::string& dataHome) {
  return common::PerUserStateFolder(DataHome(dataHome)) + "shortcut-icons/Game" + id + ".png";
}

platform::Result<void> MakeFolderFor(const std::string& file) {
  g_autofree gchar* folder = g_path_get_dirname(file.c_str());
  if (g_mkdir_with_parents(folder, 0755) != 0) return platform::Failure::FromErrno(folder);
  return {};
}

// The picture copied beside the launcher's data; the launcher's icon when
// there is none to copy (the entry is still worth having).
std::string CopyIcon(const GameShortcut& game, const std::string& dataHome) {
  std::string bytes;
  if (game.picture.empty() || !platform::ReadWholeFile(game.picture, bytes) || bytes.empty())
    return kLauncherIcon;
  const std::string copy = IconCopyPath(game.id, dataHome);
  if (!MakeFolderFor(copy) || !platform::WriteFileAtomically(copy, bytes)) {
    g_message("shortcut of game %s keeps the launcher's icon: %s", game.id.c_str(), g_strerror(errno));
    return kLauncherIcon;
  }
  return copy;
}

}  // namespace

std::string GameShortcutText(const GameShortcut& game, const std::string& launcherPath,
                             const std::string& icon) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" +
         EntryString(game.name.empty() ? "Game " + game.id : game.name) +
         "\n"
         "Exec=" +
         platform::QuoteDesktopExecArgument(launcherPath) + " --run " + game.id +
         "\n"
         "Icon=" +
         EntryString(icon) +
         "\n"
         "Terminal=false\n"
         "Categories=Game;\n";
}

std::string GameShortcutPath(const std::string& id, const std::string& dataHome) {
  return DataHome(dataHome) + "/applications/com.tavoro.Velto.Game" + id + ".desktop";
}

platform::Result<std::string> WriteGameShortcut(const GameShortcut& game, const std::string& launcherPath,
                                                const std::string& dataHome) {
  // The id is the one word of the command line that comes from the library.
  if (!IsGameIdText(game.id)) return platform::Failure("not a game id: " + game.id);
  if (launcherPath.empty()) return platform::Failure("the launcher's own path is unknown");
  const std::string path = GameShortcutPath(game.id, dataHome);
  VELTO_TRY(MakeFolderFor(path));
  const std::string text = GameShortcutText(game, launcherPath, CopyIcon(game, dataHome));
  if (!platform::WriteFileAtomically(path, text)) return platform::Failure::FromErrno(path);
  return path;
}

platform::Result<void> RemoveGameShortcut(const std::string& id, const std::string& dataHome) {
  if (!IsGameIdText(id)) return platform::Failure("not a game id: " + id);
  for (const std::string& file : {GameShortcutPath(id, dataHome), IconCopyPath(id, dataHome)})
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) return platform::Failure::FromErrno(file);
  return {};
}

}  // namespace launcher
