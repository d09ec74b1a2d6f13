#pragma once
// Starting a program with exactly the argument vector given: argv[0] is run
// by its full path, nothing is searched, and a file the kernel cannot execute
// is never handed to a shell instead (no ENOEXEC retry, unlike execvp and
// g_spawn). The child gets its own session, default signal handling, no
// descriptors beyond 0-2, and is reaped by the main loop once it ends.
//
//   auto spawned = services::SpawnDetached({"/usr/bin/wine", game}, folder);
//   if (!spawned) g_warning("cannot start %s: %s", game.c_str(), spawned.reason().c_str());
//
//   pid_t session = 0;  // the child leads its own session: its pid is the session id
//   auto followed = services::SpawnDetached({game}, folder, {"LANG=C"}, &session);
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace services {

// Succeeds when the program was executed; else the reason names the
// program, the working folder and the system's error, and code() is the
// errno of the failed step (changing into `workingFolder`, or the exec).
// An empty `workingFolder` keeps the caller's current folder. The caller
// logs a failure.
platform::Result<void> SpawnDetached(const std::vector<std::string>& argv, const std::string& workingFolder);

// How a followed child's output and end are told: its standard output and
// error go to `outputFd` (-1: this process's own; the caller keeps and
// closes its descriptor), and `exited` runs on the main loop with its wait
// status once it has been reaped.
struct SpawnWatch {
  int outputFd = -1;
  std::function<void(int waitStatus)> exited;
};

// The same with "KEY=VALUE" entries set over this process's environment, and
// the child's pid (its session id) in `started` when it was executed.
platform::Result<void> SpawnDetached(const std::vector<std::string>& argv, const std::string& workingFolder,
                                     const std::vector<std::string>& environment, pid_t* started,
                                     const SpawnWatch& watch = {});

}  // namespace services
