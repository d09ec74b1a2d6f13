// Starts a program with posix_spawn in a new session and leaves its reaping to the GLib main loop.
// The short overload forwards to the long one, which builds the argument vector, the signal and
// descriptor setup and the environment, spawns, and then registers a child watch. The main loop
// has to run for the child to be reaped and for the exit callback to be called, and no other code
// may wait for the same pid.
#define G_LOG_DOMAIN "Velto-Runner"

#include "webhost/services/spawn_detached.h"

#include <glib.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>

#include "platform/own_environment.h"

namespace services {
namespace {

// Closes a spawn's attributes and file actions on every path out.
struct SpawnSetup {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

}  // namespace

platform::Result<void> SpawnDetached(const std::vector<std::string>& args, const std::string& workingFolder) {
  return SpawnDetached(args, workingFolder, {}, nullptr);
}

platform::Result<void> SpawnDetached(const std::vector<std::string>& args, const std::string& workingFolder,
                                     const std::vector<std::string>& environment, pid_t* started,
                                     const SpawnWatch& watch) {
  // argv[0] is both the file to execute and the first argument, so it must exist and not be empty.
  if (args.empty() || args[0].empty()) return platform::Failure("no program to execute", ENOENT);
  std::vector<char*> argv;
  // The pointers borrow from `args`, which outlives the spawn; the cast only fits the signature,
  // as posix_spawn does not write to the strings.
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  SpawnSetup s;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // Blocked and ignored signals survive an exec; without both settings the program would inherit
  // ours.
  posix_spawnattr_setsigmask(&s.attr, &none);
  posix_spawnattr_setsigdefault(&s.attr, &all);
  posix_spawnattr_setflags(&s.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
  // Nothing of ours (the instance lock, the bridge's sockets) goes with it.
  if (watch.outputFd >= 0) {
    // File actions run in the order they are added: the copies onto 1 and 2 must come before
    // everything from 3 up is closed, which includes a typical outputFd.
    posix_spawn_file_actions_adddup2(&s.actions, watch.outputFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&s.actions, watch.outputFd, STDERR_FILENO);
  }
  posix_spawn_file_actions_addclosefrom_np(&s.actions, 3);
  if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&s.actions, workingFolder.c_str());

  // With the user's own LANGUAGE, not the one our texts chose for GTK.
  g_auto(GStrv) env = common::UserEnviron();
  for (const std::string& entry : environment) {
    // Split at the first "=": "A=b=c" sets A to "b=c". Entries without a name or without "=" are
    // skipped.
    const size_t eq = entry.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    // g_environ_setenv takes over the array and may move it, so its result replaces `env`. A later
    // entry overwrites an earlier one of the same name.
    env = g_environ_setenv(env, entry.substr(0, eq).c_str(), entry.c_str() + eq + 1, TRUE);
  }

  pid_t pid = -1;
  // posix_spawn, not posix_spawnp: no search, and glibc reports the exec's
  // own error (ENOEXEC included) instead of retrying through /bin/sh.
  const int error = ::posix_spawn(&pid, argv[0], &s.actions, &s.attr, argv.data(), env);
  // posix_spawn returns the error number instead of setting errno.
  if (error != 0) {
    std::string what = "cannot execute " + args[0];
    if (!workingFolder.empty()) what += " in " + workingFolder;
    return platform::Failure::FromErrno(what, error);
  }
  if (started) *started = pid;
  g_autofree gchar* command = g_strjoinv(" ", argv.data());
  g_debug("started process %d: %s%s%s", static_cast<int>(pid), command, workingFolder.empty() ? "" : " in ",
          workingFolder.c_str());
  // A watch is needed even when nobody asked for the end; without it the finished child would stay
  // a zombie.
  if (!watch.exited) {
    g_child_watch_add(
        pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
    return {};
  }
  using Exited = std::function<void(int)>;
  // The callback is copied to the heap because `watch` may be gone by the time the child ends; the
  // destroy function frees the copy along with the source.
  g_child_watch_add_full(
      G_PRIORITY_DEFAULT, pid,
      [](GPid child, gint status, gpointer exited) {
        g_spawn_close_pid(child);
        (*static_cast<Exited*>(exited))(status);
      },
      new Exited(watch.exited), [](gpointer exited) { delete static_cast<Exited*>(exited); });
  return {};
}

}  // namespace services
