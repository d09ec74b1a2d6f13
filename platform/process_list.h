#pragma once
// The process list: finding a running program by its executable's file name.
#include <sys/types.h>

#include <optional>
#include <string>

namespace platform {

// The first running process (lowest pid, this process excluded) whose
// executable's file name, without folder, equals `fileName` exactly (case
// included). An executable replaced on disk while running still counts.
std::optional<pid_t> FindProcessByExeName(const std::string& fileName);

// The first running process (lowest pid, this process excluded) that runs
// the program file `exePath` (an absolute path as the kernel shows it, e.g.
// from GetModulePath) and belongs to the user `owner`. A program whose file
// was replaced or deleted while it runs still matches its old path.
//
//   auto pid = platform::FindProcessByExePath(folder + "Program", ::getuid());
std::optional<pid_t> FindProcessByExePath(const std::string& exePath, uid_t owner);

// Ends the process at once (SIGKILL). False when it could not be signalled.
bool TerminateProcess(pid_t pid);

}  // namespace platform
