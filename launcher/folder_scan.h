#pragma once
// "添加文件夹": the scan of a picked folder for games, on a worker thread of
// its own, reported to the page in batches. The worker never waits for the
// UI thread: each report is posted (common::UiQueue, below drawing) to the
// default main context and handed to `report` there. One scan runs at a time; a
// new Start or Cancel drops the reports of the earlier one.
//
//   launcher::FolderScanner scanner([&](const std::string& event, const std::string& json) {
//     page.CallPageFunction("OnFolderScan", {event, json});
//   });
//   scanner.Start("/home/me/Games");   // false: not a folder
//
// Events and their JSON (paths and names are the file system's bytes):
// - "found":    [{"path": "...", "kind": "windows"|"native"|"desktop"|"script",
//                 "name": "<a desktop entry's Name=, a script's folder name, else empty>",
//                 "icon": "data:image/png;base64,..."}, ...]
// - "progress": {"entries": n, "folders": n, "found": n, "skipped": n, "folder": "..."}
// - "done":     the same counts and "unreadable": n, "rootUnreadable", "entryLimit",
//               "foundLimit" (booleans)
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "launcher/game_entry/folder_walk.h"

namespace launcher {

class FolderScanner {
 public:
  using Report = std::function<void(const std::string& event, const std::string& json)>;

  explicit FolderScanner(Report report, game_entry::FolderWalkLimits limits = {});
  // Cancels the scan and waits for its worker, which stops after the file it
  // is reading.
  ~FolderScanner();
  FolderScanner(const FolderScanner&) = delete;
  FolderScanner& operator=(const FolderScanner&) = delete;

  // Starts scanning `folder` (cancelling a scan still running). False, and
  // logged, when it is no folder that can be read.
  bool Start(const std::string& folder);
  void Cancel();

  struct Run;

 private:
  void ReapFinished();

  Report report_;
  game_entry::FolderWalkLimits limits_;
  std::shared_ptr<Run> current_;
  std::vector<std::pair<std::shared_ptr<Run>, std::thread>> workers_;
};

// A JSON string literal of the bytes: quotes, backslashes and control
// characters escaped, everything else (UTF-8 or not) kept as it is.
std::string JsonQuote(const std::string& text);

}  // namespace launcher
