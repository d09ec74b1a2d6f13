#pragma once
// The bridge of the choose-software page: the web control's 25 methods in
// the companion's order (webhost/web_control_methods.h). DownloadFile takes
// a folder, RunExe the file only (a failed start shows "运行失败"), StopRun a
// text (empty: close; else WM_HOST_COMMAND, the close confirmation);
// PauseDownload keeps the partial file for a resume.
//
//   dialog.CreateBrowser(companion::BuildSoftpickTable());
#include <memory>

#include "webhost/web_control_methods.h"

namespace companion {

// Null members of `with` take the process's own services.
std::shared_ptr<const webhost::MethodTable> BuildSoftpickTable(webhost::WebControlServices with = {});

}  // namespace companion
