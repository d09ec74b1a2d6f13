#define G_LOG_DOMAIN "Velto-Web"

#include "webhost/gtk/sandbox_restart.h"

#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "webhost/gtk/web_sandbox.h"

extern char** environ;

namespace webhost {
namespace {

// Set for the program started again only; the reason is its value.
constexpr char kFailureVariable[] = "VELTO_WEB_SANDBOX_FAILED";

bool g_pageCommitted = false;
int g_keptFd = -1;
std::string g_keptVariable;

// The arguments this process was started with, as the kernel keeps them.
std::vector<std::string> StartArguments() {
  gchar* text = nullptr;
  gsize size = 0;
  std::vector<std::string> args;
  if (!g_file_get_contents("/proc/self/cmdline", &text, &size, nullptr)) return args;
  for (gsize at = 0; at < size;) {
    const std::string arg(text + at);
    args.push_back(arg);
    at += arg.size() + 1;
  }
  g_free(text);
  return args;
}

// A start of this program again, prepared in full beforehand: a signal
// handler may only call execve.
struct Restart {
  std::vector<std::string> args, env;
  std::vector<char*> argv, envp;

  bool Prepare(const std::string& reason) {
    args = StartArguments();
    if (args.empty()) return false;
    env.clear();
    for (char** e = environ; e && *e; ++e)
      if (std::strncmp(*e, kFailureVariable, sizeof kFailureVariable - 1) != 0) env.emplace_back(*e);
    env.push_back(std::string(kFailureVariable) + "=" + reason);
    if (g_keptFd >= 0) env.push_back(g_keptVariable + "=" + std::to_string(g_keptFd));
    argv.clear();
    envp.clear();
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    return true;
  }
  void Exec() const {
    if (g_keptFd >= 0) ::fcntl(g_keptFd, F_SETFD, 0);  // kept open across the exec
    ::execve("/proc/self/exe", argv.data(), envp.data());
    if (g_keptFd >= 0) ::fcntl(g_keptFd, F_SETFD, FD_CLOEXEC);
  }
};

// What the engine does when the sandbox's set-up fails in this process (its
// D-Bus proxy for the accessibility bus cannot start, bubblewrap cannot bind
// a path): a fatal GLib error, SIGTRAP or SIGABRT. Until the first page came,
// either starts the program again without the sandbox.
Restart* g_onFatal = nullptr;
struct sigaction g_oldTrap, g_oldAbort;

void OnFatalSignal(int number) {
  constexpr char kSays[] = "the engine's sandbox ended the program at start; it starts again without it\n";
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, kSays, sizeof kSays - 1);
  g_onFatal->Exec();
  // No new start: the program ends as it would have (SA_RESETHAND).
  ::raise(number);
}

void Disarm() {
  if (!g_onFatal) return;
  ::sigaction(SIGTRAP, &g_oldTrap, nullptr);
  ::sigaction(SIGABRT, &g_oldAbort, nullptr);
}

}  // namespace

void KeepDescriptorAcrossRestart(int fd, const std::string& variable) {
  g_keptFd = fd;
  g_keptVariable = variable;
}

void ArmSandboxRestart() {
  if (g_onFatal || g_pageCommitted) return;
  auto* restart = new Restart();  // lives as long as the process
  if (!restart->Prepare("the engine's sandbox could not be set up (the program ended at start)")) {
    delete restart;
    return;
  }
  g_onFatal = restart;
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  ::sigaction(SIGTRAP, &action, &g_oldTrap);
  ::sigaction(SIGABRT, &action, &g_oldAbort);
}

void NotePageCommitted() {
  if (g_pageCommitted) return;
  g_pageCommitted = true;
  Disarm();
}

void OnWebProcessEnded(const std::string& reason) {
  if (g_pageCommitted || !WebSandboxIsOn() || g_getenv(kFailureVariable)) return;
  g_warning(
      "the web process ended at start in the engine's sandbox (%s); the program starts again without it",
      reason.c_str());
  Restart restart;
  if (!restart.Prepare("its web process " + reason + " at start")) {
    g_warning("the program cannot start again: its arguments are unknown");
    return;
  }
  Disarm();
  restart.Exec();
  g_warning("the program cannot start again without the sandbox: %s", g_strerror(errno));
}

std::optional<std::string> TakeSandboxFailure() {
  const char* value = g_getenv(kFailureVariable);
  if (!value) return std::nullopt;
  std::string reason = *value ? value : "its web process ended at start";
  g_unsetenv(kFailureVariable);
  return reason;
}

}  // namespace webhost
