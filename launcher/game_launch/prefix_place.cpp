// Decides whether a folder can hold a Wine prefix, in two steps: ProbePrefixPlace gathers facts
// from the file system without changing it, and PrefixPlaceProblem turns them into the user's
// words. The overload that takes paths runs both and logs a refusal.
#define G_LOG_DOMAIN "Velto"
#include "launcher/game_launch/prefix_place.h"

#include <glib.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "launcher/game_launch/game_prefix.h"
#include "product/ui_text.h"

namespace game_launch {
namespace {

std::string Parent(const std::string& path) {
  g_autofree gchar* parent = g_path_get_dirname(path.c_str());
  return parent;
}

// The folder itself when it exists, else its nearest parent that does.
std::string NearestExisting(std::string path) {
  while (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS) && path != "/") path = Parent(path);
  return path;
}

}  // namespace

PrefixPlace ProbePrefixPlace(const std::string& prefix, const std::string& prefixesFolder) {
  PrefixPlace place;
  g_autofree gchar* folder = g_canonicalize_filename(prefix.c_str(), "/");
  g_autofree gchar* own = g_canonicalize_filename(prefixesFolder.c_str(), "/");
  place.ready = PrefixReady(folder);
  // Starts at the parent, so a prefix that is itself ready is not counted as enclosing. Both paths
  // are canonical and absolute, so the climb ends at "/".
  for (std::string above = Parent(folder); above != "/" && place.enclosingPrefix.empty();
       above = Parent(above)) {
    // With own "/d/own" and folder "/d/own/Star/drive_c/x", the climb stops at "/d/own/Star", even
    // if Wine has not finished it yet.
    const bool made = Parent(above) == own || IsOwnPrefix(own, above);
    if (made || PrefixReady(above)) place.enclosingPrefix = above;
  }
  const std::string existing = NearestExisting(folder);
  struct statvfs disk {};
  // When statvfs fails, the defaults (writable, unlimited room) stay and only access() below can
  // refuse.
  if (::statvfs(existing.c_str(), &disk) == 0) {
    place.writable = (disk.f_flag & ST_RDONLY) == 0;
    // Blocks times block size, in 64 bits: 262144 blocks of 4096 bytes are 1 GiB.
    place.freeBytes = static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize;
  }
  place.writable = place.writable && ::access(existing.c_str(), W_OK) == 0;
  return place;
}

std::string PrefixPlaceProblem(const PrefixPlace& place) {
  using common::TextId;
  if (!place.enclosingPrefix.empty()) return common::UiText(TextId::LaunchPrefixInsidePrefix);
  if (!place.writable) return common::UiText(TextId::LaunchPrefixNotWritable);
  // With 100 MiB free, a ready prefix passes (16 needed) and a new one is refused (768 needed).
  if (place.freeBytes < (place.ready ? kRoomToRunPrefix : kRoomToMakePrefix))
    return common::UiText(TextId::LaunchPrefixDiskFull);
  return {};
}

std::string PrefixPlaceProblem(const std::string& prefix, const std::string& prefixesFolder) {
  const PrefixPlace place = ProbePrefixPlace(prefix, prefixesFolder);
  std::string problem = PrefixPlaceProblem(place);
  if (!problem.empty())
    g_warning("Wine prefix %s refused: %s%s, %s, %llu MiB free", prefix.c_str(),
              place.enclosingPrefix.empty() ? "" : "inside the prefix ", place.enclosingPrefix.c_str(),
              place.writable ? "writable" : "not writable",
              static_cast<unsigned long long>(place.freeBytes >> 20));
  return problem;
}

}  // namespace game_launch
