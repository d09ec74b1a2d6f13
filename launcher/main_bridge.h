#pragma once
// The main window's bridge: the methods the main page reaches through
// window.external, in their dispatch order. The handlers are plain functions
// over the window's operations, so the table runs without a display.
#include <memory>
#include <string>
#include <vector>

#include "launcher/entry_methods.h"
#include "launcher/page_slot.h"
#include "launcher/settings_store.h"
#include "webhost/bridge/method_table.h"
#include "webhost/services/clipboard.h"

namespace launcher {

class GameSessions;

// What the bridge asks of the main window.
class MainWindowActions {
 public:
  virtual ~MainWindowActions() = default;
  // Loads an address into the main window (the navigation guard decides).
  virtual void LoadPage(const std::string& url) = 0;
  virtual void Minimize() = 0;
  virtual void Hide() = 0;
  // The regular end: tray icon removed, window closed (OnCancel).
  virtual void Close() = 0;
  // Shows the settings window and returns once it has closed.
  virtual void RunSettingsWindow() = 0;
  // Opens a new game plug-in window.
  virtual void OpenGamePlugin() = 0;
  // Ends the launcher right after the current call, without OnCancel.
  virtual void EndForUpdate() = 0;
  // A modal file chooser; the picked path or "".
  virtual std::string PickFile(const FilePick& pick) = 0;
  // A modal folder chooser ("添加文件夹"); the picked folder or "".
  virtual std::string PickFolder() = 0;
};

struct MainBridgeSetup {
  MainWindowActions* actions = nullptr;
  PageSlot* page = nullptr;   // the window's own page registration
  SettingsStore settings;     // GameData.ini is the default file
  std::string programFolder;  // ends in "/"
  std::string updaterSha256;  // expected digest of a fetched updater, "" = any
  std::string stateFolder;    // where GamePic/ lives; "" = the program folder
  // The games started from the page (the window's tray lists them); made
  // by the table when null.
  std::shared_ptr<GameSessions> sessions;
  services::TextClipboard* clipboard = nullptr;  // "复制启动命令"; null: copying fails
  std::string prefixesFolder;                    // games' own Wine prefixes; "" = the user's data folder
};

std::shared_ptr<webhost::MethodTable> BuildMainWindowTable(const MainBridgeSetup& setup);

// RunExe: starts a game, a document or a folder (services::StartProgram, in
// the path's own folder). A start that did not happen is told once through
// the page's AlertBox, naming the cause ("文件或目录不存在，请重新设置！",
// Wine missing, ...), and gives false: the page then leaves its recent list
// as it was. Throws std::invalid_argument for a path without "/".
bool RunExe(const std::string& path, const PageSlot& page);

}  // namespace launcher
