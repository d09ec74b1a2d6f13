// Gives Windows games Wine prefixes of their own, from making the folder to deleting it, and
// registers the page's methods for that. NewGamePrefix makes the folder, PrepareGamePrefix hands
// the one named in a game's launch settings to the PrefixPreparer, and RunGameWhenPrepared holds a
// start until that work, and then the command before the game, has ended. The handlers share one
// preparer. Work that outlasts a call reports through a bare PageSlot pointer, so the slot has to
// outlive the table, the preparer's callbacks and the delete workers.
#define G_LOG_DOMAIN "Velto"

#include "launcher/prefix_methods.h"

#include <filesystem>
#include <system_error>
#include <thread>

#include "launcher/game_launch/before_command.h"
#include "launcher/game_launch/game_prefix.h"
#include "launcher/game_launch/launch_settings.h"
#include "launcher/game_launch/prefix_tools.h"
#include "launcher/game_launch/wine_runners.h"
#include "launcher/settings_store.h"
#include "platform/paths.h"
#include "product/ui_text.h"
#include "webhost/services/program_runner.h"

namespace launcher {
namespace {

using webhost::ArgKind;
using Args = const webhost::CallArgs&;

bool IsWindowsGame(const std::string& path) {
  const services::StartKind kind = services::ClassifyStart(path);
  return kind == services::StartKind::WindowsProgram || kind == services::StartKind::WindowsInstaller;
}

std::string PrefixesOf(const PrefixSetup& setup) {
  return setup.prefixesFolder.empty() ? game_launch::PrefixesFolder() : setup.prefixesFolder;
}

// The prefix a Windows game's settings give it, "" for none of its own.
std::string PrefixOf(const std::string& path, const std::string& launchJson) {
  // The slash test comes first, so PathFolderPart is asked only about paths that have a folder.
  if (path.find('/') == std::string::npos || !IsWindowsGame(path)) return "";
  const game_launch::LaunchCheck settings =
      game_launch::ReadLaunchSettingsFor(path, launchJson, common::PathFolderPart(path, 0));
  // Settings that fail their check count as no prefix here; the caller then goes on to the start
  // without waiting.
  return settings.ok() ? settings.value().options.winePrefix : "";
}

// Deletes the folder on a worker (a prefix holds thousands of files); a
// failure is told on the main loop.
void DeleteInBackground(const std::string& prefix, const PageSlot* page) {
  std::thread([prefix, page] {
    std::error_code error;
    // The folder itself, not a link to it; links inside are removed, never followed.
    const std::filesystem::path folder = std::filesystem::canonical(prefix, error);
    if (!error) std::filesystem::remove_all(folder, error);
    if (!error) {
      g_message("the Wine prefix %s was deleted", prefix.c_str());
      return;
    }
    g_warning("the Wine prefix %s could not be deleted: %s", prefix.c_str(), error.message().c_str());
    // The alert calls into the page, which belongs to the main loop's thread, so the worker only
    // posts it.
    services::PostToHostAfterCall(
        [page] { page->AlertBox(common::UiText(common::TextId::PrefixNotDeleted)); });
  }).detach();
}

}  // namespace

// Returns "" for a path that is no Windows game, for the shared setting and for a folder that
// could not be made; only the last one alerts, and the game then uses the user's prefix.
std::string NewGamePrefix(const PrefixSetup& setup, const std::string& path, const std::string& name,
                          const PageSlot& page) {
  if (path.find('/') == std::string::npos || !IsWindowsGame(path)) return "";
  // Only the exact value "shared" turns own prefixes off.
  if (SettingsStore::Read("wine", "prefix", setup.configIni) == "shared") return "";
  auto made = game_launch::MakeGamePrefixFolder(PrefixesOf(setup), name);
  if (made) return made.value();
  g_warning("game %s shares the user's Wine prefix: %s", path.c_str(), made.reason().c_str());
  page.AlertBox(common::UiText(common::TextId::PrefixNotMade));
  return "";
}

// False means no preparation was begun; apart from the log there is no message, since the game can
// still be started.
bool PrepareGamePrefix(game_launch::PrefixPreparer& preparer, const std::string& id, const std::string& path,
                       const std::string& launchJson) {
  if (path.find('/') == std::string::npos || !IsWindowsGame(path)) return false;
  const game_launch::LaunchCheck settings =
      game_launch::ReadLaunchSettingsFor(path, launchJson, common::PathFolderPart(path, 0));
  if (!settings.ok() || settings.value().options.winePrefix.empty()) return false;
  // Proton makes its prefix itself, through umu-run, at the first start.
  for (const std::string& entry : settings.value().options.environment)
    if (entry.rfind("PROTONPATH=", 0) == 0) return false;
  // A Wine program named in the game's settings wins over the one found on the machine.
  const std::string wine = settings.value().options.wineProgram.empty()
                               ? services::FindWine()
                               : settings.value().options.wineProgram;
  if (wine.empty()) {
    g_message("no Wine to prepare the prefix of game %s with: its start will say so", id.c_str());
    return false;
  }
  return preparer.Prepare(
      {id, wine, settings.value().options.winePrefix, settings.value().options.environment});
}

namespace {

// The start itself, after the command before it when the settings name one.
bool StartAfterBefore(const std::shared_ptr<GameSessions>& sessions, const PageSlot* page,
                      const std::string& id, const std::string& path, const std::string& launchJson,
                      unsigned beforeLimitSeconds) {
  if (path.find('/') == std::string::npos) return sessions->Run(id, path, launchJson);
  const game_launch::LaunchCheck settings =
      game_launch::ReadLaunchSettingsFor(path, launchJson, common::PathFolderPart(path, 0));
  // Settings that fail their check also go straight to Run, whose result becomes the answer.
  if (!settings.ok() || settings.value().before.empty()) return sessions->Run(id, path, launchJson);
  // Held weakly, so a waiting command does not keep the sessions alive; once they are gone the
  // start is dropped silently.
  std::weak_ptr<GameSessions> later = sessions;
  game_launch::RunBeforeCommand(
      settings.value().before, settings.value().options.workingFolder, settings.value().options.environment,
      beforeLimitSeconds, [later, page, id, path, launchJson](const std::string& failure) {
        auto s = later.lock();
        if (!s) return;
        // An empty failure text means the command succeeded; otherwise the game is not started and
        // the page is told why.
        if (failure.empty()) s->Run(id, path, launchJson);
        else page->AlertBox(common::UiText(common::TextId::LaunchBeforeFailed) + failure);
      });
  g_message("game %s starts once the command before it has ended", id.c_str());
  // True means the start is under way, not that the game runs: a later failure no longer reaches
  // the caller.
  return true;
}

}  // namespace

bool RunGameWhenPrepared(game_launch::PrefixPreparer& preparer, const std::shared_ptr<GameSessions>& sessions,
                         const PageSlot* page, const std::string& id, const std::string& path,
                         const std::string& launchJson, unsigned beforeLimitSeconds) {
  const std::string prefix = PrefixOf(path, launchJson);
  std::weak_ptr<GameSessions> later = sessions;
  // A false from WhenDone is taken as nothing to wait for: the start runs at once and its own
  // result is returned. Otherwise the callback starts the game later and the answer is already
  // true.
  if (prefix.empty() || !preparer.WhenDone(prefix, [later, page, id, path, launchJson, beforeLimitSeconds] {
        if (auto s = later.lock()) StartAfterBefore(s, page, id, path, launchJson, beforeLimitSeconds);
      }))
    return StartAfterBefore(sessions, page, id, path, launchJson, beforeLimitSeconds);
  g_message("game %s starts once its Wine prefix is prepared", id.c_str());
  return true;
}

void AddPrefixMethods(webhost::MethodTable& table, std::shared_ptr<game_launch::PrefixPreparer> preparer,
                      const PageSlot* page, PrefixSetup setup, FilePicker pick) {
  const auto kString = ArgKind::String;
  preparer->SetOnEnd([page](const std::string& id, bool ready, const std::string& logPath) {
    const std::string message = ready ? "" : common::UiText(common::TextId::PrefixNotPrepared);
    // The page's OnGamePrepared gets both outcomes, with ready as 1 or 0. When no page is
    // registered or the call fails, only a failed preparation falls back to the alert.
    if (common::PageCaller* caller = page->Page())
      if (caller->CallPageFunction("OnGamePrepared", {id, int32_t{ready}, message, logPath})) return;
    if (!ready) page->AlertBox(message);
  });
  table.AddString("web_NewGamePrefix", {kString, kString},
                  [setup, page](Args a) { return NewGamePrefix(setup, a.Str(0), a.Str(1), *page); });
  table.AddBool("web_PrepareGame", {kString, kString, kString},
                [preparer](Args a) { return PrepareGamePrefix(*preparer, a.Str(0), a.Str(1), a.Str(2)); });
  table.AddString("web_PreparingGames", {}, [preparer](Args) {
    std::string ids;
    // Ids "a" and "b" give "a,b"; with nothing in preparation the answer is "".
    for (const std::string& id : preparer->PreparingIds()) ids += (ids.empty() ? "" : ",") + id;
    return ids;
  });
  table.AddBool("web_OwnPrefix", {kString},
                [setup](Args a) { return game_launch::IsOwnPrefix(PrefixesOf(setup), a.Str(0)); });
  // The Wine builds of this machine, for the dialog's list (JSON).
  table.AddString("web_ListRunners", {}, [](Args) {
    return game_launch::RunnersJson(game_launch::FindRunners(game_launch::DefaultRunnerPlaces()));
  });
  table.AddBool("web_PrefixTool", {kString, kString, kString}, [page, pick](Args a) {
    const std::string tool = a.Str(2);
    using game_launch::PrefixTool;
    // Any name but the three listed, the empty one included, opens winecfg.
    const PrefixTool which = tool == "run"          ? PrefixTool::RunProgram
                             : tool == "drive_c"    ? PrefixTool::OpenDriveC
                             : tool == "winetricks" ? PrefixTool::Winetricks
                                                    : PrefixTool::Winecfg;
    std::string program;
    if (which == PrefixTool::RunProgram) {
      if (!pick) return false;
      // The patterns carry both cases because GTK matches them case-sensitively.
      program = pick({.filters = {{"*.exe;*.msi", {"*.exe", "*.EXE", "*.msi", "*.MSI"}, {}}}});
      // A cancelled choice gives false without an alert, unlike a tool that fails to start.
      if (program.empty()) return false;
    }
    const game_launch::ToolStart started = game_launch::RunPrefixTool(a.Str(0), a.Str(1), which, program);
    if (!started) page->AlertBox(started.reason());
    return started.ok();
  });
  table.AddBool("web_WinetricksInstalled", {}, [](Args) { return game_launch::WinetricksInstalled(); });
  table.AddBool("web_DeletePrefix", {kString}, [setup, preparer, page](Args a) {
    const std::string prefix = a.Str(0);
    // The path comes from the page, so it has to be one of the launcher's own prefixes before
    // anything is removed, and a busy one is refused because preparing still writes into it.
    if (!game_launch::IsOwnPrefix(PrefixesOf(setup), prefix) || preparer->Busy(prefix)) {
      g_warning("not deleted: %s is no prefix of the launcher's own, or is being prepared", prefix.c_str());
      return false;
    }
    DeleteInBackground(prefix, page);
    // The answer is given before the deletion ends; a failure arrives later as an alert.
    return true;
  });
}

}  // namespace launcher
