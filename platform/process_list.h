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

// Ends the process at once (SIGKILL). False when it could not be signalled.
bool TerminateProcess(pid_t pid);

}  // namespace platform
