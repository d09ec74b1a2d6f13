/*
 * Drives the transfers through curl on one worker thread. Add queues a transfer in pending_ under
 * the mutex and wakes the worker, which moves it to running_, lets curl work and finishes what has
 * stopped or completed. running_ has no lock, so the destructor joins the worker before it touches
 * the map.
 */
#include "webhost/services/downloader_loop.h"

#include "webhost/services/downloader_table.h"

namespace services {
namespace {
// Upper bound of one wait; stop requests and new transfers wake it earlier.
constexpr int kPollMilliseconds = 1000;
}  // namespace

TransferLoop::TransferLoop() : multi_(curl_multi_init()) {}

TransferLoop::~TransferLoop() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  Wake();
  if (thread_.joinable()) thread_.join();
  while (!running_.empty()) Finish(running_.begin()->first, kEventFailed);
  for (auto& transfer : pending_) transfer->Finish(kEventFailed);
  pending_.clear();
  if (multi_) curl_multi_cleanup(multi_);
}

void TransferLoop::Add(std::unique_ptr<Transfer> transfer) {
  if (!multi_) {
    transfer->Finish(kEventFailed);
    return;
  }
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(transfer));
  // The thread starts with the first transfer: a program that never
  // downloads has no extra thread.
  if (!thread_.joinable()) thread_ = std::thread(&TransferLoop::Run, this);
  curl_multi_wakeup(multi_);
}

void TransferLoop::Wake() {
  if (multi_) curl_multi_wakeup(multi_);
}

void TransferLoop::Run() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (quit_) return;
    }
    TakeNewTransfers();
    FinishStopped();
    int active = 0;
    curl_multi_perform(multi_, &active);
    FinishCompleted();
    // A wakeup sent while the worker is busy elsewhere makes this poll return at once, so it is
    // not lost.
    curl_multi_poll(multi_, nullptr, 0, kPollMilliseconds, nullptr);
  }
}

void TransferLoop::TakeNewTransfers() {
  std::vector<std::unique_ptr<Transfer>> added;
  {
    std::lock_guard lock(mutex_);
    // Swapped out so that a Finish below reports without the mutex held; a sink that starts
    // another download would otherwise deadlock in Add.
    added.swap(pending_);
  }
  for (auto& transfer : added) {
    if (curl_multi_add_handle(multi_, transfer->Handle()) != CURLM_OK) {
      transfer->Finish(kEventFailed);
      continue;
    }
    CURL* handle = transfer->Handle();
    running_[handle] = std::move(transfer);
  }
}

void TransferLoop::FinishStopped() {
  // Collected first because Finish erases from running_, which would break the iteration.
  std::vector<CURL*> stopped;
  for (const auto& [handle, transfer] : running_)
    if (transfer->StopRequested()) stopped.push_back(handle);
  for (CURL* handle : stopped) Finish(handle, kEventStopped);
}

void TransferLoop::FinishCompleted() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* handle = message->easy_handle;
    // Read before Finish, since removing the handle invalidates curl's message.
    const CURLcode result = message->data.result;
    auto it = running_.find(handle);
    if (it == running_.end()) continue;
    Finish(handle, it->second->FinalEvent(result));
  }
}

void TransferLoop::Finish(CURL* handle, int32_t event) {
  auto it = running_.find(handle);
  // Held here so that the transfer, which cleans up its curl handle when destroyed, outlives the
  // handle's removal from multi_.
  std::unique_ptr<Transfer> transfer = std::move(it->second);
  running_.erase(it);
  curl_multi_remove_handle(multi_, handle);
  transfer->Finish(event);
}

}  // namespace services
