// Takes requests from the single-instance socket as main loop callbacks. The listening
// descriptor's watch accepts one client per call and gives it a heap object with two sources, one
// for its data and one for its deadline. Whichever source finishes first frees the client and
// removes the other. A command is answered before its descriptor closes, while a raise is passed
// on afterwards.
#define G_LOG_DOMAIN "Velto"
#include "launcher/instance_requests.h"

#include <glib-unix.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <string>

namespace launcher {

namespace {

// The answer is short (a status line, or the list of games): sent whole,
// waiting at most kClientTimeoutMs for a client that does not read.
void SendAnswer(int fd, const std::string& answer) {
  // Bytes already taken by the socket: if 4 of 10 went, the next send starts at byte 4 with 6
  // left. An empty answer sends nothing.
  size_t sent = 0;
  while (sent < answer.size()) {
    const ssize_t n = ::send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    pollfd p{fd, POLLOUT, 0};
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
        ::poll(&p, 1, static_cast<int>(InstanceRequests::kClientTimeoutMs)) > 0)
      continue;
    g_warning("a command line's answer could not be sent: %s", g_strerror(errno));
    return;
  }
}

}  // namespace

// One connected client: its descriptor's watch and its deadline; freed
// (and the descriptor closed) when either ends it.
struct InstanceRequests::Client {
  int fd = -1;
  std::string got;
  RaiseHandler onRaise;
  // Shared with InstanceRequests, so a handler set by OnCommand after this client connected still
  // serves it.
  std::shared_ptr<CommandHandler> onCommand;
  guint watch = 0;
  guint timer = 0;

  // A callback that ends its own client zeroes its source id first, so that only the other source
  // is removed here.
  void End() {
    if (watch) g_source_remove(watch);
    if (timer) g_source_remove(timer);
    ::close(fd);
    delete this;
  }
};

InstanceRequests::InstanceRequests(platform::SingleInstance& instance, RaiseHandler onRaise)
    : instance_(instance), onRaise_(std::move(onRaise)) {
  // Without a listening descriptor source_ stays 0 and the destructor has nothing to remove.
  if (instance_.ListenFd() >= 0)
    source_ = g_unix_fd_add(instance_.ListenFd(), G_IO_IN,
                            reinterpret_cast<GUnixFDSourceFunc>(&InstanceRequests::OnListen), this);
}

InstanceRequests::~InstanceRequests() {
  if (source_) g_source_remove(source_);
}

int InstanceRequests::OnListen(int, unsigned, void* data) {
  auto* self = static_cast<InstanceRequests*>(data);
  const int fd = self->instance_.AcceptClient();
  if (fd < 0) return G_SOURCE_CONTINUE;
  auto* client = new Client{fd, {}, self->onRaise_, self->onCommand_};
  client->watch = g_unix_fd_add(
      fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
      [](int, GIOCondition, gpointer c) -> gboolean {
        auto* me = static_cast<Client*>(c);
        std::string token, command;
        const auto request = platform::SingleInstance::ReadClient(me->fd, me->got, &token, &command);
        // What came so far stays in `got` for the next call; the deadline keeps running.
        if (request == platform::SingleInstance::ClientRequest::Incomplete) return G_SOURCE_CONTINUE;
        if (request == platform::SingleInstance::ClientRequest::Command && *me->onCommand)
          SendAnswer(me->fd, (*me->onCommand)(command));
        // Copied out because End() deletes the client that holds it.
        const auto onRaise = me->onRaise;
        me->watch = 0;  // removed by the return below
        me->End();
        if (request == platform::SingleInstance::ClientRequest::Raise) onRaise(token);
        return G_SOURCE_REMOVE;
      },
      client);
  client->timer = g_timeout_add(
      kClientTimeoutMs,
      [](gpointer c) -> gboolean {
        auto* me = static_cast<Client*>(c);
        me->timer = 0;  // removed by the return below
        me->End();
        return G_SOURCE_REMOVE;
      },
      client);
  return G_SOURCE_CONTINUE;
}

}  // namespace launcher
