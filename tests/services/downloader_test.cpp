// The downloader against a loopback server that the tests start and make
// misbehave. Every test also checks, once its downloader is gone, that each
// started transfer ended with exactly one final event.
#include "webhost/services/downloader.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <latch>
#include <random>
#include <semaphore>

#include "tests/services/http_test_server.h"
#include "tests/support/temp_dir.h"

namespace services {

// GoogleTest finds this through the namespace of its argument, so it has to stay outside the
// unnamed namespace below. Failed comparisons then show the four numbers.
void PrintTo(const PageEvent& e, std::ostream* out) {
  *out << "(" << e.event << ", " << e.high << ", " << e.low << ", " << e.percent << ")";
}

namespace {

using testing_support::HttpConnection;
using testing_support::HttpRequest;
using testing_support::HttpTestServer;
using testing_support::ServeContent;
using testing_support::ServeOptions;
using testing_support::TempDir;

// The finals in these tests are 2 for complete, -1 for failed and -100 for stopped.
bool IsFinal(const PageEvent& e) { return e.event != kEventProgress; }

// The page: records every "OnDownloadProgress" call.
class EventLog {
 public:
  // The returned function keeps a pointer to this log, so the log must outlive the downloader that
  // holds the sink.
  ProgressSink Sink() {
    return [this](int32_t event, int32_t high, int32_t low, int32_t percent) {
      const PageEvent e{event, high, low, percent};
      {
        // The lock is held while the hook runs, so a hook must not call SetHook itself. In return,
        // once SetHook comes back, the old hook is no longer running and the locals it captured
        // may go away.
        std::lock_guard hookLock(hookMutex_);
        if (hook_) hook_(e);
      }
      // An event is recorded only after its hook has returned. A waiter therefore never sees an
      // event whose hook is still at work, and an event whose hook throws is not recorded at all.
      std::lock_guard lock(mutex_);
      events_.push_back(e);
      changed_.notify_all();
    };
  }
  // Waits (as a guard against hangs, not a timing check) for `count` finals.
  std::vector<PageEvent> WaitForFinals(size_t count) {
    std::unique_lock lock(mutex_);
    // The condition is tested before the first wait, so finals that arrived earlier count too.
    // They are counted from the last Clear, and the whole log is returned, progress events
    // included.
    const bool arrived = changed_.wait_for(lock, std::chrono::seconds(60), [&] {
      return static_cast<size_t>(std::count_if(events_.begin(), events_.end(), IsFinal)) >= count;
    });
    EXPECT_TRUE(arrived) << "no final event";
    return events_;
  }
  std::vector<PageEvent> Events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }
  // Runs inside the page call, on the downloader's thread.
  void SetHook(std::function<void(const PageEvent&)> hook) {
    std::lock_guard lock(hookMutex_);
    hook_ = std::move(hook);
  }

