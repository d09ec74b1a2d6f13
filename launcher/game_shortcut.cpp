#define G_LOG_DOMAIN "Velto"

#include "launcher/game_shortcut.h"

#include <glib.h>
#include <unistd.h>

#include <cerrno>

#include "launcher/command_line.h"
#include "platform/atomic_file.h"
#include "platform/autostart.h"
#include "product/state_folder.h"

namespace launcher {
namespace {

// The launcher's own icon (its desktop entry's).
constexpr char kLauncherIcon[] = "velto";

// A name for the entry: valid UTF-8 without control characters other than
// the ones a string value escapes (GKeyFile escapes line ends and tabs).
std::string EntryName(const std::string& text) {
  g_autofree gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out = valid;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\r' && c != '\t') c = ' ';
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
  g_autoptr(GKeyFile) entry = g_key_file_new();
  const char* group = G_KEY_FILE_DESKTOP_GROUP;
  g_key_file_set_string(entry, group, G_KEY_FILE_DESKTOP_KEY_TYPE, "Application");
  const std::string name = EntryName(game.name.empty() ? "Game " + game.id : game.name);
  g_key_file_set_string(entry, group, G_KEY_FILE_DESKTOP_KEY_NAME, name.c_str());
  // Quoted and escaped for Exec already: stored as it is.
  const std::string exec = platform::QuoteDesktopExecArgument(launcherPath) + " --run " + game.id;
  g_key_file_set_value(entry, group, G_KEY_FILE_DESKTOP_KEY_EXEC, exec.c_str());
  g_key_file_set_string(entry, group, G_KEY_FILE_DESKTOP_KEY_ICON, EntryName(icon).c_str());
  g_key_file_set_boolean(entry, group, G_KEY_FILE_DESKTOP_KEY_TERMINAL, FALSE);
  g_key_file_set_string(entry, group, G_KEY_FILE_DESKTOP_KEY_CATEGORIES, "Game;");
  gsize length = 0;
  g_autofree gchar* text = g_key_file_to_data(entry, &length, nullptr);
  return std::string(text, length);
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
