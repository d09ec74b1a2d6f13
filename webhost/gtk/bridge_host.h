#pragma once
// The UI side of the bridge socket: a listening Unix socket in a private 0700
// folder under $XDG_RUNTIME_DIR, one connection per web process. A peer must
// run as our user (SO_PEERCRED) and send the random token first; anything
// else is dropped without an answer. Requests are routed to the view whose
// web page id they carry.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/result.h"
#include "webhost/bridge/channel.h"

namespace webhost {

// One web process's connection.
struct BridgeConnection {
  explicit BridgeConnection(int fd) : channel(fd) {}
  Channel channel;
  bool trusted = false;
  unsigned sourceId = 0;
  unsigned helloTimer = 0;
  std::string hello;  // the hello frame's bytes as they arrive
};

// What a view answers for its page.
class BridgeEndpoint {
 public:
  virtual ~BridgeEndpoint() = default;
  virtual uint64_t PageId() const = 0;
  // Every request of this endpoint's page; returns a Reply or Error.
  virtual wire::Message OnRequest(const std::shared_ptr<BridgeConnection>& connection,
                                  const wire::Message& request) = 0;
};

class BridgeHost {
 public:
  static BridgeHost& Instance();
  // Creates the socket in a private folder under the user's runtime folder
  // (or the temporary folder); a failure is logged with its reason and
  // leaves the process without a bridge. Once started, returns at once.
  //
  //   if (BridgeHost::Instance().Start()) ... hand the socket to web processes
  platform::Result<void> Start();
  // Start with the folders to try, in order (tests).
  platform::Result<void> StartIn(const std::vector<std::string>& bases);
  // Removes the socket folders in `base` that programs of this user left
  // when they were killed (nobody listens on their socket any more).
  static void RemoveStaleBridgeFolders(const char* base);
  const std::string& SocketPath() const { return socketPath_; }
  const std::string& Folder() const { return folder_; }
  const std::string& Token() const { return token_; }

  void AddEndpoint(BridgeEndpoint* endpoint);
  void RemoveEndpoint(BridgeEndpoint* endpoint);

  ~BridgeHost();

 private:
  BridgeHost() = default;
  void RemoveSocket();
  platform::Result<void> Listen(const std::vector<std::string>& bases);
  static int OnAccept(int fd, unsigned condition, void* self);
  static int OnReadable(int fd, unsigned condition, void* connection);
  // Reads what the socket holds of the hello without waiting; true once the
  // peer proved itself, false while it has not (yet), `failed` when it
  // never will.
  bool ReadHello(BridgeConnection& connection, bool& failed);
  wire::Message Route(const std::shared_ptr<BridgeConnection>& connection, const wire::Message& m);
  void Drop(BridgeConnection* connection);

  int listenFd_ = -1;
  std::string folder_, socketPath_, token_;
  std::vector<std::shared_ptr<BridgeConnection>> connections_;
  std::vector<BridgeEndpoint*> endpoints_;
};

wire::Message ErrorAnswer(const wire::Message& request, uint32_t code, const std::string& text);

}  // namespace webhost
