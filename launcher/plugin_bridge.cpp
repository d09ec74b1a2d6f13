#include "launcher/plugin_bridge.h"

#include "webhost/window/window_methods.h"

namespace launcher {

std::shared_ptr<webhost::MethodTable> BuildPluginWindowTable() {
  // Until the shared web-control table lands: the kit's own methods.
  auto table = std::make_shared<webhost::MethodTable>();
  webhost::AddKitMethods(*table, {"GetVersion", "MoveWindow", "CloseWindow", "ShowParentWindow",
                                  "GetMainWindow", "SendMessage", "ShowPageWindow", "GetParentWindow",
                                  "ShowWindow", "MaxOrNormalWindow", "SetCallBack", "TestCall"});
  return table;
}

}  // namespace launcher
