#pragma once
// The bridge of the update page before release_guard.h narrows it: the web
// control's 25 methods in the updater's order (webhost/web_control_methods.h).
// DownloadFile has no folder (into "Downloads"), RunExe takes the file only
// and a failed start shows "游戏不能运行，请检查游戏文件是否完整", StopRun()
// closes and RunTool() asks for the finishing sequence; PauseDownload keeps
// the partial file for a resume. No GetAppName.
//
//   auto table = std::make_shared<webhost::MethodTable>(*updater::BuildUpdateTable());
//   GuardUpdaterTable(*table, {programFolder, publicKey, &host});
#include <memory>

#include "webhost/web_control_methods.h"

namespace updater {

// Null members of `with` take the process's own services.
std::shared_ptr<const webhost::MethodTable> BuildUpdateTable(webhost::WebControlServices with = {});

}  // namespace updater
