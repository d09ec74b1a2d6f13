// Real launcher processes in one session: a later one gives way and brings
// the running one forward, a killed one leaves nothing that stops the next,
// and what a launcher starts never holds the session's lock.
// gtest before the X11 headers, whose macros (None, Bool) clash with it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "launcher/instance_requests.h"
#include "platform/single_instance.h"
#include "tests/launcher/display_fixture.h"
#include "tests/launcher/launcher_process.h"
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

// A launcher with its main window shown, and a window of the test's own
// that takes the focus from it.
class SingleInstanceWindows : public launcher_test::DisplayFixture {
 protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    if (IsSkipped()) return;
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display for the test's window";
    other_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(other_), "other");
    gtk_window_set_default_size(GTK_WINDOW(other_), 300, 200);
    gtk_widget_show_all(other_);
    launcher_test::SpinUntil([&] { return gtk_widget_get_mapped(other_); });
  }
  void TearDown() override {
    if (other_) gtk_widget_destroy(other_);
  }
  static std::string ActiveWindow() {
    std::string id = launcher_test::Shell("xdotool getactivewindow");
    while (!id.empty() && id.back() == '\n') id.pop_back();
    return id;
  }
  // The test's window becomes the active one.
  bool ActivateOther() {
    const std::string id = std::to_string(GDK_WINDOW_XID(gtk_widget_get_window(other_)));
    launcher_test::Shell("xdotool windowactivate --sync " + id);
    return launcher_test::SpinUntil([&] { return ActiveWindow() == id; }, 10s);
  }

  GtkWidget* other_ = nullptr;
};

TEST_F(SingleInstanceWindows, AfterAKilledLauncherEveryLaterStartBringsTheRunningOneForward) {
  launcher_test::LauncherProcess launcher("");
  launcher.Start();
  ASSERT_FALSE(launcher_test::MainWindow(launcher.pid()).empty());
  ::kill(launcher.pid(), SIGKILL);
  launcher.WaitExit();
  ASSERT_TRUE(testing_support::Exists(launcher.runtime() / "VELTOMutex.sock"))
      << "a killed launcher leaves its socket behind";

  launcher.Start();  // the next launcher of the session
  const std::string window = launcher_test::MainWindow(launcher.pid());
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(launcher_test::WaitFor([&] { return launcher_test::WindowState(window) == "Normal"; }))
      << "shown once its page is there";
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE("later start " + std::to_string(start));
    ASSERT_TRUE(ActivateOther());
    const pid_t later = launcher.StartAnother();
    ASSERT_GT(later, 0);
    const int status = WaitExit(later, 20s);
    ASSERT_NE(status, -1) << "a later launcher must end by itself";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(launcher_test::SpinUntil([&] { return ActiveWindow() == window; }, 10s))
        << "the running launcher's window comes forward";
  }
  EXPECT_TRUE(launcher.Running());
}

