#pragma once
// The bridge table that a page in a CHtmlCtrl reaches as window.external,
// one per program: the launcher's 29 methods (its game plug-in windows), the
// companion's 25 and the updater's 25. The kit's window methods and
// SetCallBack come from window_methods.h; the rest hand their work to the
// bridge services.
//
//   auto table = webhost::BuildWebControlTable(webhost::Program::Updater);
//   ctrl->SetMethodTable(table);
//
// Differences between the programs:
//   - DownloadFile: url, fileName, folder, idHigh, idLow in the launcher and
//     the companion; the updater's has no folder and downloads into
//     "Downloads" of the program folder.
//   - PauseDownload stops a transfer; the launcher deletes its partial file,
//     the others keep it for a resume (the process downloader's stop policy
//     is set accordingly when the table is built).
//   - RunExe: file and working folder in the launcher; file only in the
//     others. A failed start shows "运行失败" (launcher, companion) or
//     "游戏不能运行，请检查游戏文件是否完整" (updater) in a warning box owned by
//     the main window, captioned with the application's name, then false;
//     unless the file is missing, the cause follows on a second line. What
//     the program downloaded into its "Downloads" may be made executable.
//   - StopRun(text) in the launcher and the companion posts WM_CLOSE (empty
//     text) or WM_HOST_COMMAND (2026) to the hosting window; the updater's
//     StopRun() posts WM_CLOSE and its RunTool() posts 2026. The host acts
//     after the script call has returned.
//   - GetAppName is missing in the updater, DeleteDirectory and the window
//     methods CloseWindow, ShowParentWindow and TestCall in both small
//     programs.
#include <memory>

#include "webhost/bridge/method_table.h"

namespace services {
class Downloader;
class TextClipboard;
class WarningBox;
}  // namespace services

namespace webhost {

enum class Program { Launcher, Companion, Updater };

// What the table's methods work with; null members take the process's own
// (the process downloader, the GTK clipboard, the kit's message box).
struct WebControlServices {
  services::Downloader* downloader = nullptr;
  services::TextClipboard* clipboard = nullptr;
  services::WarningBox* warningBox = nullptr;
};

std::shared_ptr<const MethodTable> BuildWebControlTable(Program program,
                                                        WebControlServices services = {});

}  // namespace webhost
