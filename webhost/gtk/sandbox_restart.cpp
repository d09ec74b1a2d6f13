#define G_LOG_DOMAIN "Velto-Web"

#include "webhost/gtk/sandbox_restart.h"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "webhost/gtk/web_sandbox.h"

namespace webhost {
namespace {

// Set for the program started again only; the reason is its value.
constexpr char kFailureVariable[] = "VELTO_WEB_SANDBOX_FAILED";

bool g_pageCommitted = false;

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

}  // namespace

void NotePageCommitted() { g_pageCommitted = true; }

void OnWebProcessEnded(const std::string& reason) {
  if (g_pageCommitted || !WebSandboxIsOn() || g_getenv(kFailureVariable)) return;
  const std::vector<std::string> args = StartArguments();
  g_warning(
      "the web process ended at start in the engine's sandbox (%s); the program starts again without it",
      reason.c_str());
  if (args.empty()) {
    g_warning("the program cannot start again: its arguments are unknown");
    return;
  }
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  g_setenv(kFailureVariable, ("its web process " + reason + " at start").c_str(), TRUE);
  ::execv("/proc/self/exe", argv.data());
  const int error = errno;
  g_unsetenv(kFailureVariable);
  g_warning("the program cannot start again without the sandbox: %s", g_strerror(error));
}

std::optional<std::string> TakeSandboxFailure() {
  const char* value = g_getenv(kFailureVariable);
  if (!value) return std::nullopt;
  std::string reason = *value ? value : "its web process ended at start";
  g_unsetenv(kFailureVariable);
  return reason;
}

}  // namespace webhost
