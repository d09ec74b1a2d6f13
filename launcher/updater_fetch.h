#pragma once
// web_UpdateBegin when the program folder has no `Update`: the updater is
// fetched on a worker thread (EnsureUpdater: a total time limit, the disk
// reserve, no partial file kept), and the page and its window go on drawing
// meanwhile; the page's OnUpdaterProgress(percent) hears how far it is (-1
// while the size is unknown). When the fetch has ended, on the UI thread: a fetched updater
// is started and the launcher ends; a failed fetch is told with the page's
// AlertBox ("更新工具下载失败!") and the launcher still ends, as it always
// did; an updater that did not verify is told and the launcher stays.
// A second web_UpdateBegin while one fetch runs does nothing.
//
//   auto fetch = std::make_shared<UpdaterFetchInBackground>(folder, sha, page, actions);
//   table->AddBool("web_UpdateBegin", {}, [fetch](Args) { fetch->Begin(); return true; });
#include <atomic>
#include <memory>
#include <string>

namespace common {
class UiQueue;
}  // namespace common

namespace launcher {

class MainWindowActions;
class PageSlot;

class UpdaterFetchInBackground {
 public:
  // `page` and `actions` outlive this object (the main window's).
  UpdaterFetchInBackground(std::string programFolder, std::string sha256, PageSlot* page,
                           MainWindowActions* actions);
  // Hands over to the updater: at once when it is present, else once
  // fetched (see above).
  void Begin();

 private:
  std::string programFolder_;
  std::string sha256_;
  PageSlot* page_;
  MainWindowActions* actions_;
  std::shared_ptr<std::atomic<bool>> running_ = std::make_shared<std::atomic<bool>>(false);
  // Destroyed with the window's table: an ending fetch then reaches nothing.
  std::shared_ptr<common::UiQueue> done_;
};

// The temporary files of a fetch that a killed launcher left
// ("Update.partXXXXXX" in the program folder); at the launcher's start.
void RemoveUpdaterPartials(const std::string& programFolder);

}  // namespace launcher
