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
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "webhost/services/downloader_loop.h"
#include "webhost/services/downloader_table.h"
#include "webhost/services/downloader_transfer.h"

namespace services {

// What happens to the partial file when PauseDownload stops a transfer: the
// launcher deletes it, the companion and the updater keep it for a resume.
enum class StopPolicy { kDeleteFile, kKeepFile };

// "OnDownloadProgress"(event, high, low, percent).
using ProgressSink = std::function<void(int32_t event, int32_t high, int32_t low, int32_t percent)>;

struct DownloaderOptions {
  StopPolicy stopPolicy = StopPolicy::kKeepFile;
  ProgressSink sink;          // empty: common::FireDownloadProgress
  std::string programFolder;  // empty: common::GetStatePath()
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
  int DownloadFile(const std::string& url, const std::string& fileName, int32_t idHigh,
                   int32_t idLow);
  // 1 when the key has a record (the stop then takes effect at the
  // transfer's next event), else 0.
  int PauseDownload(int32_t idHigh, int32_t idLow);

  std::optional<DownloadRecord> Record(int32_t idHigh, int32_t idLow) const;
  void SetStopPolicy(StopPolicy policy);

 private:
  void Report(int64_t key, int32_t event, int64_t total, int64_t done) override;
  bool StopRequested(int64_t key) override;
  int Start(const std::string& url, const std::string& folder, const std::string& fileName,
            int32_t idHigh, int32_t idLow);
  std::string ProgramFolder() const;

  DownloaderOptions options_;
  std::atomic<StopPolicy> stopPolicy_;
  DownloadTable table_;
  TransferLoop loop_;  // last: stopped before the table goes
};

// The process's downloader (one table per process), created on first use
// with the default sink and program folder; never destroyed, so that no
// transfer outlives the page-call machinery at exit. The launcher sets
// StopPolicy::kDeleteFile at start-up.
Downloader& ProcessDownloader();

}  // namespace services
