#pragma once
// One end of the bridge socket, used the same way on both sides. Request()
// sends a request and blocks for its answer; while it waits it serves the
// other side's requests right there, so calls nest to any depth (a bridge
// call whose handler calls a page function that calls the bridge again...).
// ServeOne() handles one incoming frame when the socket is readable and no
// call is waiting (the idle path, driven by a main-loop fd source).
#include <functional>
#include <map>

#include "webhost/bridge/wire.h"

namespace webhost {

class Channel {
 public:
  // Answers one request; the result must be a Reply or Error message (its
  // sequence number is filled in).
  using RequestHandler = std::function<wire::Message(const wire::Message& request)>;

  explicit Channel(int fd);  // takes ownership of the socket
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  void SetHandler(RequestHandler handler) { handler_ = std::move(handler); }
  // How a wait for an answer waits for the socket to become readable. By
  // default it simply blocks in read(); the UI side iterates its main loop
  // meanwhile, so that the engine's own synchronous requests (opening a
  // window, for instance) are answered while a page function runs.
  // The wait also ends once answered() holds: a nested wait may have read
  // (and parked) this wait's answer.
  using WaitReadable = std::function<bool(int fd, const std::function<bool()>& answered)>;
  void SetWaitReadable(WaitReadable wait) { waitReadable_ = std::move(wait); }
  // Timeout for each read, for peers that are not trusted yet; -1: none.
  void SetReadTimeout(int ms) { timeoutMs_ = ms; }

  // A Reply or Error answer; kind Broken when the connection failed. A
  // request or answer over the frame limit fails alone, as an Error.
  wire::Message Request(wire::Message request);
  // Reads one frame and handles it; false when the connection failed.
  bool ServeOne();
  // Reads one frame without handling it (the hello); false on failure.
  bool ReadRaw(wire::Message& out);
  bool Send(const wire::Message& m);

  int Fd() const { return fd_; }
  bool Broken() const { return broken_; }
  int Depth() const { return depth_; }

 private:
  bool Handle(const wire::Message& m);

  int fd_;
  int timeoutMs_ = -1;
  bool broken_ = false;
  bool tooLarge_ = false;  // the last Send refused an oversized frame
  int depth_ = 0;
  uint32_t nextSeq_ = 1;
  RequestHandler handler_;
  WaitReadable waitReadable_;
  std::map<uint32_t, wire::Message> parked_;  // answers for outer waits
};

}  // namespace webhost
