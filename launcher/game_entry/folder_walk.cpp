/*
 * Walks a folder tree breadth first and reports the files that the scan rules accept as games.
 * WalkFolder resolves and checks the root, then a Walk takes folders off a queue one at a time: it
 * reads and sorts a folder's names, queues subfolders, and classifies files that pass a cheap test
 * first. The summary is shared by these steps; its limit and cancel flags are what the outer loop
 * checks to stop. Folders are marked by device and inode when they are queued, which keeps links
 * from causing loops.
 */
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

// A folder waiting to be read; depth 0 is the picked folder itself.
struct Pending {
  std::string path;
  int depth;
};

// The path with links resolved, or an empty string on failure. Given a null buffer, realpath
// allocates the result, which must go back through free.
std::string RealPath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return {};
  std::string out = resolved;
  free(resolved);
  return out;
}

// Plain text comparison, so both paths must be resolved or otherwise free of "..". The character
// after the root has to be a slash: "/games2/a" is not inside "/games". "/" is handled apart
// because it already ends in that slash.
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
  // Any of the three execute bits is enough here; whether this user may run the file is not asked.
  if (mode & 0111) return true;
  const std::string lower = platform::AsciiLower(name.size() > 8 ? name.substr(name.size() - 8) : name);
  return (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".exe") == 0) || IsDesktopEntryPath(name);
}

}  // namespace

bool IsPseudoFileSystem(const std::string& folder) {
  for (const char* kernel : {"/proc", "/sys", "/dev"})
    if (IsInside(folder, kernel)) return true;
  struct statfs fs {};
  // A folder whose file system cannot be queried is not treated as pseudo; opening it later
  // decides whether it can be read.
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

namespace {

// One walk: the folders still to read, breadth first, and what was seen.
class Walk {
 public:
  // The arguments are kept by reference, so the root string, the limits and the callbacks must
  // outlive the walk.
  Walk(const std::string& realRoot, const FolderWalkLimits& limits, const FolderWalkCallbacks& cb)
      : realRoot_(realRoot), limits_(limits), cb_(cb) {}

  // Reads the folders from `root` on until they run out or a limit, the
  // found limit or a cancel stops the walk.
  void Run(const std::string& root, const struct stat& rootStat);
  FolderWalkSummary& Summary() { return summary_; }
  bool RootOpened() const { return rootOpened_; }

 private:
  // Once set, the flag stays set even if the callback later returns false, so the outer loop sees
  // a cancel noticed in the inner one.
  bool Cancelled() {
    if (cb_.cancelled && cb_.cancelled()) summary_.cancelled = true;
    return summary_.cancelled;
  }
  // The folder's names in order (a scan of the same tree offers the same
  // list); false when it cannot be opened.
  bool ReadNames(const Pending& folder, std::vector<std::pair<std::string, unsigned char>>& names);
  void LookThrough(const Pending& folder, const std::vector<std::pair<std::string, unsigned char>>& names);
  // A folder to walk later, or a file worth classifying: true for the file.
  bool QueueFolderOrAdmitFile(const Pending& folder, const std::string& parentName, const std::string& name,
                              unsigned char type, const std::string& path);
  void Classify(const Pending& folder, const std::string& path);

  const std::string& realRoot_;
  const FolderWalkLimits& limits_;
  const FolderWalkCallbacks& cb_;
  FolderWalkSummary summary_;
  // Folders entered, by device and inode: a link back into one is a loop.
  std::set<std::pair<dev_t, ino_t>> walked_;
  // Taken from the front and filled at the back, so folders of one depth are read before those
  // below them.
  std::deque<Pending> queue_;
  bool rootOpened_ = false;
};

void Walk::Run(const std::string& root, const struct stat& rootStat) {
  // The root is marked before anything is read, so a link inside it that points back to it is not
  // queued.
  walked_.insert({rootStat.st_dev, rootStat.st_ino});
  // Queued as the caller spelled it, not resolved, so reported paths start with the caller's own
  // spelling.
  queue_.push_back({root, 0});
  while (!queue_.empty()) {
    if (Cancelled()) break;
    const Pending folder = std::move(queue_.front());
    queue_.pop_front();
    std::vector<std::pair<std::string, unsigned char>> names;
    // An unreadable folder is counted in ReadNames and the walk goes on with the next one.
    if (!ReadNames(folder, names)) continue;
    LookThrough(folder, names);
    // LookThrough can leave only its own loop, so the reasons to stop are tested again here. When
    // the entry limit is hit, the names already read from that folder have still been looked
    // through.
    if (summary_.cancelled || summary_.hitFoundLimit || summary_.hitEntryLimit) break;
  }
}

bool Walk::ReadNames(const Pending& folder, std::vector<std::pair<std::string, unsigned char>>& names) {
  FolderWalkCounts& counts = summary_.counts;
  DIR* dir = opendir(folder.path.c_str());
  if (!dir) {
    ++counts.unreadableFolders;
    return false;
  }
  if (folder.depth == 0) rootOpened_ = true;
  ++counts.folders;
  if (cb_.progress) cb_.progress(counts, folder.path);
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name, entry->d_type);
    // The name that reaches the limit is kept: with a limit of 300000, the 300000th name is stored
    // and reading stops. "." and ".." do not count.
    if (++counts.entries >= limits_.maxEntries) {
      summary_.hitEntryLimit = true;
      break;
    }
  }
  closedir(dir);
  // readdir promises no order; sorting by name makes the order of results repeatable.
  std::sort(names.begin(), names.end());
  return true;
}

