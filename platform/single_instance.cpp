#define G_LOG_DOMAIN "Velto-Instance"

#include "platform/single_instance.h"

#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

// Where the lock and the socket live: the session's runtime folder, or,
// when that one is unsafe (planted by another user), a private folder of
// ours that is not, so that two launchers never run unguarded.
std::string InstanceFolder() {
  std::string folder = SessionRuntimeFolder();
  if (folder.empty()) folder = PrivateCacheFolder();
  return folder;
}

}  // namespace

std::optional<SingleInstance> SingleInstance::Acquire(const std::string& name) {
  const std::string folder = InstanceFolder();
  if (folder.empty()) {
    g_warning("no private folder for the single-instance lock; running without it");
    return SingleInstance(-1, -1, {});
  }
  const std::string lockPath = folder + "/" + name + ".lock";
  // O_CLOEXEC: games started by the launcher must not inherit the lock.
  int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd < 0) {
    g_warning("the single-instance lock %s cannot be opened (%s); running without it", lockPath.c_str(),
              g_strerror(errno));
    return SingleInstance(-1, -1, {});
  }
  if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
    ::close(lockFd);
    return std::nullopt;
  }
  const std::string sockPath = folder + "/" + name + ".sock";
  Result<int> listening = Listen(sockPath);
  if (!listening) g_warning("a later start cannot bring this one forward: %s", listening.reason().c_str());
  return SingleInstance(lockFd, listening.value_or(-1), sockPath);
}

std::string SingleInstance::StartupToken() {
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"})
    if (const char* value = std::getenv(name); value && IsTokenText(value)) return value;
  return {};
}

bool SingleInstance::NotifyRunning(const std::string& name, const std::string& activationToken) {
  auto asked = AskRunning(name, activationToken);
  if (asked) g_debug("asked the running launcher to come forward");
  else g_warning("the running launcher could not be asked to come forward: %s", asked.reason().c_str());
  return asked.ok();
}

Result<void> SingleInstance::AskRunning(const std::string& name, const std::string& activationToken) {
  const std::string folder = InstanceFolder();
  if (folder.empty()) return Failure("no private folder for the single-instance socket");
  const std::string sockPath = folder + "/" + name + ".sock";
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

// "raise" [" " token] "\n": complete at the line's end, when the sender
// closes, or when more came than any request holds.
SingleInstance::ClientRequest SingleInstance::ReadClient(int fd, std::string& got,
                                                         std::string* activationToken) {
  constexpr size_t kMaxRequest = kMaxTokenLength + 7;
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
  if (!got.starts_with("raise")) return ClientRequest::Other;
  const std::string line = got.substr(0, got.find('\n'));
  if (activationToken && line.size() > 6 && line[5] == ' ' && IsTokenText(line.substr(6)))
    *activationToken = line.substr(6);
  return ClientRequest::Raise;
}

}  // namespace platform
