/*
 * Builds the method table of one window: shared helpers register the common methods, and the rest
 * are added here with their own handlers. The store is needed only during the call, because the
 * config methods copy the path they are given, so the table may outlive it.
 */
#include "launcher/settings_bridge.h"

#include "launcher/game_launch/launch_switches.h"
#include "launcher/game_launch/wine_runners.h"
#include "launcher/shared_methods.h"

namespace launcher {

std::shared_ptr<webhost::MethodTable> BuildSettingsWindowTable(const SettingsStore& settings,
                                                               std::function<void()> closeWindow) {
  auto table = std::make_shared<webhost::MethodTable>();
  AddGetAppPath(*table);
  AddGetAppName(*table);
  AddConfigMethods(*table, settings.ConfigPath());
  // The handler owns the callback from here on and calls it unchecked, so the caller must pass a
  // non-empty function.
  table->AddVoid("CloseWindow", {}, [close = std::move(closeWindow)](const webhost::CallArgs&) { close(); });
  AddSetAutoRun(*table);
  // The default runner's list ("系统设置" → Wine).
  table->AddString("web_ListRunners", {}, [](const webhost::CallArgs&) {
    return game_launch::RunnersJson(game_launch::FindRunners(game_launch::DefaultRunnerPlaces()));
  });
  // Which switches' programs are installed, for the default switches.
  table->AddString("web_SwitchPrograms", {},
                   [](const webhost::CallArgs&) { return game_launch::SwitchProgramsJson(); });
  return table;
}

}  // namespace launcher
