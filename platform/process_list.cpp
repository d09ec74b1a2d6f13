#include "platform/process_list.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

// The path of /proc/<pid>/exe; empty when it cannot be read.
std::string ExePath(const char* pid) {
  char target[PATH_MAX];
  const std::string link = std::string("/proc/") + pid + "/exe";
  ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) return {};
  std::string_view path(target, static_cast<size_t>(n));
  // A running program whose file was replaced (as an update does) reads
  // "<path> (deleted)".
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.ends_with(kDeleted)) path.remove_suffix(kDeleted.size());
  return std::string(path);
}

std::string ExeFileName(const char* pid) {
  const std::string path = ExePath(pid);
  return path.substr(path.rfind('/') + 1);
}

// The lowest pid (this process excluded) for which `matches(pid)` holds.
template <typename Match>
std::optional<pid_t> FindFirstProcess(Match matches) {
  DIR* proc = ::opendir("/proc");
  if (!proc) return std::nullopt;
  const pid_t self = ::getpid();
  std::optional<pid_t> best;
  while (dirent* e = ::readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    if (*end != '\0' || pid <= 0 || pid == self) continue;
    if (best && pid >= *best) continue;
    if (matches(e->d_name)) best = static_cast<pid_t>(pid);
  }
  ::closedir(proc);
  return best;
}

}  // namespace

std::optional<pid_t> FindProcessByExeName(const std::string& fileName) {
  return FindFirstProcess([&](const char* pid) { return ExeFileName(pid) == fileName; });
}

std::optional<pid_t> FindProcessByExePath(const std::string& exePath, uid_t owner) {
  return FindFirstProcess([&](const char* pid) {
    // The owner of /proc/<pid> is the process's effective user.
    struct stat st {};
    const std::string dir = std::string("/proc/") + pid;
    return ::stat(dir.c_str(), &st) == 0 && st.st_uid == owner && ExePath(pid) == exePath;
  });
}

bool TerminateProcess(pid_t pid) { return pid > 0 && ::kill(pid, SIGKILL) == 0; }

}  // namespace platform
