#include "launcher/game_entry/entry_name.h"

#include <gio/gdesktopappinfo.h>
#include <sys/stat.h>

#include "launcher/game_entry/game_rules.h"

namespace game_entry {
namespace {

// A desktop entry is a short text; anything larger is not read at all.
constexpr off_t kMaxDesktopEntryBytes = 1 << 20;

}  // namespace

std::string GameOwnName(const std::string& path) {
  struct stat st {};
  if (!IsDesktopEntryPath(path) || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_size > kMaxDesktopEntryBytes)
    return {};
  g_autoptr(GDesktopAppInfo) app = g_desktop_app_info_new_from_filename(path.c_str());
  if (!app) return {};
  const char* name = g_app_info_get_display_name(G_APP_INFO(app));
  return name ? name : "";
}

}  // namespace game_entry
