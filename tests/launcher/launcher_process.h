#pragma once
// A real launcher run for the display tests: the program folder copied into
// a temporary folder, private config and runtime folders, the tools server
// on loopback, and a test script injected into the launcher's own pages
// (VELTO_TEST_SCRIPT). The script reports through the pages' own bridge
// into an INI file of the test (T.put(key, value)), and reads the test's
// requests from another (T.get(key)).
#include <glib.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace launcher_test {

using namespace std::chrono_literals;

class LauncherProcess {
 public:
  // `script` runs in every page of the main and settings windows, after the
  // prelude that defines T (T.page is "104" or "103").
  explicit LauncherProcess(const std::string& script, int toolsPort = 9);
  ~LauncherProcess();

  // "NAME=value" for the launcher's environment (before Start); replaces
  // the entry of that name the fixture would set.
  void AddEnv(const std::string& entry) { extraEnv_.push_back(entry); }
  // Starts the launcher; again after it ended, a new one in the same session
  // (program, config and runtime folders).
  void Start();
  // One more launcher of the same session beside this one (a second start),
  // with these extra environment entries; the caller waits for it (waitpid).
  pid_t StartAnother(const std::vector<std::string>& extraEnv = {}) const;
  // The program run in this session with these arguments, as from a
  // terminal (the command line): its exit status (-1 when it did not end
  // normally) and output.
  struct CommandRun {
    int status = -1;
    std::string out, err;
  };
  CommandRun RunCommand(const std::vector<std::string>& args) const;
  pid_t pid() const { return pid_; }
  const testing_support::TempDir& folder() const { return program_; }
  const testing_support::TempDir& config() const { return config_; }
  // XDG_RUNTIME_DIR of the session: the instance lock and socket.
  const testing_support::TempDir& runtime() const { return runtime_; }
  // Where the script's T.put lands (outside the program folder).
  std::string ResultsFile() const { return exchange_ / "results.ini"; }

  // The value the script reported for `key`, "" when none yet.
  std::string Result(const std::string& key) const;
  // Waits until `key` has been reported; its value ("" on time-out).
  std::string WaitResult(const std::string& key, std::chrono::milliseconds limit = 30s) const;
  // Waits until the reported value of `key` contains `part`.
  bool WaitResultContains(const std::string& key, const std::string& part,
                          std::chrono::milliseconds limit = 30s) const;
  // Sets `key` for the script's T.get.
  void Tell(const std::string& key, const std::string& value) const;

  // Waits for the process to end: its exit status, -1 on time-out.
  int WaitExit(std::chrono::milliseconds limit = 30s);
  bool Running();

 private:
  std::vector<std::string> Environment() const;
  testing_support::TempDir program_, config_, runtime_, exchange_;
  std::string script_;
  std::vector<std::string> extraEnv_;
  int toolsPort_;
  pid_t pid_ = -1;
};

// The launcher's web processes: its descendants of that name (with the
// engine's sandbox, bubblewrap's processes stand between).
std::set<pid_t> WebProcesses(pid_t launcher);
// The PID namespace of a process ("pid:[N]"; "" when it is gone).
std::string PidNamespace(pid_t pid);
// The resident KiB of the engine's library in process `pid` (its mappings
// that are not writable): the pages a hidden launcher lets go when it trims
// itself, mapped again as its page comes back.
size_t EngineLibraryResidentKb(pid_t pid);

// X11 helpers over xdotool and xprop.
std::string Shell(const std::string& command);
// Top-level windows of `pid` named exactly `name` with that size.
std::vector<std::string> FindWindows(pid_t pid, const std::string& name, int width, int height);
struct Geometry {
  int x = -1, y = -1, width = 0, height = 0;
};
Geometry WindowGeometry(const std::string& window);
// "Normal", "Iconic" or "Withdrawn" (ICCCM WM_STATE).
std::string WindowState(const std::string& window);
std::pair<int, int> ScreenSize();
// The launcher's main window once it is shown ("" on time-out).
std::string MainWindow(pid_t launcher);
// Starts openbox unless a window manager runs; stops what it started.
class WindowManager {
 public:
  WindowManager();
  ~WindowManager();
  bool ok() const { return ok_; }
  // openbox is on this machine (it may still have failed to come up).
  bool installed() const { return installed_; }

 private:
  pid_t pid_ = -1;
  bool ok_ = false;
  bool installed_ = false;
};

// In a test or a fixture's SetUp: skips it where openbox is not installed;
// an installed openbox that did not come up fails it, so that a loaded
// machine never quietly skips display tests.
#define VELTO_REQUIRE_WINDOW_MANAGER(wm)                           \
  do {                                                             \
    if (!(wm).ok()) {                                              \
      ASSERT_FALSE((wm).installed()) << "openbox did not come up"; \
      GTEST_SKIP() << "no window manager (openbox)";               \
    }                                                              \
  } while (0)

// Polls `done` every 20 ms until it holds or `limit` passes.
template <typename Pred>
bool WaitFor(Pred done, std::chrono::milliseconds limit = 30s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    ::usleep(20000);
  }
  return true;
}

// The same, running this process's main loop meanwhile (for a drag source
// or a D-Bus object of the test).
template <typename Pred>
bool SpinUntil(Pred done, std::chrono::milliseconds limit = 30s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  return true;
}

}  // namespace launcher_test
