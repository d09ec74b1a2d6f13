// Starts the commands that surround a game. For the one before it, the child's exit and a timer
// race on the main loop, and both report through one shared Waiting, which passes on only the
// first result. The one after it is not waited for.
#define G_LOG_DOMAIN "Velto"
#include "launcher/game_launch/before_command.h"

#include <glib.h>
#include <signal.h>
#include <sys/wait.h>

#include <memory>

#include "webhost/services/spawn_detached.h"

namespace game_launch {
namespace {

struct Waiting {
  std::function<void(const std::string&)> done;
  pid_t pid = 0;
  unsigned limit = 0;
  bool told = false;
  // Clears the timer before calling `done`, so a command that has ended cannot be timed out later.
  void Tell(const std::string& failure) {
    if (told) return;
    told = true;
    if (limit) g_source_remove(limit);
    limit = 0;
    if (!failure.empty()) g_warning("the command before the game failed: %s", failure.c_str());
    done(failure);
  }
};

}  // namespace

void RunBeforeCommand(const std::vector<std::string>& argv, const std::string& folder,
                      const std::vector<std::string>& environment, unsigned limitSeconds,
                      std::function<void(const std::string& failure)> done) {
  auto waiting = std::make_shared<Waiting>();
  waiting->done = std::move(done);
  services::SpawnWatch watch{-1, [waiting](int status) {
                               if (WIFEXITED(status) && WEXITSTATUS(status) == 0) waiting->Tell("");
                               else if (WIFEXITED(status))
                                 waiting->Tell("exit status " + std::to_string(WEXITSTATUS(status)));
                               else waiting->Tell("signal " + std::to_string(WTERMSIG(status)));
                             }};
  const platform::Result<void> spawned =
      services::SpawnDetached(argv, folder, environment, &waiting->pid, watch);
  if (!spawned) {
    // Here `done` runs before RunBeforeCommand returns, so callers must be ready for that.
    waiting->Tell(spawned.reason());
    return;
  }
  // The timer owns this heap copy, and its destroy function frees it whether the timer fires or is
  // removed.
  auto* held = new std::shared_ptr<Waiting>(waiting);
  waiting->limit = g_timeout_add_seconds_full(
      G_PRIORITY_DEFAULT, limitSeconds,
      [](gpointer data) -> gboolean {
        const auto& w = *static_cast<std::shared_ptr<Waiting>*>(data);
        // The running timer ends through its return value; with the id cleared, Tell does not
        // remove it a second time. The exit caused by the kill finds `told` already set and is
        // ignored.
        w->limit = 0;
        if (w->pid > 0) ::kill(-w->pid, SIGKILL);  // it leads its own session and group
        w->Tell("no end after the time allowed");
        return G_SOURCE_REMOVE;
      },
      held, [](gpointer data) { delete static_cast<std::shared_ptr<Waiting>*>(data); });
}

void RunAfterCommand(const std::vector<std::string>& argv, const std::string& folder,
                     const std::vector<std::string>& environment) {
  if (argv.empty()) return;
  pid_t pid = 0;
  const platform::Result<void> spawned = services::SpawnDetached(argv, folder, environment, &pid, {});
  if (!spawned) g_warning("the command after the game did not start: %s", spawned.reason().c_str());
}

}  // namespace game_launch
