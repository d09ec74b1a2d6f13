#pragma once
// The settings window's bridge: the methods of the settings page, whose
// empty file argument means config.ini, and the runners for its Wine row.
#include <functional>
#include <memory>

#include "launcher/settings_store.h"
#include "webhost/bridge/method_table.h"

namespace launcher {

// `closeWindow` ends the settings window (CloseWindow of the page).
std::shared_ptr<webhost::MethodTable> BuildSettingsWindowTable(const SettingsStore& settings,
                                                               std::function<void()> closeWindow);

}  // namespace launcher
