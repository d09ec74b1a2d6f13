#pragma once
// The web control's bridge methods, from which each program builds the table
// a page in a CHtmlCtrl reaches as window.external: the kit's window methods
// and SetCallBack (window_methods.h) and the methods that hand their work to
// the bridge services. The kit knows the variants of a method, never which
// program has which: a program lists its rows in its own order (dispatch id =
// position) and says how its variants behave.
//
//   using M = webhost::WebMethod;
//   auto table = webhost::BuildWebControlTable(
//       {M::GetVersion, M::MoveWindow, M::DownloadFileIntoDownloads, M::RunExe, M::StopRun},
//       {.stopPolicy = services::StopPolicy::KeepFile,
//        .runFailedText = "The game could not be started.",
//        .startFailureText = words_for_each_cause});
//   ctrl->SetMethodTable(table);
//
// The variants:
//   - DownloadFileIntoFolder: url, fileName, folder, idHigh, idLow;
//     DownloadFileIntoDownloads has no folder and downloads into "Downloads"
//     of the program folder. Relative folders are taken in `appFolder`.
//   - PauseDownload stops a transfer; what happens to its partial file is the
//     downloader's stop policy (set on the process downloader when the table
//     is built).
//   - RunExeInFolder: file and working folder; RunExe: file only. A failed
//     start shows `runFailedText` in a warning box owned by the main window,
//     captioned with the application's name, then false; unless the file is
//     missing, the cause (`startFailureText`) follows on a second line. What
//     the program downloaded into its "Downloads" may be made executable.
//   - GetAppPath gives `appFolder`, against which GetConfigString and
//     SetConfigString resolve relative file names.
//   - StopRunWithText(text) posts WM_CLOSE (empty text) or WM_HOST_COMMAND
//     (2026) to the hosting window; StopRun() posts WM_CLOSE and RunTool()
//     posts 2026. The host acts after the script call has returned.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "webhost/bridge/method_table.h"
#include "webhost/services/clipboard.h"
#include "webhost/services/downloader.h"
#include "webhost/services/program_runner.h"

namespace webhost {

enum class WebMethod {
  // The kit's own (window_methods.h).
  GetVersion,
  MoveWindow,
  CloseWindow,
  ShowParentWindow,
  GetMainWindow,
  SendMessage,
  ShowPageWindow,
  GetParentWindow,
  ShowWindow,
  MaxOrNormalWindow,
  SetCallBack,
  TestCall,
  // The bridge services'.
  DownloadFileIntoFolder,
  DownloadFileIntoDownloads,
  PauseDownload,
  GetAppPath,
  GetAppName,
  RunExeInFolder,
  RunExe,
  RunTool,
  StopRunWithText,
  StopRun,
  GetConfigString,
  SetConfigString,
  UnzipFile,
  DeleteFile,
  CopyFile,
  MoveFile,
  DeleteDirectory,
  GetRegString,
  SetRegString,
  GetFilePath,
  CopyStr,
};

// What the table's methods work with; null members take the process's own
// (the process downloader with `stopPolicy` and `appFolder`, the GTK
// clipboard, the kit's message box). The texts are the program's own words,
// in its language: the kit has none.
struct WebControlServices {
  services::Downloader* downloader = nullptr;
  services::TextClipboard* clipboard = nullptr;
  services::WarningBox* warningBox = nullptr;
  services::StopPolicy stopPolicy = services::StopPolicy::KeepFile;
  const char* runFailedText = "";
  services::StartFailureText startFailureText;
  services::ClipboardTexts clipboardTexts;
  // The folder of the program's files, ending in "/" (the program's own
  // rule for where it keeps them); empty: the program folder.
  std::function<std::string()> appFolder;
};

// A table of the given rows, in their order.
std::shared_ptr<const MethodTable> BuildWebControlTable(std::initializer_list<WebMethod> rows,
                                                        WebControlServices services = {});

}  // namespace webhost
