#include "launcher/settings_bridge.h"

#include "launcher/shared_methods.h"

namespace launcher {

std::shared_ptr<webhost::MethodTable> BuildSettingsWindowTable(const SettingsStore& settings,
                                                               std::function<void()> closeWindow) {
  auto table = std::make_shared<webhost::MethodTable>();
  AddGetAppPath(*table);
  AddGetAppName(*table);
  AddConfigMethods(*table, settings.ConfigPath());
  table->AddVoid("CloseWindow", {}, [close = std::move(closeWindow)](const webhost::CallArgs&) { close(); });
  AddSetAutoRun(*table);
  return table;
}

}  // namespace launcher
