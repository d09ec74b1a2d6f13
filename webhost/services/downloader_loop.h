#pragma once
// The downloads' worker: one curl multi handle driven by one thread of our
// own, so several transfers run at once without blocking the UI thread.
// Transfers are handed over with Add; the loop finishes each exactly once
// (completed, failed, or stopped on request) and then destroys it.
//
// The worker only ever waits for curl, never for another thread: events go
// to the transfers' TransferEvents, whose reports must not wait for the UI
// thread (the downloader posts them). So the loop may be destroyed on any
// thread, the UI thread included, while transfers run; only its own worker
// (inside a report) must not destroy it.
#include <curl/curl.h>

#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "webhost/services/downloader_transfer.h"

namespace services {

class TransferLoop {
 public:
  TransferLoop();
  // Stops and joins the worker; transfers still running are finished with -1
  // on the calling thread.
  ~TransferLoop();
  TransferLoop(const TransferLoop&) = delete;
  TransferLoop& operator=(const TransferLoop&) = delete;

  // Takes over a transfer whose SetUp succeeded. Any thread.
  void Add(std::unique_ptr<Transfer> transfer);
  // Makes the loop look at stop requests now. Any thread.
  void Wake();

 private:
  void Run();
  void TakeNewTransfers();
  void FinishStopped();
  void FinishCompleted();
  void Finish(CURL* handle, int32_t event);

  CURLM* multi_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;  // guards pending_, quit_ and the start of thread_
  std::vector<std::unique_ptr<Transfer>> pending_;
  bool quit_ = false;
  // Owned by the loop's thread only.
  std::map<CURL*, std::unique_ptr<Transfer>> running_;
};

}  // namespace services
