/*
 * Keeps the state of every download in one locked map and decides which reports become page
 * events. Begin claims a key, Report follows the run, and a final event frees the key for another
 * Begin. A stop is only a flag: RequestStop sets it and the transfer asks for it through
 * StopRequested.
 */
#include "webhost/services/downloader_table.h"

#include "webhost/services/downloader_key.h"

namespace services {

bool DownloadTable::Begin(int64_t key, int32_t idHigh, int32_t idLow) {
  std::lock_guard lock(mutex_);
  auto it = records_.find(key);
  if (it == records_.end()) {
    DownloadRecord record;
    record.idHigh = idHigh;
    record.idLow = idLow;
    it = records_.emplace(key, record).first;
  } else if (it->second.state == kEventProgress) {
    return false;
  }
  // A reused record keeps total and lastPercent: a resumed transfer never
  // reports a percent it has reported already.
  it->second.state = kEventProgress;
  it->second.done = 0;
  // A stop may be requested after a run has ended; left set, it would end the new run at its first
  // check.
  it->second.stopRequest = 0;
  return true;
}

void DownloadTable::MarkNotStarted(int64_t key) {
  std::lock_guard lock(mutex_);
  // Left at kEventProgress, the record would make every later Begin refuse this key.
  if (auto it = records_.find(key); it != records_.end()) it->second.state = kEventFailed;
}

bool DownloadTable::RequestStop(int64_t key) {
  std::lock_guard lock(mutex_);
  auto it = records_.find(key);
  if (it == records_.end()) return false;
  it->second.stopRequest = kEventStopped;
  return true;
}

bool DownloadTable::StopRequested(int64_t key) const {
  std::lock_guard lock(mutex_);
  auto it = records_.find(key);
  return it != records_.end() && it->second.stopRequest == kEventStopped;
}

std::optional<PageEvent> DownloadTable::Report(int64_t key, int32_t event, int64_t total, int64_t done) {
  std::lock_guard lock(mutex_);
  auto it = records_.find(key);
  if (it == records_.end()) return std::nullopt;
  DownloadRecord& record = it->second;
  record.state = event;
  // Taken from the key, not the record: a download started as (7, -2) is reported as (6, -2).
  const int32_t high = KeyHigh(key), low = KeyLow(key);
  switch (event) {
    case kEventProgress: {
      record.total = total;
      record.done = done;
      const std::optional<int32_t> percent = WholePercent(done, total);
      // Of 1,000 bytes, 250 and 259 both give 25, so the second updates done but sends nothing.
      if (!percent || *percent == record.lastPercent) return std::nullopt;
      record.lastPercent = *percent;
      return PageEvent{event, high, low, *percent};
    }
    case kEventComplete: return PageEvent{event, high, low, 100};
    default: return PageEvent{event, high, low, 0};
  }
}

std::optional<DownloadRecord> DownloadTable::Find(int64_t key) const {
  std::lock_guard lock(mutex_);
  auto it = records_.find(key);
  if (it == records_.end()) return std::nullopt;
  return it->second;
}

}  // namespace services
