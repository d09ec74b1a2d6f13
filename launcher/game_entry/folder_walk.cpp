#include "launcher/game_entry/folder_walk.h"

#include <dirent.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <deque>
#include <set>
#include <utility>
#include <vector>

#include "launcher/game_entry/game_rules.h"
#include "platform/text.h"

namespace game_entry {
namespace {

struct Pending {
  std::string path;
  int depth;
};

std::string RealPath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return {};
  std::string out = resolved;
  free(resolved);
  return out;
}

bool IsInside(const std::string& path, const std::string& root) {
  if (root == "/") return true;
  return path == root ||
         (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Worth a closer look: executable, or named like a Windows program or a
// desktop entry (the only kinds that need no execute bit).
bool MayBeGame(const std::string& name, mode_t mode) {
  if (mode & 0111) return true;
  const std::string lower = platform::AsciiLower(name.size() > 8 ? name.substr(name.size() - 8) : name);
  return (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".exe") == 0) || IsDesktopEntryPath(name);
}

}  // namespace

bool IsPseudoFileSystem(const std::string& folder) {
  for (const char* kernel : {"/proc", "/sys", "/dev"})
    if (IsInside(folder, kernel)) return true;
  struct statfs fs {};
  if (statfs(folder.c_str(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC: return true;
    default: return false;
  }
}

FolderWalkSummary WalkFolder(const std::string& root, const FolderWalkLimits& limits,
                             const FolderWalkCallbacks& cb) {
  FolderWalkSummary summary;
  FolderWalkCounts& counts = summary.counts;
  const std::string realRoot = RealPath(root);
  struct stat rootStat {};
  if (realRoot.empty() || stat(realRoot.c_str(), &rootStat) != 0 || !S_ISDIR(rootStat.st_mode) ||
      IsPseudoFileSystem(realRoot)) {
    summary.rootUnreadable = true;
    return summary;
  }
  // Folders entered, by device and inode: a link back into one is a loop.
  std::set<std::pair<dev_t, ino_t>> walked{{rootStat.st_dev, rootStat.st_ino}};
  std::deque<Pending> queue{{root, 0}};
  bool rootOpened = false;

  while (!queue.empty()) {
    if (cb.cancelled && cb.cancelled()) {
      summary.cancelled = true;
      break;
    }
    const Pending folder = std::move(queue.front());
    queue.pop_front();
    DIR* dir = opendir(folder.path.c_str());
    if (!dir) {
      ++counts.unreadableFolders;
      continue;
    }
    if (folder.depth == 0) rootOpened = true;
    ++counts.folders;
    if (cb.progress) cb.progress(counts, folder.path);
    // Names in order, so that a scan of the same tree offers the same list.
    std::vector<std::pair<std::string, unsigned char>> names;
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      names.emplace_back(name, entry->d_type);
      if (++counts.entries >= limits.maxEntries) {
        summary.hitEntryLimit = true;
        break;
      }
    }
    closedir(dir);
    std::sort(names.begin(), names.end());

    const std::string parentName = BaseName(folder.path);
    const std::string prefix = folder.path.back() == '/' ? folder.path : folder.path + "/";
    size_t sinceProgress = 0;
    for (const auto& [name, type] : names) {
      if (cb.cancelled && cb.cancelled()) {
        summary.cancelled = true;
        break;
      }
      if (++sinceProgress == 256) {
        sinceProgress = 0;
        if (cb.progress) cb.progress(counts, folder.path);
      }
      const std::string path = prefix + name;
      const bool link = type == DT_LNK;
      if (type == DT_DIR || link || type == DT_UNKNOWN) {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) continue;  // a dangling link
        if (S_ISDIR(st.st_mode)) {
          if (folder.depth >= limits.maxDepth || IsSkippedFolderName(name, parentName)) continue;
          if (link || type == DT_UNKNOWN) {
            const std::string target = RealPath(path);
            if (target.empty() || !IsInside(target, realRoot)) continue;
          }
          if (!walked.insert({st.st_dev, st.st_ino}).second) continue;
          if (IsPseudoFileSystem(path)) continue;
          queue.push_back({path, folder.depth + 1});
          continue;
        }
        if (!S_ISREG(st.st_mode) || !MayBeGame(name, st.st_mode)) continue;
      } else if (type == DT_REG) {
        struct stat st {};
        if (!MayBeGame(name, 0) && (stat(path.c_str(), &st) != 0 || !MayBeGame(name, st.st_mode))) continue;
      } else {
        continue;  // sockets, FIFOs, devices
      }
      const ScanVerdict verdict =
          ClassifyScannedFile(path, folder.depth <= 1 ? FilePlace::GameFolderTop : FilePlace::Deeper);
      if (verdict.kind == FoundKind::None) {
        if (!verdict.skipReason.empty()) {
          ++counts.skipped;
          if (cb.skipped) cb.skipped(path, verdict.skipReason);
        }
        continue;
      }
      ++counts.found;
      if (cb.found) cb.found({path, verdict.kind, verdict.ownName});
      if (counts.found >= limits.maxFound) {
        summary.hitFoundLimit = true;
        break;
      }
    }
    if (summary.cancelled || summary.hitFoundLimit || summary.hitEntryLimit) break;
  }
  if (!summary.cancelled) summary.rootUnreadable = !rootOpened;
  if (cb.progress) cb.progress(counts, root);
  return summary;
}

}  // namespace game_entry
