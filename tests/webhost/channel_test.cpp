// The bridge socket's framing and its re-entrant request/answer discipline,
// between two threads over a socketpair.
#include "webhost/bridge/channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace webhost {
namespace {

using wire::Kind;
using wire::Message;

int32_t IntArg(const Message& m, size_t i) { return m.IntArg(i); }

Message IntAnswer(const Message& request, int32_t value) {
  return Message(Kind::Reply, request.seq, request.page, request.serial, "",
                 wire::Args({g_variant_new_int32(value)}));
}

TEST(Channel, FramesSurviveTheSocketIntact) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  // Odd-sized strings before an 8-byte value: the reader must not depend on
  // the sender's alignment.
  std::string big(3 * 1024 * 1024 + 3, 'x');
  Message sent(Kind::Call, 7, 0x1122334455667788ull, 42, "Name\xE6\xB8\xB8",
               wire::Args({g_variant_new_string("a"), g_variant_new_int32(-5), g_variant_new_double(2.5),
                           g_variant_new_string(big.c_str())}));
  std::thread writer([&] { EXPECT_TRUE(wire::WriteFrame(fds[0], sent)); });
  Message got;
  ASSERT_TRUE(wire::ReadFrame(fds[1], got));
  writer.join();
  EXPECT_EQ(got.kind, Kind::Call);
  EXPECT_EQ(got.seq, 7u);
  EXPECT_EQ(got.page, 0x1122334455667788ull);
  EXPECT_EQ(got.serial, 42u);
  EXPECT_EQ(got.name, "Name\xE6\xB8\xB8");
  ASSERT_EQ(got.ArgCount(), 4u);
  EXPECT_EQ(IntArg(got, 1), -5);
  GVariant* d = got.Arg(2);
  EXPECT_EQ(g_variant_get_double(d), 2.5);
  g_variant_unref(d);
  GVariant* s = got.Arg(3);
  EXPECT_EQ(std::string(g_variant_get_string(s, nullptr)), big);
  g_variant_unref(s);
  close(fds[0]);
  close(fds[1]);
}

TEST(Channel, OversizedOrGarbageFramesAreRefused) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  uint64_t huge = wire::kMaxFrame + 1;
  ASSERT_EQ(write(fds[0], &huge, sizeof huge), static_cast<ssize_t>(sizeof huge));
  Message m;
  EXPECT_FALSE(wire::ReadFrame(fds[1], m, 1000));

  // Bytes that are not a frame of the right type still give a message, with
  // GVariant's defaults, never a crash.
  uint64_t size = 16;
  char junk[16] = "not a variant!!";
  ASSERT_EQ(write(fds[0], &size, sizeof size), 8);
  ASSERT_EQ(write(fds[0], junk, sizeof junk), 16);
  EXPECT_TRUE(wire::ReadFrame(fds[1], m, 1000));
  close(fds[0]);
  close(fds[1]);
}

TEST(Channel, NestedCallsBothWaysToAnyDepth) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  Channel ui(fds[0]), page(fds[1]);
  std::vector<std::string> trace;
  // The "page" answers Nest(n) by calling the "UI" with Down(n), and so on
  // down to 0, as a page function calling the bridge would.
  page.SetHandler([&](const Message& m) {
    int32_t n = IntArg(m, 0);
    trace.push_back("page" + std::to_string(n));
    if (n > 0) page.Request(Message(Kind::Call, 0, 1, 1, "Down", wire::Args({g_variant_new_int32(n)})));
    return IntAnswer(m, n * 10);
  });
  ui.SetHandler([&](const Message& m) {
    int32_t n = IntArg(m, 0);
    trace.push_back("ui" + std::to_string(n));
    Message inner =
        ui.Request(Message(Kind::PageCall, 0, 1, 1, "Nest", wire::Args({g_variant_new_int32(n - 1)})));
    return IntAnswer(m, IntArg(inner, 0));
  });
  std::thread pageThread([&] {
    while (page.ServeOne()) {
    }
  });
  Message answer = ui.Request(Message(Kind::PageCall, 0, 1, 1, "Nest", wire::Args({g_variant_new_int32(4)})));
  EXPECT_EQ(answer.kind, Kind::Reply);
  EXPECT_EQ(IntArg(answer, 0), 40);
  shutdown(fds[0], SHUT_RDWR);
  pageThread.join();
  EXPECT_EQ(trace, (std::vector<std::string>{"page4", "ui4", "page3", "ui3", "page2", "ui2", "page1", "ui1",
                                             "page0"}));
}

TEST(Channel, AnAnswerReadByAnInnerWaitIsKeptForItsOwnWait) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  Channel ui(fds[0]);
  // The peer answers the outer request before the inner one (as a web
  // process does when a second page call queued behind the first).
  std::thread peer([&] {
    Message first, second;
    ASSERT_TRUE(wire::ReadFrame(fds[1], first));
    ASSERT_TRUE(wire::ReadFrame(fds[1], second));
    wire::WriteFrame(fds[1], IntAnswer(first, 1));
    wire::WriteFrame(fds[1], IntAnswer(second, 2));
  });
  int innerResult = 0;
  bool nested = false;
  ui.SetWaitReadable([&](int, const std::function<bool()>& answered) {
    if (!nested) {  // while the outer call waits, a second call starts
      nested = true;
      innerResult = IntArg(ui.Request(Message(Kind::PageCall, 0, 1, 1, "Second", nullptr)), 0);
    }
    (void)answered;
    return true;
  });
  Message outer = ui.Request(Message(Kind::PageCall, 0, 1, 1, "First", nullptr));
  peer.join();
  EXPECT_EQ(IntArg(outer, 0), 1);
  EXPECT_EQ(innerResult, 2);
  close(fds[1]);
}

TEST(Channel, APeerThatGoesAwayBreaksTheWait) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  Channel ui(fds[0]);
  close(fds[1]);
  EXPECT_EQ(ui.Request(Message(Kind::PageCall, 0, 1, 1, "F", nullptr)).kind, Kind::Broken);
  EXPECT_TRUE(ui.Broken());
}

}  // namespace
}  // namespace webhost
