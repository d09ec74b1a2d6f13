#pragma once
// Opening programs and documents the way the desktop shell would, for the
// bridges' RunExe (main window and web control), and the requests that a page
// sends to the window hosting it. Toolkit-free apart from GLib/GIO.
#include <functional>
#include <string>

namespace services {

// How a path is started.
enum class StartKind {
  kDesktopEntry,  // a ".desktop" file: launched as its Exec line says
  kWine,          // a name ending ".exe" (any case) while wine is installed
  kExecutable,    // a regular file with execute permission: run directly
  kDefaultApp,    // anything else (documents, folders, URLs): default handler
  kMissing,       // a local path that does not exist
};
StartKind ClassifyStart(const std::string& path);

// Starts `path` by its kind; programs run in `workingFolder` (the process's
// current folder when empty). True when the start succeeded. The started
// program is not tracked.
bool OpenWithShell(const std::string& path, const std::string& workingFolder);

// The main window's RunExe: the working folder is the path's own folder.
// Throws std::invalid_argument for a path without "/" (the bridge hands it
// to the script as an error). No message on failure.
bool RunExeInOwnFolder(const std::string& path);

// The message box of a failed start or clipboard call: a warning with an OK
// button, owned by the main window, captioned with the application's name.
class WarningBox {
 public:
  virtual ~WarningBox() = default;
  virtual void ShowWarning(const std::string& text) = 0;
};

// Texts shown when RunExe of the web control fails.
inline constexpr char kRunFailedText[] = "运行失败";                    // launcher, companion
inline constexpr char kGameCannotRunText[] = "游戏不能运行，请检查游戏文件是否完整";  // updater

// The web control's RunExe: OpenWithShell, and on failure `failureText` in
// the warning box (returning once the user has closed it), then false.
bool RunExeWithMessage(const std::string& path, const std::string& workingFolder,
                       const std::string& failureText, WarningBox& box);

// Runs `request` on the main loop after the current call (the script's
// bridge call) has returned: StopRun and RunTool post their request to the
// host window this way. Exceptions from the request are swallowed.
void PostToHostAfterCall(std::function<void()> request);

}  // namespace services
