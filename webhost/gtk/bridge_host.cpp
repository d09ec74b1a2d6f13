// Runs the UI end of the bridge: it makes a private folder with a listening Unix socket and
// accepts web processes on the GLib main loop. An accepted connection starts out unproven and
// non-blocking, and its bytes are gathered until one whole hello frame with the right token is
// there. After that the socket blocks, the channel serves its requests, and the page id in a
// request picks the endpoint that answers. The host's list keeps a connection alive until a
// failure, or a hello that comes too late, drops it.
#define G_LOG_DOMAIN "Velto-Bridge"

#include "webhost/gtk/bridge_host.h"

#include "webhost/bridge/messages.h"
#include "webhost/gtk/main_loop_wait.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib/gstdio.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace webhost {

using wire::Kind;
using wire::Message;

namespace {

// The whole hello must arrive within this time, however it is cut up.
constexpr int kHelloTimeoutMs = 2000;
// A hello is a token of 64 characters; anything much larger is not one.
constexpr uint64_t kMaxHelloFrame = 4096;
// A trusted web process sends each frame in one go; reading one may take
// this long at most.
constexpr int kFrameTimeoutMs = 10000;

// Turns 32 random bytes into 64 hex digits; the byte 0xa7 becomes "a7". getrandom may deliver
// fewer bytes than asked, so the loop goes on at `got`. On failure the result is empty, which
// makes Listen give up.
std::string RandomToken() {
  unsigned char bytes[32];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n <= 0) return "";
    got += static_cast<size_t>(n);
  }
  std::string hex;
  for (unsigned char b : bytes) {
    static const char kDigits[] = "0123456789abcdef";
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

// Gathers the differences of all bytes instead of stopping at the first one, so the time taken
// does not tell how much of a token matched. Only a wrong length returns early.
bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

Message ErrorAnswer(const Message& request, uint32_t code, const std::string& text) {
  return wire::Encode(wire::ErrorReply{code, text}, request);
}

BridgeHost& BridgeHost::Instance() {
  // Lives as long as the process (web processes may call until the end);
  // only its socket and folder are removed at exit.
  static BridgeHost* host = [] {
    // The object is never deleted, so its destructor does not run at exit and this handler removes
    // the socket and folder instead.
    std::atexit([] { Instance().RemoveSocket(); });
    return new BridgeHost();
  }();
  return *host;
}

void BridgeHost::RemoveSocket() {
  // The socket goes first because rmdir only takes an empty folder. Clearing the names makes a
  // second call do nothing, and Listen needs folder_ empty to notice that no base worked.
  if (!socketPath_.empty()) g_unlink(socketPath_.c_str());
  if (!folder_.empty()) g_rmdir(folder_.c_str());
  socketPath_.clear();
  folder_.clear();
}

BridgeHost::~BridgeHost() {
  if (listenFd_ >= 0) ::close(listenFd_);
  RemoveSocket();
}

// Removes the socket folders that programs killed before they could clean up
// left in `base`: ours (same owner, a real folder), whose socket nobody
// listens on any more.
void BridgeHost::RemoveStaleBridgeFolders(const char* base) {
  g_autoptr(GDir) dir = g_dir_open(base, 0, nullptr);
  if (!dir) return;
  while (const gchar* name = g_dir_read_name(dir)) {
    if (!g_str_has_prefix(name, "velto-bridge-")) continue;
    const std::string folder = std::string(base) + "/" + name;
    const std::string socket = folder + "/socket";
    struct stat st {};
    // lstat does not follow links, so a symbolic link to a folder fails the S_ISDIR test and is
    // left alone.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (socket.size() >= sizeof addr.sun_path) continue;
    std::memcpy(addr.sun_path, socket.c_str(), socket.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    // Only ECONNREFUSED counts as stale: the socket file exists but nobody listens. A folder
    // without a socket gives ENOENT and stays, since another program may have just made it and not
    // bound its socket yet.
    const bool refused =
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno == ECONNREFUSED;
    ::close(fd);
    if (!refused) continue;
    ::unlink(socket.c_str());
    ::rmdir(folder.c_str());
  }
}

platform::Result<void> BridgeHost::Start() {
  // The user's runtime folder, or the temporary folder when that path would
  // be too long for a socket address.
  return StartIn({g_get_user_runtime_dir(), g_get_tmp_dir()});
}

platform::Result<void> BridgeHost::StartIn(const std::vector<std::string>& bases) {
  if (listenFd_ >= 0) return {};
  platform::Result<void> started = Listen(bases);
  if (started) {
    g_debug("bridge listening on %s", socketPath_.c_str());
  } else {
    g_warning("no bridge for the pages (they get no window.external): %s", started.reason().c_str());
    // Listen can fail after it has made the folder, for instance in bind, so whatever exists by
    // then is removed here.
    RemoveSocket();
  }
  return started;
}

platform::Result<void> BridgeHost::Listen(const std::vector<std::string>& bases) {
  token_ = RandomToken();
  if (token_.empty()) return platform::Failure::FromErrno("no random token");
  std::string tried;
  for (const std::string& base : bases) {
    RemoveStaleBridgeFolders(base.c_str());
    g_autofree gchar* folder = g_build_filename(base.c_str(), "velto-bridge-XXXXXX", nullptr);
    // sizeof "/socket" is 8 with its NUL, and sun_path holds 108 bytes on Linux, so the folder may
    // have 100 characters. The separator and "velto-bridge-XXXXXX" take 20 of them: a base of 80
    // characters still fits, one of 81 is skipped.
    if (strlen(folder) + sizeof "/socket" > sizeof(sockaddr_un::sun_path)) {
      tried += (tried.empty() ? "" : "; ") + base + ": too long for a socket address";
      continue;
    }
    // Replaces the XXXXXX in `folder` in place, so the copy into folder_ has to come after the
    // call.
    if (g_mkdtemp_full(folder, 0700)) {
      folder_ = folder;
      break;
    }
    tried += (tried.empty() ? "" : "; ") + base + ": " + g_strerror(errno);
  }
  if (folder_.empty()) return platform::Failure("no private socket folder (" + tried + ")");
  socketPath_ = folder_ + "/socket";

  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, socketPath_.c_str(), socketPath_.size() + 1);
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return platform::Failure::FromErrno("socket");
  // listen runs only if bind succeeded; `step` names the call that failed and is null when both
  // worked.
  const char* step = ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ? "bind"
                     : ::listen(listenFd_, 16) != 0                                          ? "listen"
                                                                                             : nullptr;
  if (step) {
    // Saved first, because close may overwrite errno.
    const int error = errno;
    ::close(listenFd_);
    listenFd_ = -1;
    return platform::Failure::FromErrno(std::string(step) + " " + socketPath_, error);
  }
  g_unix_fd_add(listenFd_, G_IO_IN, reinterpret_cast<GUnixFDSourceFunc>(&BridgeHost::OnAccept), this);
  return {};
}

int BridgeHost::OnAccept(int fd, unsigned, void* self) {
  auto* host = static_cast<BridgeHost*>(self);
  int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) return G_SOURCE_CONTINUE;
  ucred cred{};
  socklen_t len = sizeof cred;
  // The kernel supplies the peer's user id, so it does not depend on anything the peer sends.
  if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
    ::close(client);
    return G_SOURCE_CONTINUE;
  }
  // Nothing is read from a peer that has not proved itself unless it is
  // there already: the UI never waits for it.
  ::fcntl(client, F_SETFL, ::fcntl(client, F_GETFL) | O_NONBLOCK);
  auto connection = std::make_shared<BridgeConnection>(client);
  BridgeConnection* raw = connection.get();
  // The channel is a member of the connection, so a handler holding a shared_ptr would keep the
  // connection alive through itself. The weak_ptr avoids that cycle, and the lock keeps the
  // connection alive while Route runs.
  connection->channel.SetHandler(
      [host, weak = std::weak_ptr<BridgeConnection>(connection)](const Message& m) {
        auto c = weak.lock();
        return c ? host->Route(c, m) : ErrorAnswer(m, 0x80004005, "closed");
      });
  host->connections_.push_back(connection);
  raw->sourceId = g_unix_fd_add(client, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                reinterpret_cast<GUnixFDSourceFunc>(&BridgeHost::OnReadable), raw);
  // The timer owns a weak_ptr on the heap, which the destroy callback deletes whether the timer
  // fires or is removed early. A connection that is gone by then is simply not found.
  raw->helloTimer = g_timeout_add_full(
      G_PRIORITY_DEFAULT, kHelloTimeoutMs,
      [](gpointer data) -> gboolean {
        auto* weak = static_cast<std::weak_ptr<BridgeConnection>*>(data);
        if (auto c = weak->lock()) {
          c->helloTimer = 0;
          if (!c->trusted) {
            // Drop only forgets the source id. The source holds a raw pointer to the connection,
            // so it must be removed before Drop may free the object.
            if (c->sourceId) g_source_remove(c->sourceId);
            Instance().Drop(c.get());
          }
        }
        return G_SOURCE_REMOVE;
      },
      new std::weak_ptr<BridgeConnection>(connection),
      [](gpointer data) { delete static_cast<std::weak_ptr<BridgeConnection>*>(data); });
  return G_SOURCE_CONTINUE;
}

