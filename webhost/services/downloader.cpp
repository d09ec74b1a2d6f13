#include "webhost/services/downloader.h"

#include "platform/paths.h"
#include "webhost/bridge/page_call.h"
#include "webhost/services/downloader_key.h"

namespace services {
namespace {

// The updater's downloads go below the program folder in this folder.
constexpr char kUpdaterFolder[] = "Downloads";

}  // namespace

Downloader::Downloader(DownloaderOptions options)
    : options_(std::move(options)), stopPolicy_(options_.stopPolicy) {
  if (!options_.sink)
    options_.sink = [this](int32_t event, int32_t high, int32_t low, int32_t percent) {
      // Posted, not run here: the worker never waits for the page.
      pageEvents_.Post([=] { common::FireDownloadProgress(event, high, low, percent); });
    };
}

// Members go in reverse order: the loop first (its worker may still report
// through the queue), then the queue with what the page has not received.
Downloader::~Downloader() = default;

int Downloader::DownloadFile(const std::string& url, const std::string& fileName, const std::string& folder,
                             int32_t idHigh, int32_t idLow) {
  return Start(url, folder, fileName, idHigh, idLow);
}

int Downloader::DownloadFile(const std::string& url, const std::string& fileName, int32_t idHigh,
                             int32_t idLow) {
  return Start(url, kUpdaterFolder, fileName, idHigh, idLow);
}

int Downloader::Start(const std::string& url, const std::string& folder, const std::string& fileName,
                      int32_t idHigh, int32_t idLow) {
  if (url.size() > kMaxDownloadUrlLength) return 0;
  const std::optional<DownloadTarget> target = MakeDownloadTarget(ProgramFolder(), folder, fileName);
  if (!target) return 0;
  const int64_t key = MakeDownloadKey(idHigh, idLow);
  if (!table_.Begin(key, idHigh, idLow)) return 0;
  common::CreateFolderPath(target->folder);  // a failure shows when the file is opened

  Transfer::Options transferOptions;
  transferOptions.key = key;
  transferOptions.url = url;
  transferOptions.path = target->file;
  transferOptions.deleteOnStop = stopPolicy_.load() == StopPolicy::DeleteFile;
  transferOptions.events = this;
  std::unique_ptr<Transfer> transfer;
  if (Transfer::Open(transferOptions, transfer) != Transfer::OpenResult::Opened) {
    table_.MarkNotStarted(key);  // no event: the page learns from the 0
    return 0;
  }
  if (!transfer->SetUp()) {
    transfer->Finish(kEventFailed);  // reaches the page before the 1 does
    return 1;
  }
  loop_.Add(std::move(transfer));
  return 1;
}

int Downloader::PauseDownload(int32_t idHigh, int32_t idLow) {
  if (!table_.RequestStop(MakeDownloadKey(idHigh, idLow))) return 0;
  loop_.Wake();
  return 1;
}

std::optional<DownloadRecord> Downloader::Record(int32_t idHigh, int32_t idLow) const {
  return table_.Find(MakeDownloadKey(idHigh, idLow));
}

void Downloader::SetStopPolicy(StopPolicy policy) { stopPolicy_.store(policy); }

void Downloader::SetAppFolder(std::function<std::string()> folder) { appFolder_ = std::move(folder); }

void Downloader::Report(int64_t key, int32_t event, int64_t total, int64_t done) {
  const std::optional<PageEvent> call = table_.Report(key, event, total, done);
  if (!call) return;
  try {
    options_.sink(call->event, call->high, call->low, call->percent);
  } catch (...) {
    // A failing page call never disturbs the transfer.
  }
}

bool Downloader::StopRequested(int64_t key) { return table_.StopRequested(key); }

std::string Downloader::ProgramFolder() const {
  if (!options_.programFolder.empty()) return options_.programFolder;
  return appFolder_ ? appFolder_() : common::GetModulePath(0);
}

Downloader& ProcessDownloader() {
  static Downloader* downloader = new Downloader();
  return *downloader;
}

}  // namespace services
