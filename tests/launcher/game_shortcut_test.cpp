// "创建桌面快捷方式": the entry a game gets in the applications folder. Names
// and launcher paths that desktop entries treat specially (line ends,
// backslashes, quotes, "$", "%", spaces, Chinese, bytes that are not UTF-8)
// stay data: the entry validates, shows the name, and its Exec line gives
// back exactly [launcher, "--run", id]. Ids that are not library keys are
// refused before anything is written.
#include "launcher/game_shortcut.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace launcher {
namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// The command line a desktop environment runs for the entry: the string
// value unescaped, "%%" back to "%", then the entry's quoting rules (those
// of a POSIX shell's double quotes).
std::vector<std::string> ExecArguments(const std::string& entryPath) {
  g_autoptr(GKeyFile) file = g_key_file_new();
  EXPECT_TRUE(g_key_file_load_from_file(file, entryPath.c_str(), G_KEY_FILE_NONE, nullptr));
  g_autofree gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
  std::string line = exec ? exec : "";
  for (size_t at = line.find("%%"); at != std::string::npos; at = line.find("%%", at + 1)) line.erase(at, 1);
  g_auto(GStrv) argv = nullptr;
  EXPECT_TRUE(g_shell_parse_argv(line.c_str(), nullptr, &argv, nullptr)) << line;
  std::vector<std::string> args;
  for (gchar** a = argv; a && *a; ++a) args.emplace_back(*a);
  return args;
}

std::string EntryValue(const std::string& entryPath, const char* key) {
  g_autoptr(GKeyFile) file = g_key_file_new();
  EXPECT_TRUE(g_key_file_load_from_file(file, entryPath.c_str(), G_KEY_FILE_NONE, nullptr));
  g_autofree gchar* value = g_key_file_get_string(file, "Desktop Entry", key, nullptr);
  return value ? value : "";
}

// desktop-file-validate's findings, "" when clean (or when it is not installed).
std::string ValidatorFindings(const std::string& entryPath) {
  g_autofree gchar* validator = g_find_program_in_path("desktop-file-validate");
  if (!validator) return "";
  const gchar* argv[] = {validator, entryPath.c_str(), nullptr};
  g_autofree gchar* out = nullptr;
  g_autofree gchar* err = nullptr;
  gint status = 0;
  g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err,
               &status, nullptr);
  return std::string(out ? out : "") + (err ? err : "") + (status == 0 ? "" : " (failed)");
}

TEST(GameShortcut, NamesAndPathsStayData) {
  struct Case {
    std::string name;
    std::string launcherFolder;  // under the test's folder
    std::string shownName;
  } cases[] = {
      {"Star", "bin", "Star"},
      {"星之海 2", "程序 folder", "星之海 2"},
      {"a\nExec=rm -rf ~", "bin", "a\nExec=rm -rf ~"},
      {"back\\slash \"quoted\" $HOME `id` 100%", "with \"quote\" $x `y` 50% \\",
       "back\\slash \"quoted\" $HOME `id` 100%"},
      {"tab\there", "bin", "tab\there"},
      {"bad \xff byte", "bin", "bad \xef\xbf\xbd byte"},
      {"", "bin", "Game 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " | " + c.launcherFolder);
    TempDir home;
    const std::string launcher = home / (c.launcherFolder + "/velto");
    const auto written = WriteGameShortcut({"7", c.name, ""}, launcher, home.path());
    ASSERT_TRUE(written) << written.reason();
    EXPECT_EQ(written.value(), home / "applications/com.tavoro.Velto.Game7.desktop");
    EXPECT_EQ(ValidatorFindings(written.value()), "");
    EXPECT_EQ(EntryValue(written.value(), "Name"), c.shownName);
    EXPECT_EQ(ExecArguments(written.value()), (std::vector<std::string>{launcher, "--run", "7"}));
  }
}

TEST(GameShortcut, TheIconIsACopyThatOutlivesThePicture) {
  TempDir home;
  const std::string picture = home / "GamePic/7.png";
  ::mkdir((home / "GamePic").c_str(), 0755);
  WriteFile(picture, "png bytes");
  const auto written = WriteGameShortcut({"7", "Star", picture}, "/usr/bin/velto", home.path());
  ASSERT_TRUE(written) << written.reason();
  const std::string icon = EntryValue(written.value(), "Icon");
  EXPECT_NE(icon, picture);
  EXPECT_EQ(ReadFile(icon), "png bytes");
  ::unlink(picture.c_str());  // "修改图标" replaces the picture
  EXPECT_TRUE(Exists(icon));

  // No picture to copy: the launcher's own icon.
  const auto plain =
      WriteGameShortcut({"8", "Moon", home / "GamePic/gone.png"}, "/usr/bin/velto", home.path());
  ASSERT_TRUE(plain) << plain.reason();
  EXPECT_EQ(EntryValue(plain.value(), "Icon"), "velto");

  ASSERT_TRUE(RemoveGameShortcut("7", home.path()));
  EXPECT_FALSE(Exists(written.value()));
  EXPECT_FALSE(Exists(icon));
  EXPECT_TRUE(Exists(plain.value())) << "only that game's entry goes";
  EXPECT_TRUE(RemoveGameShortcut("7", home.path())) << "removing what is gone changes nothing";
}

TEST(GameShortcut, RefusesWhatCannotBeAnEntry) {
  TempDir home;
  for (const std::string id : {"7 --stop 8", "../7", "7\nExec=x", "", "$(id)"}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(WriteGameShortcut({id, "Star", ""}, "/usr/bin/velto", home.path()));
    EXPECT_FALSE(RemoveGameShortcut(id, home.path()));
  }
  EXPECT_FALSE(Exists(home / "applications"));

  // A data folder that cannot take the entry: the reason names it.
  WriteFile(home / "file", "");
  const auto blocked = WriteGameShortcut({"7", "Star", ""}, "/usr/bin/velto", home / "file");
  ASSERT_FALSE(blocked);
  EXPECT_NE(blocked.reason().find(home / "file"), std::string::npos) << blocked.reason();
}

}  // namespace
}  // namespace launcher
