#pragma once
// Requests of later launchers on the single-instance socket, read on the UI
// thread without ever waiting for them: each client is watched until it has
// sent its request, and dropped after a second whatever it sent by then.
//
//   launcher::InstanceRequests requests(instance, [&](const std::string& token) {
//     dialog.BringForward(token);  // the later start's activation token, may be ""
//   });
//   dialog.DoModal();   // requests are served while the main loop runs
#include <functional>
#include <memory>
#include <string>

#include "platform/single_instance.h"

namespace launcher {

class InstanceRequests {
 public:
  using RaiseHandler = std::function<void(const std::string& activationToken)>;
  InstanceRequests(platform::SingleInstance& instance, RaiseHandler onRaise);
  ~InstanceRequests();
  InstanceRequests(const InstanceRequests&) = delete;
  InstanceRequests& operator=(const InstanceRequests&) = delete;

  // How long a client may take to send its request.
  static constexpr unsigned kClientTimeoutMs = 1000;

  struct Client;

 private:
  static int OnListen(int fd, unsigned condition, void* self);

  platform::SingleInstance& instance_;
  RaiseHandler onRaise_;
  unsigned source_ = 0;
};

}  // namespace launcher
