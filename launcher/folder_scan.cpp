// Walks a folder on a worker thread and sends what it finds to the UI thread as JSON events. Start
// makes one Run, shared by the scanner and the worker; the walk's callbacks fill a batch, and Post
// queues it on the Run for the report function. Cancelling sets a flag and closes that queue
// without waiting, so an old worker may still be winding down while a new one starts. Its thread
// stays in workers_ until ReapFinished or the destructor joins it.
#define G_LOG_DOMAIN "Velto"
#include "launcher/folder_scan.h"

#include <glib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "launcher/game_entry/save_icon.h"
#include "platform/ui_queue.h"

namespace launcher {

// The state of one scan, held by shared_ptr on both sides so that it lasts until the later of them
// lets go. The scanner sets cancelled and the worker reads it; finished goes the other way. report
// and root are filled in before the thread starts and do not change after that.
struct FolderScanner::Run {
  std::atomic<bool> cancelled{false};
  std::atomic<bool> finished{false};
  // To the UI thread, after input and drawing: a burst of reports never
  // holds up the window. Closed on cancel, which drops what is queued.
  common::UiQueue reports{nullptr, G_PRIORITY_DEFAULT_IDLE};
  FolderScanner::Report report;  // called on the UI thread only
  std::string root;
};

namespace {

using Clock = std::chrono::steady_clock;
using Run = FolderScanner::Run;

constexpr auto kReportInterval = std::chrono::milliseconds(100);
constexpr size_t kBatchSize = 25;

// The worker goes on at once; a cancelled scan's reports (also those
// queued before) are dropped with its queue.
void Post(const std::shared_ptr<Run>& run, std::string event, std::string json) {
  // The closure carries its own copies of the callback and the strings, so it needs neither run
  // nor the worker's stack when it is called later.
  run->reports.Post([report = run->report, event = std::move(event), json = std::move(json)] {
    if (report) report(event, json);
  });
}

const char* KindName(game_entry::FoundKind kind) {
  switch (kind) {
    case game_entry::FoundKind::WindowsProgram: return "windows";
    case game_entry::FoundKind::NativeProgram: return "native";
    case game_entry::FoundKind::DesktopEntry: return "desktop";
    case game_entry::FoundKind::LauncherScript: return "script";
    case game_entry::FoundKind::None: break;
  }
  return "";
}

// The game's own picture as the list shows it: the one adding the game will
// save, at the page's size (the batches stay small).
std::string IconDataUrl(const std::string& path) {
  game_entry::PixbufPtr picture = game_entry::GamePicture(path, game_entry::kPictureSize);
  const std::optional<std::string> png = game_entry::EncodePng(picture.get());
  // Without a PNG the icon is an empty string, and the game is still reported.
  if (!png) return {};
  g_autofree gchar* base64 = g_base64_encode(reinterpret_cast<const guchar*>(png->data()), png->size());
  return std::string("data:image/png;base64,") + base64;
}

// Gives the fields without braces, so that "progress" and "done" can add their own. The labels
// take 41 characters and four 64-bit counts at most 20 digits each: 121 and the terminator fit
// into the 160.
std::string CountsJson(const game_entry::FolderWalkCounts& c) {
  char text[160];
  std::snprintf(text, sizeof text, "\"entries\":%zu,\"folders\":%zu,\"found\":%zu,\"skipped\":%zu", c.entries,
                c.folders, c.found, c.skipped);
  return text;
}

void Scan(const std::shared_ptr<Run>& run, const game_entry::FolderWalkLimits& limits) {
  std::string batch;
  size_t inBatch = 0;
  auto lastReport = Clock::now();
  // Sends the games gathered so far, then the progress if counts are given, and restarts the
  // interval even when there was nothing to send.
  auto flush = [&](const game_entry::FolderWalkCounts* counts, const std::string& folder) {
    if (inBatch) {
      Post(run, "found", "[" + batch + "]");
      batch.clear();
      inBatch = 0;
    }
    if (counts) Post(run, "progress", "{" + CountsJson(*counts) + ",\"folder\":" + JsonQuote(folder) + "}");
    lastReport = Clock::now();
  };

  game_entry::FolderWalkCallbacks cb;
  cb.cancelled = [&run] { return run->cancelled.load(); };
  cb.found = [&](const game_entry::FoundFile& f) {
    if (inBatch) batch += ',';
    batch += "{\"path\":" + JsonQuote(f.path) + ",\"kind\":\"" + KindName(f.kind) +
             "\",\"name\":" + JsonQuote(f.ownName) + ",\"icon\":" + JsonQuote(IconDataUrl(f.path)) + "}";
    ++inBatch;
  };
  cb.progress = [&](const game_entry::FolderWalkCounts& counts, const std::string& folder) {
    // Only this callback flushes during the walk, so kBatchSize is a threshold and not a cap:
    // finds that arrive between two progress calls all join the same batch. With 3 games waiting
    // and 100 ms gone, one "found" of 3 and one "progress" go out.
    if (inBatch >= kBatchSize || Clock::now() - lastReport >= kReportInterval) flush(&counts, folder);
  };
  const game_entry::FolderWalkSummary s = game_entry::WalkFolder(run->root, limits, cb);
  // The last games, often too few to have triggered a flush, have to go out ahead of "done". No
  // progress goes with them, as "done" carries the final counts.
  flush(nullptr, "");

  if (s.cancelled) {
    g_info("folder scan of %s cancelled", run->root.c_str());
    return;
  }
  if (s.rootUnreadable) g_warning("folder scan: %s cannot be read", run->root.c_str());
  g_info("folder scan of %s: %zu names, %zu games, %zu left out, %zu folders unreadable%s%s",
         run->root.c_str(), s.counts.entries, s.counts.found, s.counts.skipped, s.counts.unreadableFolders,
         s.hitEntryLimit ? ", stopped at the name limit" : "",
         s.hitFoundLimit ? ", stopped at the game limit" : "");
  auto flag = [](bool b) { return b ? "true" : "false"; };
  Post(run, "done",
       "{" + CountsJson(s.counts) + ",\"unreadable\":" + std::to_string(s.counts.unreadableFolders) +
           ",\"rootUnreadable\":" + flag(s.rootUnreadable) + ",\"entryLimit\":" + flag(s.hitEntryLimit) +
           ",\"foundLimit\":" + flag(s.hitFoundLimit) + "}");
}

}  // namespace

std::string JsonQuote(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

FolderScanner::FolderScanner(Report report, game_entry::FolderWalkLimits limits)
    : report_(std::move(report)), limits_(limits) {}

FolderScanner::~FolderScanner() {
  Cancel();
  // Workers of scans cancelled earlier are joined here too: destroying a std::thread that is still
  // joinable ends the process.
  for (auto& [run, worker] : workers_) worker.join();
}

bool FolderScanner::Start(const std::string& folder) {
  // This comes before the folder is checked, so a refused folder also ends the scan that was
  // running.
  Cancel();
  ReapFinished();
  struct stat st {};
  if (folder.empty() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    g_warning("folder scan: %s is no folder", folder.c_str());
    return false;
  }
  auto run = std::make_shared<Run>();
  run->report = report_;
  run->root = folder;
  current_ = run;
  // The worker captures this copy and run, never the scanner itself.
  const game_entry::FolderWalkLimits limits = limits_;
  // On Linux the nice value belongs to the single thread, so passing gettid() leaves the UI
  // thread's priority alone.
  workers_.emplace_back(run, std::thread([run, limits] {
                          // Background work: the page and the desktop go first.
                          setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
                          Scan(run, limits);
                          // Set last, so that a join after seeing it has next to nothing left to
                          // wait for.
                          run->finished = true;
                        }));
  return true;
}

void FolderScanner::Cancel() {
  // current_ stays set after a scan has finished, so a late Cancel still drops reports not yet
  // delivered.
  if (current_) {
    current_->cancelled = true;
    current_->reports.Close();
  }
  current_.reset();
}

// Called from Start only: a finished thread stays in the list until the next Start or the
// destructor.
void FolderScanner::ReapFinished() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->first->finished) {
      it->second.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace launcher
