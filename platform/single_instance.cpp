// Messages of this file go to the log under the program's domain.
#define G_LOG_DOMAIN "velto"

#include "platform/single_instance.h"

#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/text.h"

namespace platform {
namespace {

bool FillAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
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
  const std::string lock_path = folder + "/" + name + ".lock";
  // O_CLOEXEC: games started by the launcher must not inherit the lock.
  int lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd < 0) {
    g_warning("the single-instance lock %s cannot be opened (%s); running without it",
              lock_path.c_str(), g_strerror(errno));
    return SingleInstance(-1, -1, {});
  }
  if (::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock_fd);
    return std::nullopt;
  }
  const std::string sock_path = folder + "/" + name + ".sock";
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un addr;
  if (fd >= 0 && FillAddress(sock_path, addr)) {
    ::unlink(sock_path.c_str());  // a socket left by a killed launcher
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, 4) != 0) {
      ::close(fd);
      fd = -1;
    }
  } else if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
  return SingleInstance(lock_fd, fd, sock_path);
}

bool SingleInstance::NotifyRunning(const std::string& name) {
  const std::string folder = InstanceFolder();
  sockaddr_un addr;
  if (folder.empty() || !FillAddress(folder + "/" + name + ".sock", addr)) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::send(fd, "raise\n", 6, MSG_NOSIGNAL) == 6;
  ::close(fd);
  return ok;
}

SingleInstance::SingleInstance(SingleInstance&& other) noexcept
    : lock_fd_(other.lock_fd_), listen_fd_(other.listen_fd_),
      sock_path_(std::move(other.sock_path_)) {
  other.lock_fd_ = other.listen_fd_ = -1;
}

SingleInstance::~SingleInstance() {
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    ::unlink(sock_path_.c_str());
  }
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

int SingleInstance::AcceptClient() {
  if (listen_fd_ < 0) return -1;
  return ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
}

SingleInstance::ClientRequest SingleInstance::ReadClient(int fd, std::string& got) {
  for (;;) {
    char buf[16];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) return got.starts_with("raise") ? ClientRequest::kRaise : ClientRequest::kOther;
    got.append(buf, static_cast<size_t>(n));
    if (got.size() >= 5) break;
  }
  if (got.size() >= 5) return got.starts_with("raise") ? ClientRequest::kRaise : ClientRequest::kOther;
  return ClientRequest::kIncomplete;
}

}  // namespace platform
