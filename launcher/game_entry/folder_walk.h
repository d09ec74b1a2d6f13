#pragma once
// Walks a folder the user picked for games, breadth first (games near the
// top are found before the limits stop a huge tree): regular files are put
// to ClassifyScannedFile; folders of the skipped names, pseudo file systems
// (/proc, /sys, /dev and their kin), folders that cannot be read and
// symbolic links leading out of the picked folder or back into a folder
// already walked are left out. Plain blocking code for a worker thread; the
// callbacks run on that thread.
//
//   game_entry::FolderWalkCallbacks cb;
//   cb.found = [](const game_entry::FoundFile& f) { ... };
//   game_entry::FolderWalkSummary s = game_entry::WalkFolder("/home/me/Games", {}, cb);
#include <cstddef>
#include <functional>
#include <string>

#include "launcher/game_entry/scan_rules.h"

namespace game_entry {

struct FolderWalkLimits {
  int maxDepth = 8;            // folders below the picked one
  size_t maxEntries = 300000;  // names read, files and folders
  size_t maxFound = 500;       // games offered
};

struct FoundFile {
  std::string path;
  FoundKind kind = FoundKind::None;
  std::string ownName;  // a desktop entry's Name=, a launcher script's folder name
};

struct FolderWalkCounts {
  size_t entries = 0;  // names read
  size_t folders = 0;  // folders walked
  size_t found = 0;
  size_t skipped = 0;  // programs left out (installers, helpers, libraries)
  size_t unreadableFolders = 0;
};

struct FolderWalkSummary {
  FolderWalkCounts counts;
  bool rootUnreadable = false;  // the picked folder itself could not be opened
  bool hitEntryLimit = false;
  bool hitFoundLimit = false;
  bool cancelled = false;
};

struct FolderWalkCallbacks {
  std::function<bool()> cancelled;  // polled between names
  std::function<void(const FoundFile&)> found;
  std::function<void(const std::string&, const std::string&)> skipped;  // path, reason
  // Every 256 names and at each folder: the counts so far and the folder.
  std::function<void(const FolderWalkCounts&, const std::string&)> progress;
};

FolderWalkSummary WalkFolder(const std::string& root, const FolderWalkLimits& limits,
                             const FolderWalkCallbacks& callbacks);

// True for the folders of pseudo file systems (kernel, devices) a scan must
// not enter: by path (/proc, /sys, /dev) and by the file system's type.
bool IsPseudoFileSystem(const std::string& folder);

}  // namespace game_entry