 private:
  std::mutex hookMutex_;
  std::function<void(const PageEvent&)> hook_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<PageEvent> events_;
};

// The generator is seeded with a fixed number, so the same size and seed give the same bytes in
// each run.
std::string RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

std::vector<int32_t> Percents(const std::vector<PageEvent>& events) {
  std::vector<int32_t> percents;
  for (const PageEvent& e : events)
    if (e.event == kEventProgress) percents.push_back(e.percent);
  return percents;
}

class DownloaderTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The downloader goes first so that a surplus final event sent late is still in the log when
    // the finals are counted.
    downloader_.reset();  // no event can arrive after this
    size_t finals = 0;
    // Finals are in two places: those set aside by KeepEvents and those still in the log.
    for (const PageEvent& e : allEvents_) finals += IsFinal(e);
    for (const PageEvent& e : log_.Events()) finals += IsFinal(e);
    EXPECT_EQ(finals, started_) << "each started transfer ends with exactly one final event";
  }

  // Replaces the current downloader, so references to the earlier one become invalid. The program
  // folder is passed with its trailing slash.
  Downloader& MakeDownloader(StopPolicy policy = StopPolicy::KeepFile) {
    DownloaderOptions options;
    options.stopPolicy = policy;
    options.sink = log_.Sink();
    options.programFolder = dir_.path() + "/";
    downloader_ = std::make_unique<Downloader>(options);
    return *downloader_;
  }
  Downloader& downloader() { return downloader_ ? *downloader_ : MakeDownloader(); }

  // DownloadFile, counting the transfers started.
  int Start(const std::string& url, const std::string& name, int32_t high = 7, int32_t low = 42,
            const std::string& folder = "dl") {
    const int started = downloader().DownloadFile(url, name, folder, high, low);
    // DownloadFile returns 1 or 0, so a refused start adds nothing. A test that calls DownloadFile
    // directly has to add the result to started_ itself, or the count in TearDown is off.
    started_ += started;
    return started;
  }
  // Runs one download to its end and returns its events (the log restarts).
  std::vector<PageEvent> Download(const std::string& url, const std::string& name, int32_t high = 7,
                                  int32_t low = 42) {
    // Without this, the final event of an earlier download would satisfy the wait below at once.
    KeepEvents();
    EXPECT_EQ(Start(url, name, high, low), 1);
    return log_.WaitForFinals(1);
  }
  // Sets the logged events aside for the count in TearDown and empties the log. Call it only while
  // no transfer is running: an event that arrives between the copy and the Clear would be lost.
  void KeepEvents() {
    const std::vector<PageEvent> events = log_.Events();
    allEvents_.insert(allEvents_.end(), events.begin(), events.end());
    log_.Clear();
  }
  std::string File(const std::string& name) { return testing_support::ReadFile(dir_ / ("dl/" + name)); }

  TempDir dir_;
  EventLog log_;
  std::unique_ptr<Downloader> downloader_;
  size_t started_ = 0;
  std::vector<PageEvent> allEvents_;
};

TEST_F(DownloaderTest, NewFileReportsWholePercentsThenCompletes) {
  // 10,000 bytes arriving as 4,096, 4,096 and 1,808: each part is sent only
  // after the page has heard of the previous one.
  const std::string content = RandomBytes(10000, 1);
  // The hook releases once for each event, four times in all, while the server takes only two. The
  // limit of 8 leaves room for the rest.
  std::counting_semaphore<8> heard(0);
  log_.SetHook([&](const PageEvent&) { heard.release(); });
  // Waiting between the parts keeps them from arriving as one block, which would merge percents.
  // The first wait ends with the call for 40, the second with the call for 81.
  HttpTestServer server([&](const HttpRequest&, HttpConnection& c) {
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: 10000\r\nConnection: close\r\n\r\n" + content.substr(0, 4096));
    heard.acquire();
    c.Send(content.substr(4096, 4096));
    heard.acquire();
    c.Send(content.substr(8192));
  });
  const auto events = Download(server.Url("/files/game.zip?v=3&x=%20y"), "game.zip");
  EXPECT_EQ(events,
            (std::vector<PageEvent>{{1, 7, 42, 40}, {1, 7, 42, 81}, {1, 7, 42, 100}, {2, 7, 42, 100}}));
  EXPECT_EQ(File("game.zip"), content);
  // The query and its %20 have to reach the server as written, neither decoded nor encoded twice.
  // A new file asks for no range.
  const HttpRequest request = server.Requests().at(0);
  EXPECT_EQ(request.target, "/files/game.zip?v=3&x=%20y");
  EXPECT_EQ(request.Header("user-agent"), "MSIE");
  EXPECT_EQ(request.Header("range"), "");
  // The record outlives its transfer and can still be read after the final event; its state 2
  // equals the number of that event.
  const auto record = downloader().Record(7, 42);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->state, 2);
  EXPECT_EQ(record->total, 10000);
  EXPECT_EQ(record->done, 10000);
}

