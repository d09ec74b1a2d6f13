#define G_LOG_DOMAIN "Velto-Instance"

#include "platform/single_instance.h"

#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/result.h"
#include "platform/text.h"

namespace platform {
namespace {

constexpr size_t kMaxTokenLength = 512;

// A token is printable ASCII without spaces; anything else is not passed on.
bool IsTokenText(const std::string& token) {
  if (token.empty() || token.size() > kMaxTokenLength) return false;
  for (unsigned char c : token)
    if (c <= 0x20 || c >= 0x7f) return false;
  return true;
}

bool FillAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// The socket a later launcher asks us through (non-blocking).
Result<int> Listen(const std::string& sockPath) {
  sockaddr_un addr;
  if (!FillAddress(sockPath, addr)) return Failure(sockPath + " is too long for a socket address");
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Failure::FromErrno("socket");
  ::unlink(sockPath.c_str());  // a socket left by a killed launcher
  const char* step = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ? "bind"
                     : ::listen(fd, 4) != 0                                           ? "listen"
                                                                                      : nullptr;
  if (step) {
    const int error = errno;
    ::close(fd);
    return Failure::FromErrno(std::string(step) + " " + sockPath, error);
  }
  return fd;
}

// Where the lock and the socket may live, in order: the session's runtime
// folder, or when that one is unsafe (planted by another user) a private
// cache folder of ours, then the caller's folders (the library's own state
// folder, the program folder). A launcher of this library that meets none of
// them could not write the library either.
// `skipped` gets why there is no private folder, if so.
std::vector<std::string> InstanceFolders(const std::vector<std::string>& fallbacks,
                                         std::string* skipped = nullptr) {
  std::vector<std::string> folders;
  std::string folder = SessionRuntimeFolder();
  if (folder.empty()) folder = PrivateCacheFolder();
  if (!folder.empty()) folders.push_back(folder);
  else if (skipped)
    *skipped = "the session's runtime folder is not ours alone and the cache folder cannot be had";
  for (std::string f : fallbacks) {
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    if (!f.empty() && std::find(folders.begin(), folders.end(), f) == folders.end()) folders.push_back(f);
  }
  return folders;
}

// The lock file, opened: a regular file (a link, a FIFO or a folder of that
// name is no lock).
Result<int> OpenLock(const std::string& lockPath) {
  // O_CLOEXEC: games started by the launcher must not inherit the lock.
  int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Failure::FromErrno("open " + lockPath);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Failure(lockPath + " is not a regular file");
  }
  return fd;
}

// A lock descriptor this program inherited from itself across an exec (see
// kInheritedLockVariable), when it is the lock file at `lockPath`: made
// close-on-exec again. -1 otherwise.
int InheritedLock(const std::string& lockPath) {
  const char* value = g_getenv(SingleInstance::kInheritedLockVariable);
  if (!value) return -1;
  const int fd = std::atoi(value);
  struct stat held {
  }, file{};
  if (fd < 3 || ::fstat(fd, &held) != 0 || ::stat(lockPath.c_str(), &file) != 0 ||
      held.st_dev != file.st_dev || held.st_ino != file.st_ino || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
    return -1;
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  g_unsetenv(SingleInstance::kInheritedLockVariable);
  return fd;
}

}  // namespace

std::optional<SingleInstance> SingleInstance::Acquire(const std::string& name,
                                                      const std::vector<std::string>& fallbackFolders) {
  std::string refused;  // why each folder tried could not hold the lock
  for (const std::string& folder : InstanceFolders(fallbackFolders, &refused)) {
    const std::string lockPath = folder + "/" + name + ".lock";
    if (const int inherited = InheritedLock(lockPath); inherited >= 0) {
      g_message("single-instance lock %s kept across the restart", lockPath.c_str());
      Result<int> listening = Listen(folder + "/" + name + ".sock");
      if (!listening)
        g_warning("a later start cannot bring this one forward: %s", listening.reason().c_str());
      return SingleInstance(inherited, listening.value_or(-1), folder + "/" + name + ".sock");
    }
    Result<int> lock = OpenLock(lockPath);
    if (!lock) {
      refused += (refused.empty() ? "" : "; ") + lock.reason();
      continue;
    }
    if (::flock(lock.value(), LOCK_EX | LOCK_NB) != 0) {
      ::close(lock.value());
      return std::nullopt;
    }
    if (!refused.empty()) g_warning("single-instance lock in %s: %s", folder.c_str(), refused.c_str());
    const std::string sockPath = folder + "/" + name + ".sock";
    Result<int> listening = Listen(sockPath);
    if (!listening) g_warning("a later start cannot bring this one forward: %s", listening.reason().c_str());
    return SingleInstance(lock.value(), listening.value_or(-1), sockPath);
  }
  g_warning("no folder can hold the single-instance lock (%s); running without it", refused.c_str());
  return SingleInstance(-1, -1, {});
}

std::string SingleInstance::StartupToken() {
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"})
    if (const char* value = std::getenv(name); value && IsTokenText(value)) return value;
  return {};
}

bool SingleInstance::NotifyRunning(const std::string& name, const std::string& activationToken,
                                   const std::vector<std::string>& fallbackFolders) {
  auto asked = AskRunning(name, activationToken, fallbackFolders);
  if (asked) g_debug("asked the running launcher to come forward");
  else g_warning("the running launcher could not be asked to come forward: %s", asked.reason().c_str());
  return asked.ok();
}

Result<std::string> SingleInstance::RunningSocket(const std::string& name,
                                                  const std::vector<std::string>& fallbackFolders) {
  // The running one listens in the first folder whose lock it holds.
  for (const std::string& folder : InstanceFolders(fallbackFolders)) {
    const std::string lockPath = folder + "/" + name + ".lock";
    const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    if (held) return folder + "/" + name + ".sock";
  }
  return Failure("no folder holds the running launcher's lock");
}

Result<std::string> SingleInstance::Ask(const std::string& name, const std::string& command,
                                        const std::vector<std::string>& fallbackFolders, int timeoutMs) {
  if (command.size() > kMaxCommandLength || command.find('\n') != std::string::npos)
    return Failure("the request is not one short line");
  auto socketPath = RunningSocket(name, fallbackFolders);
  if (!socketPath) return socketPath.failure();
  const std::string& sockPath = socketPath.value();
  sockaddr_un addr;
  if (!FillAddress(sockPath, addr)) return Failure(sockPath + " is too long for a socket address");
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Failure::FromErrno("socket");
  const std::string request = command + "\n";
  std::string answer;
  Result<std::string> result = Failure("no answer");
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    result = Failure::FromErrno("connect to " + sockPath);
  } else if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
             static_cast<ssize_t>(request.size())) {
    result = Failure::FromErrno("send to " + sockPath);
  } else {
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      const int ready = ::poll(&p, 1, timeoutMs);
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) {
        result = Failure("the running launcher did not answer in time");
        break;
      }
      char buf[4096];
      const ssize_t n = ready < 0 ? -1 : ::recv(fd, buf, sizeof buf, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result = Failure::FromErrno("read from " + sockPath);
        break;
      }
      if (n == 0) {
        if (answer.empty()) result = Failure("the running launcher closed without an answer");
        else result = std::move(answer);
        break;
      }
      answer.append(buf, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  return result;
}

