#pragma once
// A page call target: one document (main frame, one load) of one view. Kept
// by the process-wide SetCallBack slot or by a window's own slot. Calls on
// the UI thread run at once; calls from other threads are posted to it
// (PostToUiThread) and never wait. A document that has since been left
// receives nothing (the call returns false, or the posted call is dropped).
#include <memory>

#include "webhost/bridge/page_call.h"
#include "webhost/gtk/bridge_host.h"

namespace webhost {

class DocumentCaller : public common::PageCaller {
 public:
  DocumentCaller(std::weak_ptr<BridgeConnection> connection, uint64_t page, uint32_t serial)
      : connection_(std::move(connection)), page_(page), serial_(serial) {}

  bool CallPageFunction(const std::string& name, const std::vector<common::PageArg>& args) override;

  uint64_t Page() const { return page_; }
  uint32_t Serial() const { return serial_; }

 private:
  static bool CallOnUiThread(const std::weak_ptr<BridgeConnection>& connection, uint64_t page,
                             uint32_t serial, const std::string& name,
                             const std::vector<common::PageArg>& args);

  std::weak_ptr<BridgeConnection> connection_;
  uint64_t page_;
  uint32_t serial_;
};

}  // namespace webhost