TEST_F(DownloaderTest, FailedTransferResumesWithRangeAndNeverReportsLess) {
  const std::string content = RandomBytes(100000, 2);
  int attempt = 0;
  HttpTestServer server([&](const HttpRequest& r, HttpConnection& c) {
    ServeOptions options;
    // Only the first request is cut, at 40000 of 100000 bytes, which makes 40 the last percent of
    // the first run.
    if (attempt++ == 0) options.cutAt = 40000;
    ServeContent(r, c, content, options);
  });
  auto first = Download(server.Url("/a.bin"), "a.bin");
  EXPECT_EQ(first.back(), (PageEvent{-1, 7, 42, 0}));
  EXPECT_EQ(Percents(first).back(), 40);
  EXPECT_EQ(File("a.bin"), content.substr(0, 40000)) << "the bytes of a failure stay";

  auto second = Download(server.Url("/a.bin"), "a.bin");
  EXPECT_EQ(server.Requests().at(1).Header("range"), "bytes=40000-");
  // The resumed run counts the 40000 bytes already held, and the record still knows the 40 it
  // reported. The first percent of the second run is therefore 41 or more.
  for (int32_t percent : Percents(second)) EXPECT_GT(percent, 40);
  EXPECT_EQ(second.back(), (PageEvent{2, 7, 42, 100}));
  EXPECT_EQ(File("a.bin"), content);
}

TEST_F(DownloaderTest, CompleteFileRequestedAgainCompletesUnchanged) {
  const std::string content = RandomBytes(5000, 3);
  HttpTestServer server([&](const HttpRequest& r, HttpConnection& c) { ServeContent(r, c, content); });
  Download(server.Url("/c"), "c");
  const auto again = Download(server.Url("/c"), "c");
  // The file holds bytes 0 to 4999, so this range starts just past the end. No new byte can come,
  // and the transfer still has to end as complete with the file untouched.
  EXPECT_EQ(server.Requests().at(1).Header("range"), "bytes=5000-");
  EXPECT_EQ(again.back(), (PageEvent{2, 7, 42, 100}));
  EXPECT_EQ(File("c"), content);
}

// A server answer for a file that already holds `held` bytes.
struct AnswerCase {
  const char* name;
  std::string held;    // the partial file before the start
  std::string answer;  // the raw HTTP answer
  // The event number expected at the end: 2 for complete, -1 for failed.
  int32_t final;
  std::string fileAfter;
};

