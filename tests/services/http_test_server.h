#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the downloader's tests. Each
// connection carries one request, answered by the test's handler, which can
// misbehave at will (cut the connection, ignore Range, odd statuses, wait).
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testing_support {

struct HttpRequest {
  std::string method;
  std::string target;                          // path and query
  std::map<std::string, std::string> headers;  // names in lower case
  std::optional<int64_t> rangeStart;           // from "Range: bytes=N-"
  std::string Header(const std::string& name) const;
};

class HttpConnection {
 public:
  explicit HttpConnection(int fd) : fd_(fd) {}
  // False once the client has gone.
  bool Send(std::string_view bytes);

 private:
  int fd_;
};

using HttpHandler = std::function<void(const HttpRequest&, HttpConnection&)>;

class HttpTestServer {
 public:
  // On a free port, or on `port` (a server that comes up where a client
  // found nothing listening before).
  explicit HttpTestServer(HttpHandler handler, int port = 0);
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  std::string Url(const std::string& target) const;
  std::vector<HttpRequest> Requests() const;

 private:
  void AcceptLoop();
  void Serve(int fd);

  HttpHandler handler_;
  int listenFd_ = -1;
  int wakePipe_[2] = {-1, -1};
  int port_ = 0;
  std::thread acceptThread_;
  mutable std::mutex mutex_;
  std::vector<std::thread> connections_;
  std::vector<int> openFds_;
  std::vector<HttpRequest> requests_;
};

// Answers with `content` the way a plain file server would, with switches
// for the faults the tests need.
struct ServeOptions {
  bool honourRange = true;       // false: a ranged request gets 200 and everything
  bool sendLength = true;        // false: no Content-Length, the end is the close
  std::optional<int64_t> cutAt;  // close after this offset of `content`
};
void ServeContent(const HttpRequest& request, HttpConnection& connection, const std::string& content,
                  const ServeOptions& options = {});

// A fixed answer: status line, extra header lines ("Name: value\r\n"...), body.
void SendAnswer(HttpConnection& connection, int status, const std::string& headers, const std::string& body);

}  // namespace testing_support
