// scripts/install-desktop-entry: the entry it writes, read back the way
// GLib-based menus read it.
#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

using testing_support::ScopedEnv;
using testing_support::TempDir;

// Runs the script for `folder`; the entry's path, or "" when it failed.
std::string Install(const TempDir& home, const std::string& folder) {
  // The spawn below passes no environment of its own, so the script inherits this variable and
  // writes under the temporary home, not into the user's data folder.
  ScopedEnv data("XDG_DATA_HOME", home / "data");
  const char* argv[] = {VELTO_SOURCE_DIR "/scripts/install-desktop-entry", folder.c_str(), nullptr};
  gint status = -1;
  // Fails both when the script cannot be started and when it ends with an error. The status is
  // looked at only after a successful spawn.
  if (!g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr,
                    nullptr, &status, nullptr) ||
      !g_spawn_check_wait_status(status, nullptr))
    return "";
  // This path is put together here, not reported by the script, so callers still have to open the
  // file.
  return home / "data/applications/Velto.desktop";
}

// A program folder with an executable Velto and, if asked, the icon.
void MakeProgramFolder(const std::string& folder, bool withIcon) {
  std::filesystem::create_directories(folder + "/icons");
  testing_support::WriteFile(folder + "/Velto", "#!/bin/sh\n");
  ::chmod((folder + "/Velto").c_str(), 0755);
  // The content is no real image; the tests look only at the path the entry gives.
  if (withIcon) testing_support::WriteFile(folder + "/icons/velto.png", "png");
}

TEST(DesktopEntryTest, NamesTheProgramAndItsIconWhateverTheFolderIsCalled) {
  // Most of these names hold a character that is special to a shell, a quoted Exec argument or a
  // desktop file's string, so a missing layer of escaping shows up as a wrong path.
  for (const char* name :
       {"plain", "with space", "dollar$HOME", "quote\"d", "back\\slash", "tick`s", "游戏 盒子"}) {
    // A fresh home for each name keeps an earlier round's entry from passing for this one's.
    TempDir home;
    const std::string folder = home / name;
    MakeProgramFolder(folder, true);
    const std::string entry = Install(home, folder);
    ASSERT_FALSE(entry.empty()) << name;
    // GLib gives null for an entry it cannot parse and also when the Exec program is not found or
    // not executable, which is why MakeProgramFolder sets the mode.
    g_autoptr(GDesktopAppInfo) info = g_desktop_app_info_new_from_filename(entry.c_str());
    ASSERT_NE(info, nullptr) << name << ":\n" << testing_support::ReadFile(entry);
    // Exec unquoted the way launchers split it.
    g_auto(GStrv) argv = nullptr;
    ASSERT_TRUE(g_shell_parse_argv(g_app_info_get_commandline(G_APP_INFO(info)), nullptr, &argv, nullptr))
        << name;
    // A space left unquoted in the folder would split the path into two arguments.
    EXPECT_EQ(g_strv_length(argv), 1u) << name;
    EXPECT_STREQ(argv[0], (folder + "/Velto").c_str()) << name;
    EXPECT_STREQ(g_app_info_get_name(G_APP_INFO(info)), "星岚") << name;
    EXPECT_STREQ(g_desktop_app_info_get_startup_wm_class(info), "Velto") << name;
    GIcon* icon = g_app_info_get_icon(G_APP_INFO(info));
    // An absolute path loads as a file icon, a bare name as a themed one; the cast below needs the
    // first kind.
    ASSERT_TRUE(G_IS_FILE_ICON(icon)) << name;
    g_autofree gchar* iconPath = g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon)));
    EXPECT_EQ(std::string(iconPath), folder + "/icons/velto.png") << name;
    g_autofree gchar* workDir = g_desktop_app_info_get_string(info, "Path");
    EXPECT_STREQ(workDir, folder.c_str()) << name;
  }
}

TEST(DesktopEntryTest, WithoutTheIconFallsBackToTheThemesGameIcon) {
  TempDir home;
  MakeProgramFolder(home / "Velto", false);
  const std::string entry = Install(home, home / "Velto");
  ASSERT_FALSE(entry.empty());
  g_autoptr(GDesktopAppInfo) info = g_desktop_app_info_new_from_filename(entry.c_str());
  ASSERT_NE(info, nullptr);
  g_autofree gchar* icon = g_desktop_app_info_get_string(info, "Icon");
  EXPECT_STREQ(icon, "applications-games");
}

TEST(DesktopEntryTest, AMissingFolderFailsAndWritesNothing) {
  TempDir home;
  EXPECT_TRUE(Install(home, home / "missing").empty());
  // The empty string from Install says only that the script failed, so the disk is checked as
  // well.
  EXPECT_FALSE(testing_support::Exists(home / "data/applications/Velto.desktop"));
}

}  // namespace
