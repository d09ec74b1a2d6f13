// Hands over to the updater program, fetching it on a detached thread when it is missing. The
// thread posts progress and outcome to a UI queue that it holds only weakly, so once the owner has
// gone the posts are dropped. A shared flag, set by Begin and cleared by the final post, keeps it
// to one fetch at a time.
#define G_LOG_DOMAIN "Velto-Update"
#include "launcher/updater_fetch.h"

#include <dirent.h>
#include <glib.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "launcher/main_bridge.h"
#include "launcher/update_handoff.h"
#include "platform/ui_queue.h"
#include "product/tools_server.h"
#include "product/ui_text.h"
#include "product/update_public_key.h"

namespace launcher {
namespace {

constexpr char kPartialPrefix[] = "Update.part";

// Starts the updater and ends the launcher, or tells why not.
void HandOver(UpdaterFetch fetched, const std::string& updater, const PageSlot& page,
              MainWindowActions& actions) {
  switch (fetched) {
    case UpdaterFetch::Unverified: page.AlertBox(common::UiText(common::TextId::UpdaterUnverified)); return;
    case UpdaterFetch::Failed: page.AlertBox(common::UiText(common::TextId::UpdaterFetchFailed)); break;
    case UpdaterFetch::AlreadyPresent:
    case UpdaterFetch::Fetched: break;
  }
  StartDetached(updater);  // a missing updater fails here, unnoticed
  actions.EndForUpdate();
}

}  // namespace

UpdaterFetchInBackground::UpdaterFetchInBackground(std::string programFolder, std::string sha256,
                                                   PageSlot* page, MainWindowActions* actions)
    : programFolder_(std::move(programFolder)),
      sha256_(std::move(sha256)),
      page_(page),
      actions_(actions),
      done_(std::make_shared<common::UiQueue>()) {}

void UpdaterFetchInBackground::Begin() {
  const std::string updater = programFolder_ + "Update";
  if (::access(updater.c_str(), F_OK) == 0) {
    HandOver(UpdaterFetch::AlreadyPresent, updater, *page_, *actions_);
    return;
  }
  // exchange() tests and sets in one step; getting true back means a fetch is already under way.
  if (running_->exchange(true)) return;
  g_message("fetching the missing updater %s", updater.c_str());
  std::weak_ptr<common::UiQueue> done = done_;
  // Captures copies and not `this`, since the detached thread may outlive the object; the flag is
  // shared for the same reason.
  std::thread([updater, sha = sha256_, done, running = running_, page = page_, actions = actions_] {
    // The page shows how far it is (OnUpdaterProgress in update.js).
    auto progress = [done, page](int percent) {
      if (auto queue = done.lock())
        queue->Post([page, percent] {
          // With no page to call at that moment, this percent is simply dropped.
          if (common::PageCaller* caller = page->Page())
            caller->CallPageFunction("OnUpdaterProgress", {int32_t{percent}});
        });
    };
    const UpdaterFetch fetched =
        EnsureUpdater(updater, common::UpdaterDownloadUrl(), sha, common::UpdatePublicKey(), progress);
    if (auto queue = done.lock())
      queue->Post([=] {
        // Cleared before the hand-over, so that after an unverified fetch, where the launcher
        // stays, Begin can try again.
        running->store(false);
        HandOver(fetched, updater, *page, *actions);
      });
  }).detach();
}

// Must run before a fetch can start, because a file still being written matches too; the launcher
// calls it at start-up, once it holds the instance lock.
void RemoveUpdaterPartials(const std::string& programFolder) {
  DIR* dir = ::opendir(programFolder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // sizeof counts the terminating zero, so the length must be 12 - 1 + 6 = 17:
    // "Update.partAb12Cd" matches, while "Update" itself does not.
    if (name.size() != sizeof kPartialPrefix - 1 + 6 || !name.starts_with(kPartialPrefix)) continue;
    if (::unlinkat(::dirfd(dir), name.c_str(), 0) == 0)
      g_message("removed %s%s, left by a fetch of the updater that was cut off", programFolder.c_str(),
                name.c_str());
  }
  ::closedir(dir);
}

}  // namespace launcher
