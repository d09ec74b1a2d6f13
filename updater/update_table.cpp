/*
 * Combines the caller's services with the updater's own stop policy and failure texts, and builds
 * the page's method table from them.
 */
#include "updater/update_table.h"

#include "product/start_failure_text.h"
#include "product/ui_text.h"

namespace updater {

std::shared_ptr<const webhost::MethodTable> BuildUpdateTable(webhost::WebControlServices with) {
  using M = webhost::WebMethod;
  // `with` is a by-value copy, so these four settings replace the caller's values without changing
  // the caller's object. The other members, such as the downloader that CUpdateDlg passes, go
  // through as given.
  with.stopPolicy = services::StopPolicy::KeepFile;
  with.runFailedText = common::UiText(common::TextId::GameCannotRun);
  with.startFailureText = common::StartFailureMessage;
  with.clipboardTexts = common::ClipboardFailureTexts();
  return webhost::BuildWebControlTable(
      {M::GetVersion,      M::MoveWindow,        M::GetMainWindow,
       M::SendMessage,     M::ShowPageWindow,    M::GetParentWindow,
       M::ShowWindow,      M::MaxOrNormalWindow, M::DownloadFileIntoDownloads,
       M::PauseDownload,   M::SetCallBack,       M::GetAppPath,
       M::RunExe,          M::RunTool,           M::StopRun,
       M::GetConfigString, M::SetConfigString,   M::UnzipFile,
       M::DeleteFile,      M::CopyFile,          M::MoveFile,
       M::GetRegString,    M::SetRegString,      M::GetFilePath,
       M::CopyStr},
      with);
}

}  // namespace updater
