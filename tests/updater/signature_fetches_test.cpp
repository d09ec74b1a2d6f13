// The signature of a release is fetched while the release downloads: the
// download's end reaches the page only once the fetch has ended, every other
// event passes at once and in order, and a download that did not start
// waits for nothing.
#include "updater/signature_fetches.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

namespace updater {
namespace {

// Runs the main loop (where the page's events arrive) until `done`.
bool LoopUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 1000 && !done(); ++i)
    if (!g_main_context_iteration(nullptr, FALSE)) ::usleep(5000);
  return done();
}

TEST(SignatureFetches, ADownloadsEndWaitsForItsSignature) {
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  std::vector<std::string> page;
  auto fetches = std::make_shared<SignatureFetches>(
      [&](const std::string& url) -> std::optional<std::string> {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
        return "signature of " + url;
      },
      [&page](int32_t event, int32_t, int32_t low, int32_t percent) {
        page.push_back(std::to_string(event) + " " + std::to_string(low) + " " + std::to_string(percent));
      });
  const services::ProgressSink sink = fetches->Sink();
  const std::string url = "http://127.0.0.1/files/release.zip";
  fetches->Expect(0, 1, url);
  fetches->Start(0, 1, true);
  sink(1, 0, 1, 50);
  sink(2, 0, 1, 100);  // held: the signature is not in
  sink(1, 0, 7, 10);   // a download without a signature passes
  EXPECT_TRUE(LoopUntil([&page] { return page.size() == 2; }));
  for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(page, (std::vector<std::string>{"1 1 50", "1 7 10"}));
  EXPECT_EQ(fetches->Fetched(url), std::nullopt);
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  released.notify_all();
  EXPECT_TRUE(LoopUntil([&page] { return page.size() == 3; }));
  EXPECT_EQ(page.back(), "2 1 100");
  EXPECT_EQ(fetches->Fetched(url), "signature of " + url);

  // A download that did not start waits for nothing and fetches nothing.
  fetches->Expect(0, 2, url + "2");
  fetches->Start(0, 2, false);
  sink(2, 0, 2, 100);
  EXPECT_TRUE(LoopUntil([&page] { return page.size() == 4; }));
  EXPECT_EQ(fetches->Fetched(url + "2"), std::nullopt);
}

}  // namespace
}  // namespace updater
