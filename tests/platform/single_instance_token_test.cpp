// The request a second start sends to the running launcher: "raise" with the
// second start's activation token, which reaches the first only when it is
// plain token text.
#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace {

using testing_support::ScopedEnv;
using testing_support::TempDir;
using Request = platform::SingleInstance::ClientRequest;

// The next request on the socket, read as the launcher's UI reads it.
Request Receive(platform::SingleInstance& instance, std::string* token) {
  const int fd = instance.AcceptClient();
  if (fd < 0) return Request::Incomplete;
  std::string got;
  const Request request = platform::SingleInstance::ReadClient(fd, got, token);
  ::close(fd);
  return request;
}

TEST(SingleInstanceToken, ReachesTheRunningInstanceWhenWellFormed) {
  TempDir runtime;
  ::chmod(runtime.path().c_str(), 0700);
  ScopedEnv r("XDG_RUNTIME_DIR", runtime.path());
  auto first = platform::SingleInstance::Acquire("TokenTest");
  ASSERT_TRUE(first && first->ListenFd() >= 0);
  EXPECT_FALSE(platform::SingleInstance::Acquire("TokenTest")) << "a second one gives way";

  const std::string longest(512, 'a');
  struct Case {
    std::string sent, received;
  } cases[] = {
      {"", ""},
      {"gnome-shell/Velto/4242-0-host_TIME123456", "gnome-shell/Velto/4242-0-host_TIME123456"},
      {longest, longest},
      {longest + "a", ""},  // too long to be a token
      {"two words", ""},    // a space would end the request line early
      {"line\nbreak", ""},
      {"星岚", ""},  // not ASCII
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    ASSERT_TRUE(platform::SingleInstance::NotifyRunning("TokenTest", c.sent));
    std::string token = "stale";
    EXPECT_EQ(Receive(*first, &token), Request::Raise) << "still a request to come forward";
    EXPECT_EQ(token, c.received);
  }
}

TEST(SingleInstanceToken, StartupTokenComesFromTheEnvironment) {
  ScopedEnv x("XDG_ACTIVATION_TOKEN", "wayland-token");
  ScopedEnv d("DESKTOP_STARTUP_ID", "x11-id_TIME1");
  EXPECT_EQ(platform::SingleInstance::StartupToken(), "wayland-token");
  ScopedEnv none("XDG_ACTIVATION_TOKEN", "");
  EXPECT_EQ(platform::SingleInstance::StartupToken(), "x11-id_TIME1");
}

}  // namespace