// What the launcher starts: the page's game (RunExe) and the updater at an
// update. Each program records its process id and keeps running.
TEST_F(SingleInstanceWindows, ProgramsTheLauncherStartsHoldNoLock) {
  struct Route {
    const char* what;
    const char* call;  // the page's call once loaded
    const char* program;
  } routes[] = {
      {"a game the page runs", "window.external.RunExe(T.get('game'))", "game.sh"},
      {"the updater at an update", "window.external.web_UpdateBegin()", "Update"},
  };
  for (const Route& route : routes) {
    SCOPED_TRACE(route.what);
    launcher_test::LauncherProcess launcher(std::string("if (T.page === '104' && T.get('act') === '1')\n"
                                                        "  window.addEventListener('load', function () { ") +
                                            route.call + "; });\n");
    const std::string program = launcher.folder() / route.program;
    const std::string pidFile = launcher.folder() / "child.pid";
    testing_support::WriteFile(program, "#!/bin/sh\necho $$ > \"" + pidFile + ".part\"\nmv \"" + pidFile +
                                            ".part\" \"" + pidFile + "\"\nexec sleep 60\n");
    ::chmod(program.c_str(), 0755);
    launcher.Tell("game", program);
    launcher.Tell("act", "1");
    launcher.Start();
    ASSERT_TRUE(launcher_test::WaitFor([&] { return testing_support::Exists(pidFile); }))
        << "the program did not start";
    launcher.Tell("act", "0");
    struct Stop {
      pid_t pid;
      ~Stop() { ::kill(pid, SIGKILL); }
    } child{std::stoi(testing_support::ReadFile(pidFile))};
    // The launcher closes (the updater's route ends it by itself) while
    // the program runs on.
    if (launcher.Running()) ::kill(launcher.pid(), SIGKILL);
    launcher.WaitExit();
    ASSERT_EQ(::kill(child.pid, 0), 0) << "the program still runs";

    const int fd = ::open((launcher.runtime() / "VELTOMutex.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the program holds the launcher's lock";
    ::close(fd);
    launcher.Start();
    EXPECT_FALSE(launcher_test::MainWindow(launcher.pid()).empty())
        << "a new launcher starts while the program runs";
  }
}

// XDG_RUNTIME_DIR unset and the fallback in the temporary folder planted by
// someone else: the launchers meet in a private cache folder instead, and
// the second still gives way.
TEST(SingleInstance, UnsafeRuntimeFolderStillKeepsOneLauncher) {
  TempDir tmp, cache, config, elsewhere;
  ScopedEnv r("XDG_RUNTIME_DIR", "");
  ScopedEnv t("TMPDIR", tmp.path());
  ScopedEnv h("XDG_CACHE_HOME", cache.path());
  ScopedEnv c("XDG_CONFIG_HOME", config.path());
  // A link (or another user's folder) where our folder would be.
  ASSERT_EQ(::symlink(elsewhere.path().c_str(), (tmp / ("velto-" + std::to_string(::getuid()))).c_str()), 0);

  pid_t first = StartLauncher();
  ASSERT_GT(first, 0);
  ASSERT_TRUE(WaitForFile(cache / "Tavoro/VELTOMutex.sock", 20s)) << "first launcher listening";
  pid_t second = StartLauncher();
  ASSERT_GT(second, 0);
  const int status = WaitExit(second, 20s);
  EXPECT_NE(status, -1) << "the second launcher must give way";
  if (status == -1) ::kill(second, SIGKILL), ::waitpid(second, nullptr, 0);
  EXPECT_EQ(::kill(first, 0), 0) << "the first keeps running";
  EXPECT_FALSE(testing_support::Exists(elsewhere / "VELTOMutex.lock")) << "nothing in the planted folder";
  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);
}

// No private folder at all: the temporary fallback planted and the cache
// folder unwritable (a file, so that root cannot write it either). The
// launchers meet in their library's state folder (the copied program folder)
// and the second still gives way.
TEST(SingleInstance, PlantedRuntimeFolderAndUnwritableCacheStillKeepOneLauncher) {
  TempDir tmp, elsewhere;
  testing_support::WriteFile(tmp / "cache", "");
  ASSERT_EQ(::symlink(elsewhere.path().c_str(), (tmp / ("velto-" + std::to_string(::getuid()))).c_str()), 0);
  launcher_test::LauncherProcess launcher("");
  for (const std::string& entry : std::vector<std::string>{"XDG_RUNTIME_DIR=", "TMPDIR=" + tmp.path(),
                                                           "XDG_CACHE_HOME=" + (tmp / "cache")})
    launcher.AddEnv(entry);
  launcher.Start();
  const std::string lock = launcher.folder() / "VELTOMutex.lock";
  ASSERT_TRUE(WaitForFile(launcher.folder() / "VELTOMutex.sock", 20s)) << "first launcher listening";
  const pid_t second = launcher.StartAnother();
  ASSERT_GT(second, 0);
  const int status = WaitExit(second, 20s);
  EXPECT_NE(status, -1) << "the second launcher must give way";
  if (status == -1) ::kill(second, SIGKILL), ::waitpid(second, nullptr, 0);
  EXPECT_TRUE(launcher.Running()) << "the first keeps running";
  const int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_TRUE(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) << "the first holds the library's lock";
  if (fd >= 0) ::close(fd);
  EXPECT_FALSE(testing_support::Exists(elsewhere / "VELTOMutex.lock")) << "nothing in the planted folder";
}

// A client that connects to the instance socket and sends nothing (or
// sends slowly) never holds the UI; a real request is still served.
TEST(SingleInstance, SilentClientsNeverBlockTheUi) {
  TempDir runtime;
  ::chmod(runtime.path().c_str(), 0700);
  ScopedEnv r("XDG_RUNTIME_DIR", runtime.path());
  auto instance = platform::SingleInstance::Acquire("VELTOMutex");
  ASSERT_TRUE(instance);
  int raised = 0;
  launcher::InstanceRequests requests(*instance, [&](const std::string&) { ++raised; });

  auto connect = [&] {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, (runtime / "VELTOMutex.sock").c_str(), sizeof addr.sun_path - 1);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    return fd;
  };
  const int silent = connect();
  const int slow = connect();
  ASSERT_EQ(::send(slow, "ra", 2, MSG_NOSIGNAL), 2);
  struct Gap {
    gint64 last, largest;
  } gap{g_get_monotonic_time(), 0};
  guint ticker = g_timeout_add(
      10,
      [](gpointer data) -> gboolean {
        auto* g = static_cast<Gap*>(data);
        const gint64 now = g_get_monotonic_time();
        g->largest = std::max(g->largest, now - g->last);
        g->last = now;
        return G_SOURCE_CONTINUE;
      },
      &gap);
  const gint64 end = g_get_monotonic_time() + 1500 * 1000;
  bool asked = false;
  while (g_get_monotonic_time() < end) {
    g_main_context_iteration(nullptr, FALSE);
    if (!asked && g_get_monotonic_time() > end - 1000 * 1000) {
      asked = platform::SingleInstance::NotifyRunning("VELTOMutex");
    }
    std::this_thread::sleep_for(2ms);
  }
  g_source_remove(ticker);
  EXPECT_TRUE(asked);
  EXPECT_EQ(raised, 1) << "the real request came through; the slow one timed out";
  EXPECT_LT(gap.largest, 600 * 1000) << "microseconds the UI stood (a silent client held it 1 s)";
  ::close(silent);
  ::close(slow);
}

}  // namespace
