// The bridge under abuse and with unusual text, with the real engine: bytes
// that are not UTF-8 go through unchanged both ways, an argument over the
// frame limit fails only its own call, and a local process that connects to
// the bridge socket and trickles its hello never stalls the UI.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "tests/webhost/web_fixture.h"
#include "webhost/gtk/bridge_host.h"

namespace webhost::test {
namespace {

TEST(BridgeLimitsDisplay, BytesThatAreNotUtf8RoundTrip) {
  WebFixture f;
  ASSERT_TRUE(f.Load("1"));
  // GBK for 星 (d0 c7) inside a UTF-8 path, and a "%" that must stay one.
  const std::string gbk = "/g/\xd0\xc7/100%25/\xe6\xb8\xb8.exe";
  ASSERT_TRUE(f.CallPage("BytesIn", {gbk}));
  const std::string codes = "2f 67 2f dcd0 dcc7 2f 31 30 30 25 32 35 2f 6e38 2e 65 78 65";
  EXPECT_EQ(f.Report("bytes-in"), codes) << "each byte b is U+DC00+b in the page";
  EXPECT_EQ(f.Report("bytes-echo"), codes) << "a method's string result the same way";
  ASSERT_TRUE(f.CallPage("BytesOut"));
  EXPECT_EQ(f.Report("bytes-out"), "a\xd0\xc7%25\xef\xbf\xbdz")
      << "back to the bytes; another lone surrogate becomes U+FFFD";
}

TEST(BridgeLimitsDisplay, AnArgumentOverTheFrameLimitFailsOnlyItsCall) {
  WebFixture f;
  ASSERT_TRUE(f.Load("1"));
  ASSERT_TRUE(f.CallPage("BigArgument"));
  EXPECT_EQ(f.Report("big").rfind("throw:Error:", 0), 0u) << f.Report("big");
  EXPECT_EQ(f.Report("after-big"), "number:3") << "the bridge still works";
  EXPECT_TRUE(f.CallPage("Args", {1, std::string("two"), -3}));
  EXPECT_EQ(f.Report("args"), "number:1,string:two,number:-3");
}

// Connects to the bridge socket and sends a frame's first bytes one at a
// time, far apart, as a hostile local process could.
void Trickle(const std::string& socketPath, std::atomic<bool>& stop) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return;
  }
  const uint64_t size = 100;
  const char* bytes = reinterpret_cast<const char*>(&size);
  for (int i = 0; i < 8 && !stop; ++i) {
    if (::send(fd, bytes + i, 1, MSG_NOSIGNAL) != 1) break;
    for (int w = 0; w < 30 && !stop; ++w) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::close(fd);
}

TEST(BridgeLimitsDisplay, ATricklingClientNeverStallsTheUi) {
  WebFixture f;
  ASSERT_TRUE(f.Load("1"));
  ASSERT_TRUE(f.CallPage("StartTicks"));
  std::atomic<bool> stop{false};
  std::thread a([&] { Trickle(BridgeHost::Instance().SocketPath(), stop); });
  std::thread b([&] { Trickle(BridgeHost::Instance().SocketPath(), stop); });
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  RunUntil([&] { return std::chrono::steady_clock::now() > end; }, 10000);
  stop = true;
  a.join();
  b.join();
  ASSERT_TRUE(f.CallPage("StopTicks"));
  // Each trickled byte used to hold the UI for up to two seconds.
  EXPECT_LT(std::stoi(f.Report("largest-gap")), 1000) << "milliseconds between two bridge calls";
}

}  // namespace
}  // namespace webhost::test