TEST_F(DownloaderTest, AnswersToRangedRequests) {
  const std::string whole = "0123456789";
  // Adds the length that fits the body, so the cases differ only in status, range header and
  // content. The first argument must end its own lines with \r\n.
  auto raw = [](const std::string& statusAndHeaders, const std::string& body) {
    return "HTTP/1.1 " + statusAndHeaders +
           "Connection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  // A 206 may only be appended when it starts at the size held. With 4 bytes held, "4-9/10" fits,
  // while "2-9/10" would put bytes 2 and 3 into the file twice. A 416 means complete only when the
  // length it names equals the size held: 10 of 10 passes, 12 held against 10 fails. The bodies
  // "oops" and "missing" must never reach the file.
  const std::vector<AnswerCase> cases = {
      {"200 is the whole resource: start over", "XXXX", raw("200 OK\r\n", whole), 2, whole},
      {"200 shorter than the partial: only the new bytes", std::string(16, 'X'), raw("200 OK\r\n", whole), 2,
       whole},
      {"206 appends", "0123", raw("206 P\r\nContent-Range: bytes 4-9/10\r\n", "456789"), 2, whole},
      {"206 for other bytes is refused", "0123", raw("206 P\r\nContent-Range: bytes 2-9/10\r\n", "23456789"),
       -1, "0123"},
      {"416 with the whole file held", whole, raw("416 R\r\nContent-Range: bytes */10\r\n", "oops"), 2,
       whole},
      {"416 with more bytes than the resource", whole + "ZZ",
       raw("416 R\r\nContent-Range: bytes */10\r\n", "oops"), -1, whole + "ZZ"},
      {"416 without a length", whole, raw("416 R\r\n", "oops"), -1, whole},
      {"404", "0123", raw("404 Not Found\r\n", "missing"), -1, "0123"},
      {"500", "0123", raw("500 Error\r\n", ""), -1, "0123"},
  };
  int32_t low = 0;
  for (const AnswerCase& test : cases) {
    SCOPED_TRACE(test.name);
    HttpTestServer server([&](const HttpRequest&, HttpConnection& c) { c.Send(test.answer); });
    // Each case gets its own key and its own file, so neither a record nor bytes of an earlier
    // case can influence it.
    const std::string name = "f" + std::to_string(++low);
    ::mkdir((dir_ / "dl").c_str(), 0755);
    // The partial file has to exist before the start, since its size decides the range that is
    // asked for. It is never empty here, so each case sends a range header.
    testing_support::WriteFile(dir_ / ("dl/" + name), test.held);
    const auto events = Download(server.Url("/f"), name, 1, low);
    EXPECT_EQ(server.Requests().at(0).Header("range"), "bytes=" + std::to_string(test.held.size()) + "-");
    EXPECT_EQ(events.back(), (PageEvent{test.final, 1, low, test.final == 2 ? 100 : 0}));
    EXPECT_EQ(File(name), test.fileAfter);
  }
}

TEST_F(DownloaderTest, BodyWithoutLengthCompletesWithoutProgress) {
  const std::string content = RandomBytes(30000, 4);
  HttpTestServer server([&](const HttpRequest& r, HttpConnection& c) {
    ServeOptions options;
    // Without a length there is no total to divide by, hence no percent. The closed connection
    // marks the end of the body, and the final event still carries 100.
    options.sendLength = false;
    ServeContent(r, c, content, options);
  });
  const auto events = Download(server.Url("/n"), "n");
  EXPECT_EQ(events, (std::vector<PageEvent>{{2, 7, 42, 100}}));
  EXPECT_EQ(File("n"), content);
}

TEST_F(DownloaderTest, RedirectsAreFollowedUpToALimit) {
  const std::string content = RandomBytes(3000, 5);
  HttpTestServer server([&](const HttpRequest& r, HttpConnection& c) {
    if (r.target == "/old") return testing_support::SendAnswer(c, 302, "Location: /new?x=1\r\n", "moved");
    // This answer leads back to itself, so only a limit on the number of redirects can end the
    // transfer.
    if (r.target == "/loop") return testing_support::SendAnswer(c, 302, "Location: /loop\r\n", "");
    ServeContent(r, c, content);
  });
  EXPECT_EQ(Download(server.Url("/old"), "r").back().event, 2);
  EXPECT_EQ(File("r"), content);
  EXPECT_EQ(server.Requests().back().target, "/new?x=1");
  // A second key keeps this download apart from the record of the first one.
  EXPECT_EQ(Download(server.Url("/loop"), "loop", 7, 43).back().event, -1);
}

TEST_F(DownloaderTest, RefusedStartsReturnZeroAndSendNothing) {
  HttpTestServer server([&](const HttpRequest& r, HttpConnection& c) { ServeContent(r, c, "x"); });
  const std::string url = server.Url("/x");
  struct Refusal {
    std::string url, folder, name;
  };
  // The first URL is filled up to the limit: its own size, one "?" and 4095 minus its size give
  // 4096 characters. The other entries leave the program folder, name an absolute path or have no
  // file name.
  const std::vector<Refusal> refusals = {
      {url + "?" + std::string(4095 - url.size(), 'q'), "dl", "x"},  // 4,096 characters
      {url, "dl", "../x"},
      {url, "dl", "/tmp/x"},
      {url, "../up", "x"},
      {url, "/etc", "x"},
      {url, "a/../../b", "x"},
      {url, "dl", "..\\x"},
      {url, "dl", ""},
  };
  int32_t low = 100;
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.folder + " | " + refusal.name + " | " + std::to_string(refusal.url.size()));
    // Calls DownloadFile directly, without counting, because none of these may start. A refusal
    // leaves no record behind either.
    EXPECT_EQ(downloader().DownloadFile(refusal.url, refusal.name, refusal.folder, 0, ++low), 0);
    EXPECT_FALSE(downloader().Record(0, low));
  }
  // A target that cannot be opened: 0, no event, and the key can start again.
  ::mkdir((dir_ / "dl").c_str(), 0755);
  ::mkdir((dir_ / "dl/taken").c_str(), 0755);
  // "taken" is a folder, so it cannot be opened as a file. Unlike the refusals above, this start
  // got as far as a record, which ends in state -1 and leaves the key free.
  EXPECT_EQ(Start(url, "taken", 1, 1), 0);
  EXPECT_EQ(downloader().Record(1, 1)->state, -1);
  EXPECT_EQ(Download(url, "free", 1, 1).back().event, 2);
  // The one request belongs to "free"; none of the refused starts reached the server.
  EXPECT_TRUE(server.Requests().size() == 1);
  EXPECT_EQ(downloader().PauseDownload(9, 9), 0) << "never started";
}

