/*
 * Runs an HTTP server on loopback inside the test process. One thread accepts connections and
 * gives each a thread of its own, which reads a request head, records it, calls the handler and
 * closes the socket. Handlers can therefore run at the same time and must guard whatever they
 * share. One mutex covers the recorded requests and the open descriptors, and the destructor stops
 * accepting before it ends the connections.
 */
#include "tests/services/http_test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <stdexcept>

namespace testing_support {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Reads up to the blank line and parses only the head; body bytes are not interpreted. Gives
// nullopt if the client closes or recv fails before that.
std::optional<HttpRequest> ReadRequest(int fd) {
  std::string data;
  char buf[4096];
  while (data.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return std::nullopt;
    data.append(buf, static_cast<size_t>(n));
  }
  HttpRequest request;
  std::istringstream in(data.substr(0, data.find("\r\n\r\n")));
  std::string line;
  std::getline(in, line);
  // Splitting on whitespace leaves the version and its trailing '\r' unread.
  std::istringstream(line) >> request.method >> request.target;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    // A repeated header keeps its last value.
    request.headers[Lower(line.substr(0, colon))] = value;
  }
  const std::string range = request.Header("range");
  // Only an open-ended range counts: "bytes=500-" gives 500, while "bytes=0-99" leaves rangeStart
  // empty and is served as a plain request.
  if (range.rfind("bytes=", 0) == 0 && !range.empty() && range.back() == '-')
    request.rangeStart = std::stoll(range.substr(6, range.size() - 7));
  return request;
}

}  // namespace

std::string HttpRequest::Header(const std::string& name) const {
  auto it = headers.find(Lower(name));
  return it == headers.end() ? std::string() : it->second;
}

bool HttpConnection::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished client
    // into an error return instead of a SIGPIPE that would end the test process.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

HttpTestServer::HttpTestServer(HttpHandler handler, int port) : handler_(std::move(handler)) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int reuse = 1;
  if (listenFd_ >= 0) ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t length = sizeof address;
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 64) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(wakePipe_, O_CLOEXEC) != 0)
    throw std::runtime_error("test server: cannot listen on 127.0.0.1");
  // With port 0 the kernel picks the port, so the real one comes from getsockname.
  port_ = ntohs(address.sin_port);
  acceptThread_ = std::thread(&HttpTestServer::AcceptLoop, this);
}

HttpTestServer::~HttpTestServer() {
  (void)!::write(wakePipe_[1], "x", 1);
  // Once this thread has ended, connections_ can no longer grow and is safe to walk without the
  // lock.
  acceptThread_.join();
  {
    // Unblock handlers still sending to a client that has gone.
    std::lock_guard lock(mutex_);
    for (int fd : openFds_) ::shutdown(fd, SHUT_RDWR);
  }
  // The lock must be free here, since each Serve takes it to finish.
  for (std::thread& t : connections_) t.join();
  ::close(listenFd_);
  ::close(wakePipe_[0]);
  ::close(wakePipe_[1]);
}

std::string HttpTestServer::Url(const std::string& target) const {
  return "http://127.0.0.1:" + std::to_string(port_) + target;
}

std::vector<HttpRequest> HttpTestServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void HttpTestServer::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    // Checked before accept, so stopping wins over waiting clients.
    if (fds[1].revents) return;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Held until the descriptor is listed and its thread stored; Serve needs the same lock before
    // it removes the entry.
    std::lock_guard lock(mutex_);
    openFds_.push_back(fd);
    connections_.emplace_back(&HttpTestServer::Serve, this, fd);
  }
}

void HttpTestServer::Serve(int fd) {
  if (std::optional<HttpRequest> request = ReadRequest(fd)) {
    {
      // Recorded before the handler runs, so Requests() already shows a request still being
      // answered.
      std::lock_guard lock(mutex_);
      requests_.push_back(*request);
    }
    HttpConnection connection(fd);
    handler_(*request, connection);
  }
  // Removal and close share one lock, so the destructor cannot shut down a descriptor number that
  // has since been reused.
  std::lock_guard lock(mutex_);
  openFds_.erase(std::find(openFds_.begin(), openFds_.end(), fd));
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

void SendAnswer(HttpConnection& connection, int status, const std::string& headers, const std::string& body) {
  connection.Send("HTTP/1.1 " + std::to_string(status) + " Test\r\nConnection: close\r\n" + headers +
                  "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

void ServeContent(const HttpRequest& request, HttpConnection& connection, const std::string& content,
                  const ServeOptions& options) {
  const int64_t size = static_cast<int64_t>(content.size());
  int64_t first = 0;
  std::string head;
  if (request.rangeStart && options.honourRange) {
    first = *request.rangeStart;
    // Also catches empty content, where even offset 0 is past the end.
    if (first >= size) {
      SendAnswer(connection, 416, "Content-Range: bytes */" + std::to_string(size) + "\r\n", "");
      return;
    }
    head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(first) + "-" +
           std::to_string(size - 1) + "/" + std::to_string(size) + "\r\n";
  } else {
    head = "HTTP/1.1 200 OK\r\n";
  }
  head += "Connection: close\r\n";
  if (options.sendLength) head += "Content-Length: " + std::to_string(size - first) + "\r\n";
  if (!connection.Send(head + "\r\n")) return;
  // With 1000 bytes, first 400 and cutAt 700, the head promises 600 bytes but 300 are sent. A
  // cutAt below first sends the head alone.
  const int64_t end = std::min(size, std::max(first, options.cutAt.value_or(size)));
  constexpr int64_t kChunk = 256 * 1024;
  for (int64_t at = first; at < end; at += kChunk) {
    const auto n = static_cast<size_t>(std::min(kChunk, end - at));
    if (!connection.Send(std::string_view(content).substr(static_cast<size_t>(at), n))) return;
  }
}

}  // namespace testing_support