// Called each time the socket becomes readable, it adds what has arrived to connection.hello. With
// a payload of 100 bytes, 60 bytes so far return false and wait for more, 108 are decoded, and 109
// set `failed`.
bool BridgeHost::ReadHello(BridgeConnection& connection, bool& failed) {
  failed = false;
  std::string& got = connection.hello;
  for (;;) {
    char buffer[1024];
    const ssize_t n = ::recv(connection.channel.Fd(), buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      failed = true;
      return false;
    }
    got.append(buffer, static_cast<size_t>(n));
    // Stops a peer that keeps sending: past 4104 bytes the size check below fails in any case.
    if (got.size() > sizeof(uint64_t) + kMaxHelloFrame) break;
  }
  uint64_t size = 0;
  if (got.size() < sizeof size) return false;
  std::memcpy(&size, got.data(), sizeof size);
  if (size == 0 || size > kMaxHelloFrame || got.size() > sizeof size + size) {
    failed = true;  // not a hello, or more than one frame before the answer
    return false;
  }
  if (got.size() < sizeof size + size) return false;
  // DecodeFrame takes over this buffer, so it is not freed here, even on failure.
  void* payload = g_malloc(size);
  std::memcpy(payload, got.data() + sizeof size, size);
  got.clear();
  Message frame;
  wire::HelloRequest hello;
  if (!wire::DecodeFrame(payload, size, frame) || !wire::Decode(frame, hello) ||
      !SameText(hello.token, token_)) {
    failed = true;
    return false;
  }
  // From here on the channel reads whole frames, which needs a blocking socket, so O_NONBLOCK is
  // taken off before the answer is sent.
  connection.trusted = true;
  ::fcntl(connection.channel.Fd(), F_SETFL, ::fcntl(connection.channel.Fd(), F_GETFL) & ~O_NONBLOCK);
  // The timer would do nothing now, but its id must not stay behind once the source is gone.
  if (connection.helloTimer) g_source_remove(connection.helloTimer);
  connection.helloTimer = 0;
  connection.channel.SetReadTimeout(kFrameTimeoutMs);
  connection.channel.SetWaitReadable(IterateMainLoopUntilReadable);
  connection.channel.Send(wire::EmptyReply(frame));
  g_debug("web process connected");
  return true;
}