TEST_F(DownloaderTest, UnusableUrlFailsBeforeDownloadFileReturns) {
  for (const std::string url : {"file:///etc/passwd", "not a url", "ftp://127.0.0.1/x"}) {
    SCOPED_TRACE(url);
    // All three URLs use the same key, so each round also shows that the failure before it freed
    // the key. The log is emptied to leave only this round's event.
    KeepEvents();
    EXPECT_EQ(Start(url, "u"), 1);
    // Reads the log without waiting: the start returns 1, and its failure has already been
    // reported by then.
    EXPECT_EQ(log_.Events(), (std::vector<PageEvent>{{-1, 7, 42, 0}})) << "already there on return";
  }
  EXPECT_EQ(File("u"), "");
}

// A server whose answer stops half way until the test lets it go on.
class HeldServer {
 public:
  // Sends the first half, blocks until Release, then sends the rest on the same connection. With
  // 200000 bytes the client comes to rest at 100000, which is 50 percent.
  explicit HeldServer(std::string content)
      : content_(std::move(content)), server_([this](const HttpRequest& r, HttpConnection& c) {
          ServeOptions half;
          half.cutAt = static_cast<int64_t>(content_.size() / 2);
          ServeContent(r, c, content_, half);
          go_.acquire();
          c.Send(content_.substr(content_.size() / 2));
        }) {}
  // Runs before the members are destroyed. A handler still blocked on go_ is let go first, so the
  // server is not torn down around a waiting answer.
  ~HeldServer() { Release(); }
  // Lets up to eight answers go on. A call by the test and the one from the destructor add up to
  // 16 at most, the limit given to go_.
  void Release() { go_.release(8); }
  std::string Url() const { return server_.Url("/held"); }
  HttpTestServer& server() { return server_; }

 private:
  std::string content_;
  std::counting_semaphore<16> go_{0};
  // Declared last so that it is destroyed first: its handler uses content_ and go_, which must
  // still exist until then.
  HttpTestServer server_;
};

