// Runs the choosers for a game or a picture through a picker the caller passes in, and judges the
// game files that come back or are dropped on the page. Picked and dropped files go through
// different checks, IsPickedGame and IsDroppedGame, but a refusal shows the same alert. The one
// thing kept between calls is the folder of the last accepted game, stored in the settings file at
// configPath.
#define G_LOG_DOMAIN "Velto"
#include "launcher/entry_methods.h"

#include <glib.h>

#include "launcher/settings_store.h"
#include "product/ui_text.h"

namespace launcher {

namespace {
constexpr char kGameFolderSection[] = "system";
constexpr char kGameFolderKey[] = "gameFolder";
}  // namespace

std::string GameChooserFolder(const std::string& remembered, const std::string& home) {
  return !remembered.empty() && g_file_test(remembered.c_str(), G_FILE_TEST_IS_DIR) ? remembered : home;
}

std::string FindGameFile(const FilePicker& pick, const PageSlot& page, const std::string& configPath) {
  const std::string remembered = SettingsStore::Read(kGameFolderSection, kGameFolderKey, configPath);
  const std::string path = pick({common::UiText(common::TextId::PickGameTitle),
                                 {game_entry::GameFileFilter(), game_entry::AllFilesFilter()},
                                 GameChooserFolder(remembered, g_get_home_dir())});
  // Cancel ends here: no alert, and the remembered folder stays as it was, as it also does after a
  // refused file.
  if (path.empty()) return {};
  if (game_entry::IsPickedGame(path)) {
    g_autofree gchar* folder = g_path_get_dirname(path.c_str());
    // Not worth a message: the chooser opens in the home folder next time.
    if (!SettingsStore::Write(kGameFolderSection, kGameFolderKey, folder, configPath))
      g_message("the game chooser's folder was not remembered in %s", configPath.c_str());
    return path;
  }
  page.AlertBox(common::UiText(common::TextId::NotAGame));
  return {};
}

std::string FindPictureFile(const FilePicker& pick) {
  return pick({"", {game_entry::PictureFileFilter()}, ""});
}

void OnDroppedFile(const std::string& target, const PageSlot& page) {
  if (game_entry::IsDroppedGame(target)) page.AddMethod(target, "1", "");
  else page.AlertBox(common::UiText(common::TextId::NotAGame));
}

}  // namespace launcher
