// What the kinds of start share: paths and the spawn of a program.
#include <gio/gio.h>
#include <limits.h>
#include <stdlib.h>

#include <cerrno>

#include "webhost/services/program_runner_kinds.h"
#include "webhost/services/spawn_detached.h"

namespace services::runner {

// Only the syntax is parsed, nothing is opened: "/a:b" has no scheme because a scheme starts with
// a letter.
bool IsUri(const std::string& path) {
  g_autofree char* scheme = g_uri_parse_scheme(path.c_str());
  return scheme != nullptr;
}

std::string FindProgram(const char* name) {
  g_autofree gchar* found = g_find_program_in_path(name);
  if (!found) return {};
  // PATH may hold relative folders; the hit is made absolute against the current folder, since the
  // child may be started in another one.
  g_autofree gchar* absolute = g_canonicalize_filename(found, nullptr);
  return absolute;
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

StartResult Failed(StartError error, std::string reason) { return {error, std::move(reason)}; }

StartResult Spawned(std::vector<std::string> argv, const StartOptions& options,
                    const std::vector<std::string>& environment) {
  // The order of the inserts gives the final order: argv {p}, arguments {x}, wrappers {w} and
  // keeper k become k w p x.
  argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
  argv.insert(argv.begin(), options.wrappers.begin(), options.wrappers.end());
  if (!options.keeper.empty()) argv.insert(argv.begin(), options.keeper);
  pid_t session = 0;
  const platform::Result<void> spawned =
      SpawnDetached(argv, options.workingFolder, environment, &session, {options.outputFd, options.exited});
  if (spawned) return {StartError::None, {}, static_cast<int>(session)};
  // EACCES gets the same error kind as StartNative's own permission test; other errno values
  // become CannotStart.
  return Failed(spawned.failure().code() == EACCES ? StartError::NotExecutable : StartError::CannotStart,
                spawned.reason());
}

}  // namespace services::runner
