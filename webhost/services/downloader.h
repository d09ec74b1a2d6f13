#pragma once
// Resumable HTTP downloads for the web control's bridge: DownloadFile starts
// or resumes a download below the program folder, PauseDownload stops one,
// and the page hears of progress and the end through "OnDownloadProgress".
//
// Every download is named by the page's pair (idHigh, idLow); the table of
// downloads is keyed by idHigh << 32 | idLow (idLow signed). Events reach the
// progress sink from the downloader's worker thread (or, for a URL that
// cannot be used, from the DownloadFile call itself); the table's lock is
// never held while the sink runs. Every transfer that DownloadFile started
// (returned 1) ends with exactly one of the events 2, -1 or -100.
//
// The default sink never makes the worker wait for the page: it posts each
// event to the UI thread (common::UiQueue), where the page receives them in
// the order they happened; a call on the UI thread itself (DownloadFile with
// a URL that cannot be used) is delivered before DownloadFile returns, as
// before. A downloader may be destroyed on any thread while transfers run:
// on the UI thread the page still hears what was queued and each running
// transfer's -1 before the destructor returns; on another thread, whatever
// has not reached the page by then is dropped.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui_queue.h"
#include "webhost/services/downloader_loop.h"
#include "webhost/services/downloader_table.h"
#include "webhost/services/downloader_transfer.h"

namespace services {

// What happens to the partial file when PauseDownload stops a transfer: the
// launcher deletes it, the companion and the updater keep it for a resume.
enum class StopPolicy { DeleteFile, KeepFile };

// "OnDownloadProgress"(event, high, low, percent). Runs on the worker thread
// (or in DownloadFile): it must never wait for the UI thread, or destroying
// the downloader there would deadlock.
using ProgressSink = std::function<void(int32_t event, int32_t high, int32_t low, int32_t percent)>;

struct DownloaderOptions {
  StopPolicy stopPolicy = StopPolicy::KeepFile;
  ProgressSink sink;          // empty: common::FireDownloadProgress, posted
  std::string programFolder;  // empty: SetAppFolder's, else the program folder
};

class Downloader : private TransferEvents {
 public:
  explicit Downloader(DownloaderOptions options = {});
  // Running transfers are finished with -1.
  ~Downloader() override;
  Downloader(const Downloader&) = delete;
  Downloader& operator=(const Downloader&) = delete;

  // Launcher and companion: into programFolder/folder/fileName. 1 when the
  // transfer was started; 0 when the key runs already, the URL is longer than
  // 4,095 characters, folder or fileName leave the program folder, or the
  // target cannot be opened.
  int DownloadFile(const std::string& url, const std::string& fileName, const std::string& folder,
                   int32_t idHigh, int32_t idLow);
  // Updater: into programFolder/Downloads/fileName.
  int DownloadFile(const std::string& url, const std::string& fileName, int32_t idHigh, int32_t idLow);
  // 1 when the key has a record (the stop then takes effect at the
  // transfer's next event), else 0.
  int PauseDownload(int32_t idHigh, int32_t idLow);

  std::optional<DownloadRecord> Record(int32_t idHigh, int32_t idLow) const;
  void SetStopPolicy(StopPolicy policy);
  // Where downloads go when the options name no folder: the program's own
  // rule for where it keeps its files (ends in "/"); empty: the program
  // folder. UI thread.
  void SetAppFolder(std::function<std::string()> folder);

 private:
  void Report(int64_t key, int32_t event, int64_t total, int64_t done) override;
  bool StopRequested(int64_t key) override;
  int Start(const std::string& url, const std::string& folder, const std::string& fileName, int32_t idHigh,
            int32_t idLow);
  std::string ProgramFolder() const;

  DownloaderOptions options_;
  std::atomic<StopPolicy> stopPolicy_;
  std::function<std::string()> appFolder_;
  DownloadTable table_;
  common::UiQueue pageEvents_;  // the default sink's; outlives loop_
  TransferLoop loop_;           // last: stopped before the table and the queue go
};

// The process's downloader (one table per process), created on first use
// with the default sink and program folder; never destroyed: its worker
// may still run at exit, and the page-call machinery with it. The launcher sets
// StopPolicy::DeleteFile at start-up.
Downloader& ProcessDownloader();

}  // namespace services