Result<void> SingleInstance::AskRunning(const std::string& name, const std::string& activationToken,
                                        const std::vector<std::string>& fallbackFolders) {
  auto socketPath = RunningSocket(name, fallbackFolders);
  if (!socketPath) return socketPath.failure();
  const std::string& sockPath = socketPath.value();
  sockaddr_un addr;
  if (!FillAddress(sockPath, addr)) return Failure(sockPath + " is too long for a socket address");
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Failure::FromErrno("socket");
  std::string request = "raise";
  if (IsTokenText(activationToken)) request += " " + activationToken;
  request += "\n";
  Result<void> sent;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    sent = Failure::FromErrno("connect to " + sockPath);
  else if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
    sent = Failure::FromErrno("send to " + sockPath);
  ::close(fd);
  return sent;
}

SingleInstance::SingleInstance(SingleInstance&& other) noexcept
    : lockFd_(other.lockFd_), listenFd_(other.listenFd_), sockPath_(std::move(other.sockPath_)) {
  other.lockFd_ = other.listenFd_ = -1;
}

SingleInstance::~SingleInstance() {
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    ::unlink(sockPath_.c_str());
  }
  if (lockFd_ >= 0) ::close(lockFd_);
}

int SingleInstance::AcceptClient() {
  if (listenFd_ < 0) return -1;
  return ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
}

// "raise" [" " token] "\n", or a command line ("list", "run ID", "stop ID")
// ending in "\n": complete at the line's end, when the sender
// closes, or when more came than any request holds.
SingleInstance::ClientRequest SingleInstance::ReadClient(int fd, std::string& got,
                                                         std::string* activationToken, std::string* command) {
  constexpr size_t kMaxRequest = std::max(kMaxTokenLength + 7, kMaxCommandLength + 1);
  bool complete = false;
  while (!complete) {
    char buf[64];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      complete = true;
      break;
    }
    got.append(buf, static_cast<size_t>(n));
    complete = got.find('\n') != std::string::npos || got.size() > kMaxRequest;
  }
  if (!complete) return ClientRequest::Incomplete;
  if (activationToken) activationToken->clear();
  if (command) command->clear();
  const size_t end = got.find('\n');
  const std::string line = got.substr(0, end);
  // A command line counts only when whole: its answer goes back the way it came.
  if (end != std::string::npos && line.size() <= kMaxCommandLength &&
      (line == "list" || line.starts_with("run ") || line.starts_with("stop "))) {
    if (command) *command = line;
    return ClientRequest::Command;
  }
  if (!got.starts_with("raise")) return ClientRequest::Other;
  if (activationToken && line.size() > 6 && line[5] == ' ' && IsTokenText(line.substr(6)))
    *activationToken = line.substr(6);
  return ClientRequest::Raise;
}

}  // namespace platform
