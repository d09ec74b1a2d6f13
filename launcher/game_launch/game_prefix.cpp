/*
 * Names, makes and recognises the per-game folders for Wine prefixes. PrefixFolderName turns a
 * game's name into a folder name, and MakeGamePrefixFolder claims it on disk, adding a number
 * while the name is taken. IsOwnPrefix compares resolved paths. No state is kept between calls:
 * the folders on disk are the only record of which names are taken.
 */
#include "launcher/game_launch/game_prefix.h"

#include <glib.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>

namespace game_launch {
namespace {

constexpr int kMostCharacters = 40;

// realpath needs the path to exist, so a missing folder gives "", which IsOwnPrefix answers with
// false.
std::string Resolved(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

}  // namespace

std::string PrefixesFolder(const std::string& dataHome) {
  const std::string home = dataHome.empty() ? std::string(g_get_user_data_dir()) : dataHome;
  g_autofree gchar* folder = g_build_filename(home.c_str(), "Tavoro", "Velto", "prefixes", nullptr);
  return folder;
}

std::string PrefixFolderName(const std::string& gameName) {
  g_autofree gchar* valid = g_utf8_make_valid(gameName.c_str(), static_cast<gssize>(gameName.size()));
  std::string name;
  int characters = 0;
  bool gap = false;
  for (const gchar* at = valid; *at && characters < kMostCharacters; at = g_utf8_next_char(at)) {
    const gunichar c = g_utf8_get_char(at);
    if (!g_unichar_isalnum(c)) {
      // A gap is only remembered here and written when the next letter or digit comes, so no "-"
      // starts or ends the name: "Star: Game!" gives "Star-Game".
      gap = !name.empty();
      continue;
    }
    if (gap) {
      name += '-';
      ++characters;
      gap = false;
    }
    name.append(at, g_utf8_next_char(at) - at);
    ++characters;
  }
  return name.empty() ? "game" : name;
}

platform::Result<std::string> MakeGamePrefixFolder(const std::string& folder, const std::string& gameName) {
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return platform::Failure::FromErrno(folder);
  const std::string base = PrefixFolderName(gameName);
  for (int n = 1; n < 10000; ++n) {
    g_autofree gchar* path =
        g_build_filename(folder.c_str(), (n == 1 ? base : base + "-" + std::to_string(n)).c_str(), nullptr);
    // mkdir is itself the test for a free name, so two callers at the same moment cannot both get
    // one folder. Only EEXIST moves on to the next number.
    if (::mkdir(path, 0700) == 0) return std::string(path);
    if (errno != EEXIST) return platform::Failure::FromErrno(path);
  }
  return platform::Failure(folder + ": no free name for " + base);
}

bool IsOwnPrefix(const std::string& folder, const std::string& prefix) {
  const std::string own = Resolved(folder);
  const std::string given = Resolved(prefix);
  // The "/" is part of the comparison, so that "/data/prefixes-old/a" does not count as inside
  // "/data/prefixes".
  if (own.empty() || given.empty() || given.size() <= own.size() + 1 ||
      given.compare(0, own.size() + 1, own + "/") != 0)
    return false;
  struct stat st {};
  return given.find('/', own.size() + 1) == std::string::npos && ::stat(given.c_str(), &st) == 0 &&
         S_ISDIR(st.st_mode);
}

bool PrefixReady(const std::string& prefix) {
  g_autofree gchar* reg = g_build_filename(prefix.c_str(), "system.reg", nullptr);
  return g_file_test(reg, G_FILE_TEST_IS_REGULAR);
}

}  // namespace game_launch