TEST_F(DownloaderTest, PauseDeletesInLauncherAndKeepsForResumeInUpdater) {
  for (StopPolicy policy : {StopPolicy::DeleteFile, StopPolicy::KeepFile}) {
    const bool launcher = policy == StopPolicy::DeleteFile;
    SCOPED_TRACE(launcher ? "launcher" : "updater");
    Downloader& d = MakeDownloader(policy);
    const std::string content = RandomBytes(200000, 6);
    HeldServer held(content);
    // A binary semaphore may hold only one release, so the hook signals at 50 percent alone and
    // not on each progress event.
    std::binary_semaphore firstProgress(0);
    log_.SetHook([&](const PageEvent& e) {
      if (e.event == kEventProgress && e.percent == 50) firstProgress.release();
    });
    // The updater's variant writes below "Downloads", creating it; idLow -1
    // makes the page see the halves 4 and -1.
    const int started = launcher ? d.DownloadFile(held.Url(), "p.bin", "dl", 5, -1)
                                 : d.DownloadFile(held.Url(), "p.bin", 5, -1);
    started_ += started;
    ASSERT_EQ(started, 1);
    // From here on the server sends nothing more, so the pause has to end a transfer that is
    // waiting for data, not one that is busy receiving.
    firstProgress.acquire();
    // The hook refers to firstProgress, a local of this loop pass, and must be gone before the
    // pass ends.
    log_.SetHook(nullptr);
    EXPECT_EQ(d.PauseDownload(5, -1), 1);
    const auto events = log_.WaitForFinals(1);
    // The key of (5, -1) is 0x4FFFFFFFF, so progress and stop events alike carry 4 and -1.
    for (const PageEvent& e : events) EXPECT_EQ((std::pair{e.high, e.low}), (std::pair{4, -1}));
    EXPECT_EQ(events.back(), (PageEvent{-100, 4, -1, 0}));
    const std::string path = launcher ? dir_ / "dl/p.bin" : dir_ / "Downloads/p.bin";
    // Under DeleteFile the partial file goes with the stop; under KeepFile it stays with exactly
    // the 100000 bytes received.
    EXPECT_EQ(testing_support::Exists(path), !launcher);
    if (!launcher) {
      EXPECT_EQ(testing_support::ReadFile(path), content.substr(0, 100000));
      HttpTestServer whole([&](const HttpRequest& r, HttpConnection& c) { ServeContent(r, c, content); });
      // Without this the stop event still in the log would count as the final event of the resumed
      // transfer.
      KeepEvents();
      started_ += d.DownloadFile(whole.Url("/p"), "p.bin", 5, -1);
      EXPECT_EQ(log_.WaitForFinals(1).back(), (PageEvent{2, 4, -1, 100}));
      EXPECT_EQ(whole.Requests().at(0).Header("range"), "bytes=100000-");
      EXPECT_EQ(testing_support::ReadFile(path), content);
    }
    // The next pass waits for one final event again and needs an empty log.
    KeepEvents();
  }
}

TEST_F(DownloaderTest, PauseFromTheProgressHandlerStopsBeforeTheNextWrite) {
  // 16 MiB, so that much of the body is still to come when the first percent is reported.
  const std::string content = RandomBytes(16u << 20, 11);
  HttpTestServer server([&](const HttpRequest& r, HttpConnection& c) { ServeContent(r, c, content); });
  Downloader& d = MakeDownloader(StopPolicy::KeepFile);
  log_.SetHook([&](const PageEvent& e) {
    // The pause is called from inside the page call, on the downloader's own thread. The test
    // would hang if the downloader called the page while holding a plain mutex that PauseDownload
    // also takes.
    if (e.event == kEventProgress) d.PauseDownload(7, 42);
  });
  const auto events = Download(server.Url("/p"), "p");
  // One progress event and the stop: no second percent may slip out after the pause.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].event, kEventProgress);
  EXPECT_EQ(events[1], (PageEvent{-100, 7, 42, 0}));
  // The record's count and the file size agree, so no bytes were written to the file after they
  // had stopped being counted.
  EXPECT_EQ(File("p").size(), static_cast<size_t>(d.Record(7, 42)->done));
}

