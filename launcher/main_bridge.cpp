#define G_LOG_DOMAIN "Velto"

#include "launcher/main_bridge.h"

#include "launcher/client_version.h"
#include "launcher/command_line.h"
#include "launcher/folder_scan.h"
#include "launcher/game_entry/entry_name.h"
#include "launcher/game_entry/library_file.h"
#include "launcher/game_entry/other_launchers.h"
#include "launcher/game_entry/registry_import.h"
#include "launcher/game_entry/save_icon.h"
#include "launcher/game_launch/launch_settings.h"
#include "launcher/game_launch/play_log.h"
#include "launcher/game_methods.h"
#include "launcher/game_sessions.h"
#include "launcher/game_shortcut.h"
#include "launcher/prefix_methods.h"
#include "launcher/shared_methods.h"
#include "launcher/update_handoff.h"
#include "launcher/updater_fetch.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "product/start_failure_text.h"
#include "product/tools_server.h"
#include "product/ui_text.h"
#include "webhost/services/file_methods.h"
#include "webhost/services/program_runner.h"

namespace launcher {

using webhost::ArgKind;
using Args = const webhost::CallArgs&;

bool RunExe(const std::string& path, const PageSlot& page) {
  // A path without a folder is the calling script's error, not the user's:
  // the method table hands the exception to the script.
  if (auto folder = common::FolderOfPath(path); !folder) throw std::invalid_argument(folder.reason());
  const services::StartResult started = services::RunExeInOwnFolder(path);
  if (!started.Ok()) page.AlertBox(common::StartFailureMessage(started.error));
  return started.Ok();
}

std::shared_ptr<webhost::MethodTable> BuildMainWindowTable(const MainBridgeSetup& s) {
  auto table = std::make_shared<webhost::MethodTable>();
  MainWindowActions* act = s.actions;
  PageSlot* page = s.page;
  const std::string folder = s.programFolder;
  const std::string state = s.stateFolder.empty() ? s.programFolder : s.stateFolder;
  const std::string sha = s.updaterSha256;
  const auto kString = ArgKind::String;

  table->AddInt("SetCallBack", {ArgKind::Object}, [page](Args a) {
    if (a.Object(0).isDocument && a.Context().document) page->Register(a.Context().document);
    return 0;
  });
  AddGetAppPath(*table);
  AddGetAppName(*table);
  table->AddString("GetResPath", {kString}, [](Args a) { return common::MakeResUrl(a.Str(0)); });
  AddConfigMethods(*table, s.settings.GameDataPath());
  table->AddVoid("OpenPage", {kString}, [act](Args a) {
    const std::string program = common::GetModulePath(1);
    if (!program.empty()) act->LoadPage("res://" + program + "/" + a.Str(0));
  });
  table->AddInt("DeleteFile", {kString}, [](Args a) { return services::DeleteFile(a.Str(0)); });
  table->AddInt("CopyFile", {kString, kString},
                [](Args a) { return services::CopyFile(a.Str(0), a.Str(1)); });
  table->AddBool("RunExe", {kString}, [page](Args a) { return RunExe(a.Str(0), *page); });
  table->AddVoid("web_SaveIcon", {kString, kString},
                 [state](Args a) { game_entry::SaveIcon(state, a.Str(0), a.Str(1)); });
  auto picker = [act](const FilePick& pick) { return act->PickFile(pick); };
  const std::string config = s.settings.ConfigPath();
  table->AddString("web_FindFolder", {},
                   [picker, page, config](Args) { return FindGameFile(picker, *page, config); });
  table->AddString("web_ChangePic", {}, [picker](Args) { return FindPictureFile(picker); });
  table->AddBool("web_OpenSetWnd", {}, [act](Args) {
    act->RunSettingsWindow();
    return true;
  });
  // The updater is fetched off the UI thread when missing (updater_fetch.h).
  auto handOff = std::make_shared<UpdaterFetchInBackground>(folder, sha, page, act);
  table->AddBool("web_UpdateBegin", {}, [handOff](Args) {
    handOff->Begin();
    return true;
  });
  table->AddString("web_GetClientVersion", {}, [](Args) { return std::string(kClientVersion); });
  AddSetAutoRun(*table);
  const std::string gameData = s.settings.GameDataPath();
  table->AddVoid("web_RegInit", {}, [page, gameData](Args) {
    auto add = [page](const std::string& path, const std::string& type, const std::string& name) {
      page->AddMethod(path, type, name);
    };
    auto saved = [gameData] { return game_entry::LibraryPaths(gameData); };
    // The user's own store, then what an installer left for every user.
    platform::Registry registry;
    game_entry::ImportRegistryGames(registry, add, saved);
    platform::Registry machine(game_entry::MachineRegistryFolder());
    game_entry::ImportMachineGames(machine, registry, add, saved);
  });
  table->AddBool("OpenGamePlugin", {}, [act](Args) {
    act->OpenGamePlugin();
    return true;
  });
  table->AddVoid("web_MinWindow", {}, [act](Args) { act->Minimize(); });
  table->AddVoid("web_CloseWindow", {}, [act](Args) { act->Close(); });
  table->AddVoid("web_HideWindow", {}, [act](Args) { act->Hide(); });
  table->AddString("web_GetGameName", {kString}, [](Args a) { return game_entry::GameOwnName(a.Str(0)); });
  // The page found GameData/Data unreadable: its text is kept in a side file
  // before anything could be written; the side file's name, "" on failure.
  table->AddString("web_KeepDamagedData", {},
                   [gameData](Args) { return game_entry::KeepDamagedLibrary(gameData); });
  // A game of the library: started with its launch settings (the JSON text
  // of its record's "Launch", "" for none) and followed for its play time.
  auto sessions = s.sessions ? s.sessions : std::make_shared<GameSessions>(page, gameData);
  // A start while the game's Wine prefix is still being prepared waits for it.
  auto preparer = std::make_shared<game_launch::PrefixPreparer>();
  table->AddBool("web_RunGame", {kString, kString, kString}, [preparer, sessions, page](Args a) {
    // A path without a folder is the calling script's error.
    if (auto gameFolder = common::FolderOfPath(a.Str(1)); !gameFolder)
      throw std::invalid_argument(gameFolder.reason());
    return RunGameWhenPrepared(*preparer, sessions, page, a.Str(0), a.Str(1), a.Str(2));
  });
  AddGameMethods(*table, sessions, page, s.clipboard);
  // "创建桌面快捷方式": false (logged; the page tells it) when it could not be written.
  table->AddBool("web_CreateShortcut", {kString}, [gameData, state](Args a) {
    const auto game = FindLibraryGame(common::ReadIniString("GameData", "Data", gameData), a.Str(0));
    if (!game) {
      g_warning("no desktop shortcut for game %s: not in the library", a.Str(0).c_str());
      return false;
    }
    const std::string picture = game->picture.empty() ? "" : state + game->picture;
    const auto written = WriteGameShortcut({game->id, game->name, picture}, common::GetModulePath(1), {});
    if (!written)
      g_warning("no desktop shortcut for game %s: %s", game->id.c_str(), written.reason().c_str());
    return written.ok();
  });
  // A removed game's shortcut goes with it.
  table->AddBool("web_RemoveShortcut", {kString}, [](Args a) {
    const auto removed = RemoveGameShortcut(a.Str(0), {});
    if (!removed)
      g_warning("desktop shortcut of game %s kept: %s", a.Str(0).c_str(), removed.reason().c_str());
    return removed.ok();
  });
  // The settings dialog's check before it saves: "" when the settings can be
  // used for the game at that path, else what to tell the user.
  table->AddString("web_CheckLaunch", {kString, kString}, [](Args a) {
    return game_launch::ReadLaunchSettingsFor(a.Str(0), a.Str(1), common::PathFolderPart(a.Str(0), 0))
        .reason();
  });
  // What a game at that path starts with when its settings name nothing
  // (the dialog shows it): a JSON object.
  table->AddString("web_LaunchDefaults", {kString},
                   [](Args a) { return game_launch::LaunchDefaultsJson(a.Str(0)); });
  // "添加文件夹": pick a folder, scan it on a worker; the page hears of it
  // through OnFolderScan(event, json) and adds the chosen games itself.
  auto scanner = std::make_shared<FolderScanner>([page](const std::string& event, const std::string& json) {
    if (common::PageCaller* caller = page->Page()) caller->CallPageFunction("OnFolderScan", {event, json});
  });
  table->AddString("web_PickGameFolder", {}, [act](Args) { return act->PickFolder(); });
  table->AddInt("web_ScanFolder", {kString}, [scanner](Args a) { return scanner->Start(a.Str(0)) ? 1 : 0; });
  table->AddVoid("web_CancelFolderScan", {}, [scanner](Args) { scanner->Cancel(); });
  // "从其他启动器导入": the games other launchers know (read only), and the
  // desktop entry of our own that starts one through its launcher.
  table->AddString("web_FindOtherLaunchers", {}, [state](Args) {
    std::vector<std::string> dataDirs;
    for (const gchar* const* d = g_get_system_data_dirs(); *d; ++d) dataDirs.push_back(*d);
    return game_entry::OtherLauncherGamesJson(game_entry::FindOtherLauncherGames(g_get_home_dir(), dataDirs),
                                              state);
  });
  table->AddString("web_ImportEntry", {kString, kString},
                   [state](Args a) { return game_entry::WriteImportEntry(state, a.Str(0), a.Str(1)); });
  // The statistics page's sessions: the play log's whole lines.
  table->AddString("web_ReadPlayLog", {}, [gameData](Args) { return game_launch::ReadPlayLog(gameData); });
  // Windows games' own Wine prefixes: made when added, prepared at once.
  AddPrefixMethods(*table, preparer, page, {s.settings.ConfigPath(), s.prefixesFolder}, picker);
  return table;
}

}  // namespace launcher
