// The request a second start sends to the running launcher: "raise" with the
// second start's activation token, which reaches the first only when it is
// plain token text.
#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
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

// No private folder (the temporary fallback planted as a link, the cache
// folder a file, so that root cannot use it either): the lock goes to the
// first of the caller's folders that can hold it, and a later start meets
// it there.
TEST(SingleInstanceFolders, WithoutAPrivateFolderTheCallersFoldersHoldTheLock) {
  TempDir tmp, elsewhere, state, program;
  ScopedEnv r("XDG_RUNTIME_DIR", "");
  ScopedEnv t("TMPDIR", tmp.path());
  testing_support::WriteFile(tmp / "cache", "");
  ScopedEnv cacheHome("XDG_CACHE_HOME", tmp / "cache");
  ASSERT_EQ(::symlink(elsewhere.path().c_str(), (tmp / ("velto-" + std::to_string(::getuid()))).c_str()), 0);

  struct Case {
    const char* what;
    bool stateTaken;  // a folder of the lock's name in the state folder
    std::string lockFolder;
  } cases[] = {
      {"the state folder first", false, state.path()},
      {"then the program folder", true, program.path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.stateTaken) {
      ::unlink((state / "FolderTest.lock").c_str());  // the case before left its file
      ASSERT_EQ(::mkdir((state / "FolderTest.lock").c_str(), 0700), 0);
    }
    const std::vector<std::string> folders{state.path() + "/", program.path()};
    auto first = platform::SingleInstance::Acquire("FolderTest", folders);
    ASSERT_TRUE(first);
    EXPECT_GE(first->ListenFd(), 0) << "listening in " << c.lockFolder;
    EXPECT_TRUE(testing_support::Exists(c.lockFolder + "/FolderTest.sock"));
    EXPECT_FALSE(platform::SingleInstance::Acquire("FolderTest", folders)) << "a second one gives way";
    ASSERT_TRUE(platform::SingleInstance::NotifyRunning("FolderTest", "tok", folders));
    std::string token;
    EXPECT_EQ(Receive(*first, &token), Request::Raise);
    EXPECT_EQ(token, "tok");
  }
  EXPECT_FALSE(testing_support::Exists(elsewhere / "FolderTest.lock")) << "nothing in the planted folder";
}

}  // namespace