TEST_F(DownloaderTest, SecondStartWhileRunningIsRefused) {
  const std::string content = RandomBytes(50000, 7);
  HeldServer held(content);
  std::binary_semaphore firstProgress(0);
  log_.SetHook([&](const PageEvent& e) {
    if (e.event == kEventProgress && e.percent == 50) firstProgress.release();
  });
  ASSERT_EQ(Start(held.Url(), "s.bin"), 1);
  // The transfer is now certain to be running, held at half its content, while the refused starts
  // are tried.
  firstProgress.acquire();
  EXPECT_EQ(Start(held.Url(), "s.bin"), 0);
  EXPECT_EQ(Start(held.Url(), "other.bin"), 0) << "the key decides, not the file";
  // Two transfers writing one file would mix their bytes, so a start is refused for a busy file as
  // well as for a busy key.
  EXPECT_EQ(Start(held.Url(), "s.bin", 7, 43), 0) << "another key may not write the same file";
  held.Release();
  const auto events = log_.WaitForFinals(1);
  EXPECT_EQ(events.back().event, 2);
  EXPECT_EQ(File("s.bin"), content);
}

TEST_F(DownloaderTest, SeveralTransfersRunAtOnce) {
  // Each answer waits until all three requests have arrived: transfers run
  // one after another would never get there.
  std::latch allAsked(3);
  const std::string content = RandomBytes(20000, 8);
  HttpTestServer server([&](const HttpRequest& r, HttpConnection& c) {
    // The latch counts exactly three requests, one for each transfer, and opens for all of them
    // together when the last one arrives.
    allAsked.arrive_and_wait();
    ServeContent(r, c, content);
  });
  // Keys and file names both differ, since sharing either one would get a start refused.
  for (int32_t low : {1, 2, 3}) ASSERT_EQ(Start(server.Url("/m"), "m" + std::to_string(low), 0, low), 1);
  log_.WaitForFinals(3);
  for (int32_t low : {1, 2, 3}) EXPECT_EQ(File("m" + std::to_string(low)), content);
}

TEST_F(DownloaderTest, ThrowingPageDoesNotDisturbTheTransfer) {
  const std::string content = RandomBytes(40000, 9);
  HttpTestServer server([&](const HttpRequest& r, HttpConnection& c) { ServeContent(r, c, content); });
  int calls = 0;
  log_.SetHook([&](const PageEvent& e) {
    // Only the first progress call throws. It does so before the log records the event, so that
    // event is absent from the log, while the transfer must go on to its final event.
    if (e.event == kEventProgress && calls++ == 0) throw std::runtime_error("page script error");
  });
  EXPECT_EQ(Download(server.Url("/t"), "t").back().event, 2);
  EXPECT_EQ(File("t"), content);
}

// An https server on 127.0.0.1 whose certificate no authority signed: a
// small Python script with a certificate made by openssl.
class SelfSignedServer {
 public:
  explicit SelfSignedServer(const TempDir& dir) {
    const std::string cert = dir / "cert.pem", key = dir / "key.pem";
    const std::string make =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout " +
        key + " -out " + cert + " 2>/dev/null";
    if (std::system(make.c_str()) != 0) throw std::runtime_error("openssl failed");
    // Binding to port 0 lets the system choose a free port, which the script prints and flushes at
    // once for the constructor to read. A failed handshake is caught, so a client that hangs up
    // does not end the server.
    const std::string script =
        "import socket, ssl, sys\n"
        "ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
        "ctx.load_cert_chain(sys.argv[1], sys.argv[2])\n"
        "s = socket.socket(); s.bind(('127.0.0.1', 0)); s.listen()\n"
        "print(s.getsockname()[1], flush=True)\n"
        "while True:\n"
        "    c, _ = s.accept()\n"
        "    try:\n"
        "        t = ctx.wrap_socket(c, server_side=True); t.recv(65536)\n"
        "        t.sendall(b'HTTP/1.1 200 OK\\r\\nContent-Length: 5\\r\\n\\r\\nhello'); t.close()\n"
        "    except Exception:\n"
        "        c.close()\n";
    std::vector<std::string> args = {"python3", "-c", script, cert, key};
    // The pointers lead into the strings of args, which must stay unchanged until the process has
    // been started. The list has to end with a null pointer.
    std::vector<gchar*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    gint out = -1;
    // The child is left unreaped on purpose so that the waitpid in the destructor can collect it.
    if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr,
                                  GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                                  nullptr, &pid_, nullptr, &out, nullptr, nullptr))
      throw std::runtime_error("python3 did not start");
    char line[32] = {};
    // Blocks until the script prints its port, which it does only after listen, so the server
    // accepts connections once the constructor is done. If the script dies first, the read returns
    // 0 and the port is 0. One byte is kept back so that the text stays terminated for atoi.
    const ssize_t n = ::read(out, line, sizeof line - 1);
    ::close(out);
    port_ = n > 0 ? std::atoi(line) : 0;
  }
  ~SelfSignedServer() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  // URL schemes do not depend on case, so the capitals name the same protocol as "https".
  std::string Url() const { return "HTTPS://127.0.0.1:" + std::to_string(port_) + "/x"; }

 private:
  GPid pid_ = 0;
  int port_ = 0;
};

