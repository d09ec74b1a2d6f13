#pragma once
// Inside the program runner: how each kind of path starts, one file per
// kind (program_runner_native.cpp, _wine, _desktop_entry, _default_app),
// and what they share. StartProgram (program_runner.cpp) picks the kind;
// nothing outside the runner includes this header.
//
//   case StartKind::Native: return StartNative(path, options);
#include <string>
#include <vector>

#include "webhost/services/program_runner.h"

namespace services::runner {

// "http://...", "mailto:..." and the like; a local path has no scheme.
bool IsUri(const std::string& path);
// `name` on PATH, as an absolute path; "" when it is not there.
std::string FindProgram(const char* name);
// The path with every link resolved; "" when it does not exist.
std::string RealPath(const std::string& path);

StartResult Failed(StartError error, std::string reason);
// Executes argv (the options' arguments after it, wrappers and keeper before
// it) in a session of its own.
StartResult Spawned(std::vector<std::string> argv, const StartOptions& options,
                    const std::vector<std::string>& environment);

// An ELF file or a "#!" script.
StartResult StartNative(const std::string& path, const StartOptions& options);
// What Wine is asked to run: `argv` behind the Wine program, the prefix
// in the environment. No argv when there is no Wine.
ProgramCommand WineCommand(std::vector<std::string> argv, const StartOptions& options);
StartResult StartThroughWine(std::vector<std::string> argv, const StartOptions& options);
StartResult LaunchDesktopEntry(const std::string& path, const StartOptions& options);
// Documents, folders and addresses: the desktop's default application.
StartResult LaunchDefault(const std::string& path);

}  // namespace services::runner
