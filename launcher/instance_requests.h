#pragma once
// Requests of later launchers on the single-instance socket, read on the UI
// thread without ever waiting for them: each client is watched until it has
// sent its request, and dropped after a second whatever it sent by then.
//
//   launcher::InstanceRequests requests(instance, [&] { dialog.BringForwardIfVisible(); });
//   dialog.DoModal();   // requests are served while the main loop runs
#include <functional>
#include <memory>

#include "platform/single_instance.h"

namespace launcher {

class InstanceRequests {
 public:
  InstanceRequests(platform::SingleInstance& instance, std::function<void()> onRaise);
  ~InstanceRequests();
  InstanceRequests(const InstanceRequests&) = delete;
  InstanceRequests& operator=(const InstanceRequests&) = delete;

  // How long a client may take to send its request.
  static constexpr unsigned kClientTimeoutMs = 1000;

  struct Client;

 private:
  static int OnListen(int fd, unsigned condition, void* self);

  platform::SingleInstance& instance_;
  std::function<void()> onRaise_;
  unsigned source_ = 0;
};

}  // namespace launcher
