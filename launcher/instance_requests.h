#pragma once
// Requests of later launchers on the single-instance socket, read on the UI
// thread without ever waiting for them: each client is watched until it has
// sent its request, and dropped after a second whatever it sent by then.
//
//   launcher::InstanceRequests requests(instance, [&](const std::string& token) {
//     dialog.BringForward(token);  // the later start's activation token, may be ""
//   });
//   requests.OnCommand([&](const std::string& line) { return answer; });  // "list", "run 12", ...
//   dialog.DoModal();   // requests are served while the main loop runs
#include <functional>
#include <memory>
#include <string>

#include "platform/single_instance.h"

namespace launcher {

class InstanceRequests {
 public:
  using RaiseHandler = std::function<void(const std::string& activationToken)>;
  // A command line of a later start (SingleInstance::ReadClient): its
  // answer, sent back before the client is closed.
  using CommandHandler = std::function<std::string(const std::string& line)>;
  InstanceRequests(platform::SingleInstance& instance, RaiseHandler onRaise);
  ~InstanceRequests();
  void OnCommand(CommandHandler onCommand) { *onCommand_ = std::move(onCommand); }
  InstanceRequests(const InstanceRequests&) = delete;
  InstanceRequests& operator=(const InstanceRequests&) = delete;

  // How long a client may take to send its request, and to take its answer.
  static constexpr unsigned kClientTimeoutMs = 1000;

  struct Client;

 private:
  static int OnListen(int fd, unsigned condition, void* self);

  platform::SingleInstance& instance_;
  RaiseHandler onRaise_;
  std::shared_ptr<CommandHandler> onCommand_ = std::make_shared<CommandHandler>();
  unsigned source_ = 0;
};

}  // namespace launcher
