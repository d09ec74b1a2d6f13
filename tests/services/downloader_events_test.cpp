// The downloader's own way to the page: events posted to the UI thread. The
// page here behaves as the kit's does (a call from another thread waits for
// the UI thread), and the UI thread stays busy while transfers run: the
// worker must never wait for it, the page must hear everything in order on
// the UI thread, and any thread may destroy the downloader mid-transfer.
#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <semaphore>
#include <thread>

#include "tests/services/http_test_server.h"
#include "tests/support/temp_dir.h"
#include "webhost/bridge/page_call.h"
#include "webhost/services/downloader.h"

namespace services {
namespace {

using testing_support::HttpConnection;
using testing_support::HttpRequest;
using testing_support::HttpTestServer;
using testing_support::TempDir;

// The page in the callback slot. A call from a thread other than the UI
// thread waits for the UI thread to run it, as the kit's page calls do
// (bounded here, so that a worker that waits shows as a failure, not a hang).
class FakePage : public common::PageCaller {
 public:
  FakePage() : uiThread_(std::this_thread::get_id()) { common::SetCallbackPage(this); }
  ~FakePage() override { common::SetCallbackPage(nullptr); }

  bool CallPageFunction(const std::string& name, const std::vector<common::PageArg>& args) override {
    if (std::this_thread::get_id() == uiThread_) {
      Record(name, args);
      return true;
    }
    waitedForUi_ = true;
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [] { return false; });
  }

  std::vector<PageEvent> Events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  bool waitedForUi() const { return waitedForUi_; }

 private:
  void Record(const std::string& name, const std::vector<common::PageArg>& args) {
    EXPECT_EQ(name, "OnDownloadProgress");
    std::lock_guard lock(mutex_);
    events_.push_back({std::get<int32_t>(args.at(0)), std::get<int32_t>(args.at(1)),
                       std::get<int32_t>(args.at(2)), std::get<int32_t>(args.at(3))});
  }

  const std::thread::id uiThread_;
  std::atomic<bool> waitedForUi_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<PageEvent> events_;
};

void RunUiLoopOnce() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// Runs fn from inside a dispatch of the default main context, as the kit's
// bridge handlers run.
void RunOnUiLoop(std::function<void()> fn) {
  g_idle_add(
      [](gpointer data) {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      &fn);
  RunUiLoopOnce();
}

// Waits (as a guard against hangs, not a timing check) without running the
// UI thread's loop.
template <typename Condition>
bool WaitWithoutUi(Condition done) {
  for (int i = 0; i < 6000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

class DownloaderEvents : public ::testing::Test {
 protected:
  std::unique_ptr<Downloader> MakeDownloader() {
    DownloaderOptions options;  // the default sink
    options.programFolder = dir_.path() + "/";
    return std::make_unique<Downloader>(options);
  }
  TempDir dir_;
  FakePage page_;
};

TEST_F(DownloaderEvents, TheWorkerFinishesWhileTheUiIsBusyAndThePageHearsAllInOrder) {
  const std::string content(200000, 'x');
  HttpTestServer server([&](const HttpRequest&, HttpConnection& c) {
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: 200000\r\nConnection: close\r\n\r\n");
    for (size_t at = 0; at < content.size(); at += 20000) {
      c.Send(content.substr(at, 20000));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  auto downloader = MakeDownloader();
  ASSERT_EQ(downloader->DownloadFile(server.Url("/a"), "a.bin", "dl", 7, 42), 1);
  ASSERT_TRUE(WaitWithoutUi([&] { return downloader->Record(7, 42)->state == kEventComplete; }))
      << "the transfer ended without the UI thread's loop";
  EXPECT_TRUE(page_.Events().empty()) << "nothing reaches the page off the UI thread";

  RunUiLoopOnce();
  const std::vector<PageEvent> events = page_.Events();
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.back(), (PageEvent{kEventComplete, 7, 42, 100}));
  for (size_t i = 0; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i].event, kEventProgress);
    if (i > 0) {
      EXPECT_GT(events[i].percent, events[i - 1].percent) << "in the order they happened";
    }
  }
  EXPECT_EQ(events[events.size() - 2].percent, 100);
  EXPECT_FALSE(page_.waitedForUi());
}

TEST_F(DownloaderEvents, AnAddressThatCannotBeUsedIsHeardBeforeDownloadFileReturns) {
  auto downloader = MakeDownloader();
  std::vector<PageEvent> heardBeforeReturn;
  RunOnUiLoop([&] {
    EXPECT_EQ(downloader->DownloadFile("ftp://example.com/a", "a.bin", "dl", 7, 42), 1);
    heardBeforeReturn = page_.Events();
  });
  EXPECT_EQ(heardBeforeReturn, (std::vector<PageEvent>{{kEventFailed, 7, 42, 0}}));
}

// A transfer that has sent part of its body and then stalls.
class StalledServer {
 public:
  StalledServer()
      : server_([this](const HttpRequest&, HttpConnection& c) {
          c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n" +
                 std::string(30000, 'x'));
          release_.acquire();  // the rest never comes while the test runs
        }) {}
  ~StalledServer() { release_.release(); }
  std::string Url() const { return server_.Url("/a"); }

 private:
  std::binary_semaphore release_{0};
  HttpTestServer server_;
};

TEST_F(DownloaderEvents, TheDownloaderMayBeDestroyedOnAnyThreadWhileATransferRuns) {
  {
    SCOPED_TRACE("on the UI thread: what was queued, then the final -1, before the destructor returns");
    StalledServer server;
    auto downloader = MakeDownloader();
    ASSERT_EQ(downloader->DownloadFile(server.Url(), "a.bin", "dl", 7, 42), 1);
    ASSERT_TRUE(WaitWithoutUi([&] { return downloader->Record(7, 42)->done > 0; }));
    RunOnUiLoop([&] { downloader.reset(); });  // returns: the worker never waits for this thread
    const std::vector<PageEvent> events = page_.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), (PageEvent{kEventFailed, 7, 42, 0}));
    for (size_t i = 0; i + 1 < events.size(); ++i) EXPECT_EQ(events[i].event, kEventProgress);
    RunUiLoopOnce();
    EXPECT_EQ(page_.Events().size(), events.size()) << "nothing after the destructor";
  }
  {
    SCOPED_TRACE("on another thread while the UI thread is busy: the queued events are dropped");
    StalledServer server;
    auto downloader = MakeDownloader();
    const size_t before = page_.Events().size();
    ASSERT_EQ(downloader->DownloadFile(server.Url(), "b.bin", "dl", 7, 43), 1);
    ASSERT_TRUE(WaitWithoutUi([&] { return downloader->Record(7, 43)->done > 0; }));
    std::thread([&] { downloader.reset(); }).join();
    RunUiLoopOnce();
    EXPECT_EQ(page_.Events().size(), before);
  }
  EXPECT_FALSE(page_.waitedForUi());
}

}  // namespace
}  // namespace services
