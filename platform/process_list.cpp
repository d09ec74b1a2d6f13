#include "platform/process_list.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

// The file name of /proc/<pid>/exe; empty when it cannot be read.
std::string ExeFileName(const char* pid) {
  char target[PATH_MAX];
  const std::string link = std::string("/proc/") + pid + "/exe";
  ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) return {};
  std::string_view path(target, static_cast<size_t>(n));
  // A running program whose file was replaced (as an update does) reads
  // "<path> (deleted)".
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.ends_with(kDeleted)) path.remove_suffix(kDeleted.size());
  return std::string(path.substr(path.rfind('/') + 1));
}

}  // namespace

std::optional<pid_t> FindProcessByExeName(const std::string& fileName) {
  DIR* proc = ::opendir("/proc");
  if (!proc) return std::nullopt;
  const pid_t self = ::getpid();
  std::optional<pid_t> best;
  while (dirent* e = ::readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    if (*end != '\0' || pid <= 0 || pid == self) continue;
    if (best && pid >= *best) continue;
    if (ExeFileName(e->d_name) == fileName) best = static_cast<pid_t>(pid);
  }
  ::closedir(proc);
  return best;
}

bool TerminateProcess(pid_t pid) { return pid > 0 && ::kill(pid, SIGKILL) == 0; }

}  // namespace platform