int BridgeHost::OnReadable(int, unsigned, void* data) {
  auto* connection = static_cast<BridgeConnection*>(data);
  BridgeHost& host = Instance();
  if (!connection->trusted) {
    bool failed = false;
    host.ReadHello(*connection, failed);
    if (failed) {
      if (connection->helloTimer) g_source_remove(connection->helloTimer);
      connection->helloTimer = 0;
      // May free the connection, so its timer is dealt with before and nothing touches it
      // afterwards.
      host.Drop(connection);
      return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
  }
  // A wait on the stack reads this socket itself; it will consume the frame.
  if (connection->channel.Depth() > 0) return G_SOURCE_CONTINUE;
  // False means the connection can serve no more; returning G_SOURCE_REMOVE then ends the source
  // whose id Drop has cleared.
  if (!connection->channel.ServeOne()) {
    host.Drop(connection);
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

void BridgeHost::Drop(BridgeConnection* connection) {
  // The source is removed by returning G_SOURCE_REMOVE; closing happens when
  // the last holder (a document's page caller, a wait) lets go.
  connection->sourceId = 0;
  // Gives up the host's reference only. Without another holder the connection is destroyed right
  // here.
  connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                    [&](const auto& c) { return c.get() == connection; }),
                     connections_.end());
}

// The pointer is not owned: an endpoint must be taken out with RemoveEndpoint before it is
// destroyed, or Route would call into a dead object.
void BridgeHost::AddEndpoint(BridgeEndpoint* endpoint) { endpoints_.push_back(endpoint); }

void BridgeHost::RemoveEndpoint(BridgeEndpoint* endpoint) {
  endpoints_.erase(std::remove(endpoints_.begin(), endpoints_.end(), endpoint), endpoints_.end());
}

Message BridgeHost::Route(const std::shared_ptr<BridgeConnection>& connection, const Message& m) {
  // The first endpoint with the page id answers, and the loop ends with that call, so OnRequest
  // may change the list without upsetting the iteration.
  for (BridgeEndpoint* e : endpoints_)
    if (e->PageId() == m.page) return e->OnRequest(connection, m);
  return ErrorAnswer(m, 0x80004005, "no view for this page");
}

}  // namespace webhost