void Walk::LookThrough(const Pending& folder,
                       const std::vector<std::pair<std::string, unsigned char>>& names) {
  const std::string parentName = BaseName(folder.path);
  const std::string prefix = folder.path.back() == '/' ? folder.path : folder.path + "/";
  size_t sinceProgress = 0;
  for (const auto& [name, type] : names) {
    if (Cancelled()) break;
    if (++sinceProgress == 256) {
      sinceProgress = 0;
      if (cb_.progress) cb_.progress(summary_.counts, folder.path);
    }
    const std::string path = prefix + name;
    if (!QueueFolderOrAdmitFile(folder, parentName, name, type, path)) continue;
    Classify(folder, path);
    if (summary_.hitFoundLimit) break;
  }
}

bool Walk::QueueFolderOrAdmitFile(const Pending& folder, const std::string& parentName,
                                  const std::string& name, unsigned char type, const std::string& path) {
  const bool link = type == DT_LNK;
  // Links need stat to learn what they point to, and some file systems report DT_UNKNOWN for
  // everything. Plain folders are stat'ed too, for their device and inode.
  if (type == DT_DIR || link || type == DT_UNKNOWN) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;  // a dangling link
    if (S_ISDIR(st.st_mode)) {
      // The limit applies to the parent's depth: with maxDepth 8, files in a folder at depth 8 are
      // still examined, but its subfolders are not queued.
      if (folder.depth >= limits_.maxDepth || IsSkippedFolderName(name, parentName)) return false;
      // An entry of unknown type may be a link too, so its resolved target must also lie inside
      // the root.
      if (link || type == DT_UNKNOWN) {
        const std::string target = RealPath(path);
        if (target.empty() || !IsInside(target, realRoot_)) return false;
      }
      // One insert both tests and marks. Marking at queueing time, not at reading time, means that
      // two links to the same folder queue it only once, under the name met first.
      if (!walked_.insert({st.st_dev, st.st_ino}).second) return false;
      if (IsPseudoFileSystem(path)) return false;
      queue_.push_back({path, folder.depth + 1});
      return false;
    }
    return S_ISREG(st.st_mode) && MayBeGame(name, st.st_mode);
  }
  if (type == DT_REG) {
    struct stat st {};
    // The name is tried first with no mode bits, which saves a stat for files recognised by name;
    // the others need their execute bits looked up.
    return MayBeGame(name, 0) || (stat(path.c_str(), &st) == 0 && MayBeGame(name, st.st_mode));
  }
  return false;  // sockets, FIFOs, devices
}

void Walk::Classify(const Pending& folder, const std::string& path) {
  FolderWalkCounts& counts = summary_.counts;
  // Files directly in the picked folder (depth 0) or in one of its immediate subfolders (depth 1)
  // count as the top of a game's folder.
  const ScanVerdict verdict =
      ClassifyScannedFile(path, folder.depth <= 1 ? FilePlace::GameFolderTop : FilePlace::Deeper);
  if (verdict.kind == FoundKind::None) {
    // Without a reason the file is simply no candidate, and it is neither counted nor reported.
    if (!verdict.skipReason.empty()) {
      ++counts.skipped;
      if (cb_.skipped) cb_.skipped(path, verdict.skipReason);
    }
    return;
  }
  ++counts.found;
  if (cb_.found) cb_.found({path, verdict.kind, verdict.ownName});
  // Tested after the report, so with maxFound 500 the 500th game is still delivered before the
  // walk stops.
  if (counts.found >= limits_.maxFound) summary_.hitFoundLimit = true;
}

}  // namespace

FolderWalkSummary WalkFolder(const std::string& root, const FolderWalkLimits& limits,
                             const FolderWalkCallbacks& cb) {
  const std::string realRoot = RealPath(root);
  struct stat rootStat {};
  // The checks run on the resolved path, so a picked link into a pseudo file system is refused as
  // well.
  if (realRoot.empty() || stat(realRoot.c_str(), &rootStat) != 0 || !S_ISDIR(rootStat.st_mode) ||
      IsPseudoFileSystem(realRoot)) {
    FolderWalkSummary summary;
    summary.rootUnreadable = true;
    return summary;
  }
  Walk walk(realRoot, limits, cb);
  walk.Run(root, rootStat);
  FolderWalkSummary& summary = walk.Summary();
  // A walk cancelled before its first folder never tried to open the root, so it must not be
  // reported as unreadable.
  if (!summary.cancelled) summary.rootUnreadable = !walk.RootOpened();
  // A last report, since names read after the latest 256-name step would otherwise be missing from
  // the progress shown.
  if (cb.progress) cb.progress(summary.counts, root);
  return summary;
}

}  // namespace game_entry
