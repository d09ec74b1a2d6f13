#define G_LOG_DOMAIN "Velto-Web"

#include "webhost/gtk/web_sandbox.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include "common/test_hooks.h"
#include "webhost/gtk/sandbox_restart.h"

namespace webhost {
namespace {

// Where Debian's engine runs them from (the engine's package depends on both).
constexpr const char* kBubblewrap = "/usr/bin/bwrap";
constexpr const char* kDbusProxy = "/usr/bin/xdg-dbus-proxy";
// A check that has not answered by then counts as a failure: the start must
// not hang on it.
constexpr auto kCheckLimit = std::chrono::seconds(3);

struct Check {
  bool started = false;
  GPid pid = 0;  // the running check
  bool answered = false;
  std::optional<std::string> reason;  // the answer: why the sandbox cannot be used
};

void Answer(Check& check, const std::optional<std::string>& reason) {
  check.answered = true;
  check.reason = reason;
}

Check& TheCheck() {
  static Check check;
  return check;
}

// Flatpak and Snap start the engine's processes their own way (a portal, or
// the snap's confinement); the engine ignores bubblewrap there.
bool EngineSandboxesItsOwnWay() {
  return g_file_test("/.flatpak-info", G_FILE_TEST_EXISTS) || (g_getenv("SNAP") && g_getenv("SNAP_NAME"));
}

std::optional<std::string> AnswerOf(int status) {
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
  if (WIFEXITED(status))
    return "bubblewrap cannot make its namespaces here (it ended with " +
           std::to_string(WEXITSTATUS(status)) + ")";
  return "bubblewrap cannot make its namespaces here (it ended on signal " +
         std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0) + ")";
}

std::optional<std::string> WaitForCheck(const Check& check) {
  const auto end = std::chrono::steady_clock::now() + kCheckLimit;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(check.pid, &status, WNOHANG);
    if (done == check.pid) return AnswerOf(status);
    if (done < 0 && errno != EINTR) return "the bubblewrap check was lost";
    if (std::chrono::steady_clock::now() > end) {
      ::kill(check.pid, SIGKILL);
      ::waitpid(check.pid, &status, 0);
      return "bubblewrap did not answer within " + std::to_string(kCheckLimit.count()) + " s";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

void StartWebSandboxCheck() {
  Check& check = TheCheck();
  if (check.started) return;
  check.started = true;
  // Started again after a web process ended at start in the sandbox.
  if (auto failed = TakeSandboxFailure()) return Answer(check, *failed);
  if (EngineSandboxesItsOwnWay()) return Answer(check, std::nullopt);
  // The tests put a failing stand-in in its place (common/test_hooks.h).
  const std::string bubblewrap = common::test_hooks::Bubblewrap().value_or(kBubblewrap);
  if (!g_file_test(kDbusProxy, G_FILE_TEST_IS_EXECUTABLE))
    return Answer(check, std::string(kDbusProxy) + " is missing");
  // What the engine asks of bubblewrap for a web process: new user, PID,
  // network, IPC and UTS namespaces, its own /proc and /dev.
  const char* argv[] = {
      bubblewrap.c_str(), "--ro-bind",         "/",    "/",    "--proc", "/proc", "--dev", "/dev",
      "--unshare-all",    "--die-with-parent", "true", nullptr};
  // Descriptors left open: GLib then starts it with posix_spawn, without
  // copying this process (a fork cost some 5 ms here, on the way to the
  // first web process). Every descriptor of ours is close-on-exec.
  g_autoptr(GError) error = nullptr;
  if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr,
                     static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_LEAVE_DESCRIPTORS_OPEN |
                                              G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                     nullptr, nullptr, &check.pid, &error))
    Answer(check, "bubblewrap cannot be run: " + std::string(error->message));
}

std::optional<std::string> WebSandboxUnavailableReason() {
  Check& check = TheCheck();
  StartWebSandboxCheck();
  if (!check.answered) Answer(check, WaitForCheck(check));
  return check.reason;
}

namespace {
bool g_sandboxOn = false;
}  // namespace

bool WebSandboxIsOn() { return g_sandboxOn; }

void ApplyWebSandbox(WebKitWebContext* context) {
  if (const auto reason = WebSandboxUnavailableReason()) {
    // Once, though a context made anew comes here again.
    static bool told = false;
    if (!std::exchange(told, true))
      g_warning("web pages run without the engine's sandbox: %s", reason->c_str());
    return;
  }
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  g_sandboxOn = !EngineSandboxesItsOwnWay();
  if (g_sandboxOn) ArmSandboxRestart();
  g_debug("web processes run in the engine's sandbox");
}

}  // namespace webhost
