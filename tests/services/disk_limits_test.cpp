// Archives and downloads that would fill the disk: each fails cleanly and
// leaves the disk as it was (a small tmpfs of its own; needs root to mount,
// skipped otherwise), and an entry that expands like a bomb is refused
// before anything is written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "launcher/update_handoff.h"
#include "tests/services/http_test_server.h"
#include "tests/services/zip_builder.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"
#include "webhost/services/disk_space.h"
#include "webhost/services/downloader.h"
#include "webhost/services/unzip_file.h"

namespace {

using testing_support::SmallDisk;
using testing_support::TempDir;
using testing_support::ZipEntrySpec;

constexpr int kDiskMegabytes = 8;

TEST(DiskLimits, ReserveAndExpansionRules) {
  EXPECT_EQ(services::DiskReserveOf(8ull << 20), (8ull << 20) / 10) << "a small disk";
  EXPECT_EQ(services::DiskReserveOf(1ull << 40), services::kDiskReserve);
  struct Case {
    uint64_t packed, unpacked;
    bool plausible;
  } cases[] = {
      {3ull << 20, 3ull << 30, false},  // 3 MB holding 3 GB
      {100, 100ull << 20, true},        // small entries may compress any way
      {(101ull << 20) / 1000 + 1, 101ull << 20, true},
      {(101ull << 20) / 1001, 101ull << 20, false},
      {0, 200ull << 20, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(services::PlausibleExpansion(c.packed, c.unpacked), c.plausible)
        << c.packed << " -> " << c.unpacked;
}

TEST(DiskLimits, ArchivesThatWouldFillTheDiskFailAndLeaveItAsItWas) {
  SmallDisk disk(kDiskMegabytes);
  if (!disk.usable()) GTEST_SKIP() << disk.why();
  TempDir tmp;
  struct Case {
    const char* what;
    std::vector<ZipEntrySpec> entries;
  } cases[] = {
      {"a bomb: 120 MB of zeros in about 120 KB",
       {{.name = "zeros.bin", .data = std::string(120u << 20, '\0')}}},
      {"an honest entry larger than the disk's free space",
       {{.name = "big/zeros.bin", .data = std::string(20u << 20, '\0')}}},
  };
  ::mkdir((disk / "out").c_str(), 0755);
  const std::string before = disk.Listing();
  for (const Case& c : cases) {
    const std::string zip = tmp / "bomb.zip";
    testing_support::BuildZip(zip, c.entries);
    EXPECT_FALSE(services::UnzipFile(zip, disk / "out/").ok()) << c.what;
    EXPECT_EQ(disk.Listing(), before + (c.entries[0].name.find('/') != std::string::npos ? "/out/big\n" : ""))
        << c.what << ": the partial entry is removed";
    ::rmdir((disk / "out/big").c_str());
  }
  // What fits is still unpacked.
  testing_support::BuildZip(tmp / "fits.zip", {{.name = "a.txt", .data = std::string(1u << 20, 'a')}});
  EXPECT_TRUE(services::UnzipFile(tmp / "fits.zip", disk / "out/").ok());
}

// The page: waits for the final event.
class FinalEvent {
 public:
  services::ProgressSink Sink() {
    return [this](int32_t event, int32_t, int32_t, int32_t) {
      if (event == services::kEventProgress) return;
      std::lock_guard lock(mutex_);
      final_ = event;
      done_.notify_all();
    };
  }
  int32_t Wait() {
    std::unique_lock lock(mutex_);
    done_.wait_for(lock, std::chrono::seconds(60), [&] { return final_ != 0; });
    return final_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  int32_t final_ = 0;
};

TEST(DiskLimits, EndlessDownloadFailsAndRemovesOnlyItsOwnBytes) {
  SmallDisk disk(kDiskMegabytes);
  if (!disk.usable()) GTEST_SKIP() << disk.why();
  // A body without a length that never ends, as 200 or, for a resumed
  // request, as 206 after the bytes already there.
  testing_support::HttpTestServer server(
      [](const testing_support::HttpRequest& r, testing_support::HttpConnection& c) {
        const std::string head = r.rangeStart ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " +
                                                    std::to_string(*r.rangeStart) + "-/*\r\n"
                                              : "HTTP/1.1 200 OK\r\n";
        if (!c.Send(head + "Connection: close\r\n\r\n")) return;
        const std::string chunk(64 << 10, 'z');
        while (c.Send(chunk)) {
        }
      });
  struct Case {
    const char* what;
    std::string earlier;  // the file's content before the download
  } cases[] = {
      {"a new file", ""},
      {"a resumed file", std::string(300000, 'e')},
  };
  ::mkdir((disk / "dl").c_str(), 0755);
  int32_t low = 1;
  for (const Case& c : cases) {
    if (!c.earlier.empty()) testing_support::WriteFile(disk / "dl/endless", c.earlier);
    const std::string before = disk.Listing();
    const uint64_t freeBefore = disk.FreeBytes();
    FinalEvent page;
    {
      services::DownloaderOptions options;
      options.sink = page.Sink();
      options.programFolder = disk.path() + "/";
      services::Downloader downloader(options);
      ASSERT_EQ(downloader.DownloadFile(server.Url("/endless"), "endless", "dl", 1, low++), 1);
      EXPECT_EQ(page.Wait(), services::kEventFailed) << c.what;
    }
    EXPECT_EQ(disk.Listing(), before) << c.what;
    EXPECT_EQ(disk.FreeBytes(), freeBefore) << c.what;
    if (!c.earlier.empty()) {
      EXPECT_EQ(testing_support::ReadFile(disk / "dl/endless"), c.earlier);
    }
  }
}

// The launcher's fetch of a missing updater from a body without end: it
// stops at the reserve, keeps no partial file and gives the disk back.
TEST(DiskLimits, EndlessUpdaterFetchStopsAtTheReserveAndKeepsNothing) {
  SmallDisk disk(kDiskMegabytes);
  if (!disk.usable()) GTEST_SKIP() << disk.why();
  testing_support::HttpTestServer server(
      [](const testing_support::HttpRequest&, testing_support::HttpConnection& c) {
        if (!c.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) return;
        const std::string chunk(64 << 10, 'u');
        while (c.Send(chunk)) {
        }
      });
  const std::string before = disk.Listing();
  const uint64_t freeBefore = disk.FreeBytes();
  // The least free space seen while it runs: never below the reserve.
  std::atomic<bool> done{false};
  std::atomic<uint64_t> leastFree{freeBefore};
  std::thread watch([&] {
    while (!done) {
      leastFree = std::min<uint64_t>(leastFree, disk.FreeBytes());
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  EXPECT_EQ(launcher::EnsureUpdater(disk / "Update", server.Url("/VeltoToolWeb/Update.exe")),
            launcher::UpdaterFetch::Failed);
  done = true;
  watch.join();
  EXPECT_GE(leastFree, services::DiskReserveOf(uint64_t{kDiskMegabytes} << 20));
  EXPECT_EQ(disk.Listing(), before);
  EXPECT_EQ(disk.FreeBytes(), freeBefore);
}

}  // namespace
