#define G_LOG_DOMAIN "Velto"
#include "launcher/game_launch/prefix_tools.h"

#include <glib.h>

#include "launcher/game_launch/launch_settings.h"
#include "platform/paths.h"
#include "product/start_failure_text.h"
#include "product/ui_text.h"
#include "webhost/services/program_runner.h"
#include "webhost/services/spawn_detached.h"

namespace game_launch {
namespace {

// A tool that did not start: the user's words for `error` are the reason.
platform::Failure Told(services::StartError error) {
  return platform::Failure(common::StartFailureMessage(error));
}

// As Told, for a start StartProgram made (already logged there).
ToolStart Told(const services::StartResult& result) {
  if (result.Ok()) return {};
  return Told(result.error);
}

// The prefix a start of the game uses when its settings name none.
std::string SharedPrefix() {
  const char* own = g_getenv("WINEPREFIX");
  if (own && *own) return own;
  const char* home = g_getenv("HOME");
  return std::string(home && *home ? home : g_get_home_dir()) + "/.wine";
}

ToolStart Spawned(const std::vector<std::string>& argv, const std::string& folder,
                  const std::vector<std::string>& environment) {
  const platform::Result<void> spawned = services::SpawnDetached(argv, folder, environment, nullptr);
  if (spawned) return {};
  g_warning("prefix tool not started: %s", spawned.reason().c_str());
  return Told(services::StartError::CannotStart);
}

}  // namespace

bool WinetricksInstalled() {
  g_autofree gchar* found = g_find_program_in_path("winetricks");
  return found != nullptr;
}

ToolStart RunPrefixTool(const std::string& gamePath, const std::string& launchJson, PrefixTool tool,
                        const std::string& program) {
  const std::string folder = common::PathFolderPart(gamePath, 0);
  LaunchCheck settings = ReadLaunchSettingsFor(gamePath, launchJson, folder);
  if (!settings) return settings.failure();
  services::StartOptions& options = settings.value().options;
  if (options.winePrefix.empty()) options.winePrefix = SharedPrefix();
  if (options.wineProgram.empty()) options.wineProgram = services::FindWine();
  std::vector<std::string> environment = options.environment;
  environment.push_back("WINEPREFIX=" + options.winePrefix);
  switch (tool) {
    case PrefixTool::OpenDriveC: {
      g_autofree gchar* driveC = g_build_filename(options.winePrefix.c_str(), "drive_c", nullptr);
      if (!g_file_test(driveC, G_FILE_TEST_IS_DIR)) return Told(services::StartError::Missing);
      return Told(services::StartProgram(driveC, {"", ""}));
    }
    case PrefixTool::RunProgram: {
      // As a game is run: by its kind, in its own folder, with this game's Wine and prefix.
      services::StartOptions run;
      run.workingFolder = common::PathFolderPart(program, 0);
      run.environment = options.environment;
      run.wineProgram = options.wineProgram;
      run.winePrefix = options.winePrefix;
      return Told(services::StartProgram(program, run));
    }
    case PrefixTool::Winecfg:
      if (options.wineProgram.empty()) return Told(services::StartError::NoWine);
      return Spawned({options.wineProgram, "winecfg"}, folder, environment);
    case PrefixTool::Winetricks: {
      g_autofree gchar* winetricks = g_find_program_in_path("winetricks");
      if (!winetricks) return Told(services::StartError::Missing);
      // winetricks runs the Wine named by WINE.
      environment.push_back("WINE=" + options.wineProgram);
      return Spawned({winetricks}, folder, environment);
    }
  }
  return Told(services::StartError::CannotStart);
}

}  // namespace game_launch
