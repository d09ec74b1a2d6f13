// Two real launcher processes in one session: the second gives way, and the
// lock is free again once the first is killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using testing_support::ScopedEnv;
using testing_support::TempDir;

pid_t StartLauncher() {
  const std::string exe = std::string(VELTO_PROGRAM_DIR) + "/Velto";
  char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
  pid_t pid = -1;
  if (::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  return pid;
}

// Waits for the process to end; its exit status, or -1 on time-out.
int WaitExit(pid_t pid, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(20ms);
  }
  return -1;
}

bool WaitForFile(const std::string& path, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (testing_support::Exists(path)) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

TEST(SingleInstance, SecondLauncherGivesWayUntilFirstIsKilled) {
  TempDir runtime, config;
  ::chmod(runtime.path().c_str(), 0700);
  ScopedEnv r("XDG_RUNTIME_DIR", runtime.path());
  ScopedEnv c("XDG_CONFIG_HOME", config.path());

  pid_t first = StartLauncher();
  ASSERT_GT(first, 0);
  ASSERT_TRUE(WaitForFile(runtime / "VELTOMutex.sock", 20s)) << "first launcher listening";

  pid_t second = StartLauncher();
  ASSERT_GT(second, 0);
  int status = WaitExit(second, 20s);
  ASSERT_NE(status, -1) << "the second launcher must end by itself";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(::kill(first, 0), 0) << "the first keeps running";

  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);

  pid_t third = StartLauncher();
  ASSERT_GT(third, 0);
  // With the first gone, the new launcher takes the lock and stays up.
  bool held = false;
  for (int i = 0; i < 500 && !held; ++i) {
    int fd = ::open((runtime / "VELTOMutex.lock").c_str(), O_RDWR | O_CLOEXEC);
    held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (fd >= 0) ::close(fd);
    if (!held) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(held);
  EXPECT_EQ(::kill(third, 0), 0);
  ::kill(third, SIGKILL);
  ::waitpid(third, nullptr, 0);
}

}  // namespace
