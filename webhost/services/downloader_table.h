#pragma once
// The process's table of downloads: one record per key, created by the first
// start and kept for the life of the table. Every access takes the table's
// lock; nothing here calls the page, so callers fire the events that the
// table hands back after the lock is released.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace services {

// Events reported to the page's "OnDownloadProgress".
inline constexpr int32_t kEventProgress = 1;
inline constexpr int32_t kEventComplete = 2;
inline constexpr int32_t kEventFailed = -1;
inline constexpr int32_t kEventStopped = -100;

struct DownloadRecord {
  std::string text;  // unused, always empty
  int32_t idHigh = 0;
  int32_t idLow = 0;
  int32_t state = 0;  // 1 while running, afterwards the last event
  int64_t total = 0;  // expected size of the whole file, 0 when unknown
  int64_t done = 0;   // bytes of the file present after the last progress event
  int32_t reserved[3] = {0, 0, 0};
  int32_t lastPercent = -1;
  int32_t stopRequest = 0;  // kEventStopped when PauseDownload asked for a stop
};

// One call of the page's "OnDownloadProgress".
struct PageEvent {
  int32_t event;
  int32_t high;
  int32_t low;
  int32_t percent;
  bool operator==(const PageEvent&) const = default;
};

class DownloadTable {
 public:
  // Marks the key running, creating or reusing its record; false (nothing
  // changed) when a transfer with this key runs already.
  bool Begin(int64_t key, int32_t idHigh, int32_t idLow);
  // A start that failed before any transfer existed: state -1, no event.
  void MarkNotStarted(int64_t key);
  // PauseDownload: false when the key has no record.
  bool RequestStop(int64_t key);
  bool StopRequested(int64_t key) const;

  // The progress routine. Event 1 records total and done and gives a page
  // event only when the whole percent changed (and total is known); final
  // events always give one.
  std::optional<PageEvent> Report(int64_t key, int32_t event, int64_t total, int64_t done);

  std::optional<DownloadRecord> Find(int64_t key) const;

 private:
  mutable std::mutex mutex_;
  std::map<int64_t, DownloadRecord> records_;
};

}  // namespace services