TEST_F(DownloaderTest, HttpsCertificatesAreVerified) {
  SelfSignedServer server(dir_);
  // The handshake has to fail, and the transfer ends like any other failure, with -1 and percent
  // 0. The server's "hello" must not get into the file.
  EXPECT_EQ(Download(server.Url(), "tls").back(), (PageEvent{-1, 7, 42, 0}));
  EXPECT_EQ(File("tls"), "");
}

TEST_F(DownloaderTest, FileCutAtTwentyRandomPointsEndsIdentical) {
  const std::string content = RandomBytes(64u << 20, 10);
  // The cut points differ from run to run; the trace below prints the seed, with which a failing
  // run can be repeated.
  const uint32_t seed = std::random_device{}();
  SCOPED_TRACE("cut points seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // Cuts at 0 and at the full size are left out: the first would leave no bytes to resume from,
  // the second would cut nothing.
  std::uniform_int_distribution<int64_t> anywhere(1, static_cast<int64_t>(content.size()) - 1);
  std::vector<int64_t> cuts;
  while (cuts.size() < 20) {
    const int64_t cut = anywhere(random);
    // Equal cuts would be passed in one step and make fewer requests than the count checked below.
    if (std::find(cuts.begin(), cuts.end(), cut) == cuts.end()) cuts.push_back(cut);
  }
  std::sort(cuts.begin(), cuts.end());
  HttpTestServer server([&](const HttpRequest& r, HttpConnection& c) {
    ServeOptions options;
    const int64_t from = r.rangeStart.value_or(0);
    // Takes the first cut strictly beyond the start of the request. A resume at one cut therefore
    // runs on to the next one; a search that also accepted an equal cut would stop it without a
    // single new byte. Past the last cut the rest is sent whole.
    auto next = std::upper_bound(cuts.begin(), cuts.end(), from);
    if (next != cuts.end()) options.cutAt = *next;
    ServeContent(r, c, content, options);
  });
  std::vector<PageEvent> all;
  // Twenty cuts need 21 downloads. The limit of 26 only ends the loop if the transfers keep
  // failing.
  for (int attempt = 0; attempt <= 25; ++attempt) {
    const auto events = Download(server.Url("/big"), "big.bin");
    all.insert(all.end(), events.begin(), events.end());
    if (events.back().event != kEventFailed) break;
  }
  EXPECT_EQ(all.back().event, 2);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), cuts.size() + 1);
  // Request 0 has no range, and request i + 1 starts where cut i ended the one before it. So every
  // byte received was kept and none was fetched twice.
  for (size_t i = 0; i < cuts.size(); ++i)
    EXPECT_EQ(requests[i + 1].Header("range"), "bytes=" + std::to_string(cuts[i]) + "-");
  const std::vector<int32_t> percents = Percents(all);
  // The percents of all attempts form one rising series, because the record keeps the last percent
  // between starts.
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  // Compares inside EXPECT_TRUE so that a failure does not print two strings of 64 MiB.
  EXPECT_TRUE(File("big.bin") == content) << "the file differs from the source";
}

}  // namespace
}  // namespace services
