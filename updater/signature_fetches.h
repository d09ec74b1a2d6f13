#pragma once
// The signatures of the update's downloads, fetched on worker threads while
// the files download (a release key is set). The page hears that a download
// has ended (event 2 of "OnDownloadProgress") only once the signature's
// fetch has ended too, so UnzipFile verifies the archive without waiting for
// the network, and the window keeps drawing however slow the server is.
// A fetch takes at most a minute in all (common::FetchSignature).
//
//   auto fetches = std::make_shared<updater::SignatureFetches>();
//   services::Downloader downloader({.sink = fetches->Sink(), ...});
//   fetches->Expect(high, low, url);
//   fetches->Start(high, low, DownloadFile(url, name, high, low) == 1);
//   ... UnzipFile: if (auto text = fetches->Fetched(url)) Verify(*text);
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/ui_queue.h"
#include "webhost/services/downloader.h"

namespace updater {

class SignatureFetches : public std::enable_shared_from_this<SignatureFetches> {
 public:
  using Fetch = std::function<std::optional<std::string>(const std::string& url)>;
  using Deliver = std::function<void(int32_t event, int32_t high, int32_t low, int32_t percent)>;
  // `fetch` runs on a worker thread, `deliver` on the UI thread; by default
  // common::FetchSignature and common::FireDownloadProgress.
  explicit SignatureFetches(Fetch fetch = {}, Deliver deliver = {});

  // The downloader's progress sink: events go to the page on the UI thread,
  // in order; a download's end waits for its signature.
  services::ProgressSink Sink();
  // Before DownloadFile: the end of the download (idHigh, idLow) is to wait
  // for url + ".sig" (a transfer may end before DownloadFile returns).
  void Expect(int32_t idHigh, int32_t idLow, const std::string& url);
  // After it: starts fetching the signature when the download started, else
  // forgets it.
  void Start(int32_t idHigh, int32_t idLow, bool downloadStarted);
  // The signature fetched for `url`; nullopt while it is being fetched, when
  // the fetch failed or when none was started.
  std::optional<std::string> Fetched(const std::string& url) const;

 private:
  struct Entry {
    std::string url;
    bool done = false;
    std::optional<std::string> text;
    std::function<void()> heldEnd;  // the download's end, posted once done
  };
  void Finish(int64_t key, std::optional<std::string> text);

  Fetch fetch_;
  Deliver deliver_;
  mutable std::mutex mutex_;
  std::map<int64_t, Entry> entries_;
  common::UiQueue events_;
};

}  // namespace updater
