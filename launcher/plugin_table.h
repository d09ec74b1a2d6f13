#pragma once
// The bridge of the game plug-in window's page: the web control's 29 methods
// in the launcher's order (webhost/web_control_methods.h). DownloadFile takes
// a folder, RunExe a working folder, StopRun a text; PauseDownload deletes
// the partial file; a failed start shows "运行失败". The only table with
// CloseWindow, ShowParentWindow, DeleteDirectory and TestCall.
//
//   html->SetMethodTable(launcher::BuildPluginTable());
#include <memory>

#include "webhost/web_control_methods.h"

namespace launcher {

// Null members of `with` take the process's own services.
std::shared_ptr<const webhost::MethodTable> BuildPluginTable(webhost::WebControlServices with = {});

}  // namespace launcher
