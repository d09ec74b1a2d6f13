/*
 * Builds the plug-in page's method table from the web control's ready-made methods. The caller's
 * services are taken by value, five of their fields are overwritten with the launcher's own policy
 * and texts, and the result goes to BuildWebControlTable together with the method list.
 */
#include "launcher/plugin_table.h"

#include "product/start_failure_text.h"
#include "product/state_folder.h"
#include "product/ui_text.h"

namespace launcher {

std::shared_ptr<const webhost::MethodTable> BuildPluginTable(webhost::WebControlServices with) {
  using M = webhost::WebMethod;
  // Set after the caller's values arrive, so a stopPolicy passed in `with` has no effect; the same
  // holds for the four fields below.
  with.stopPolicy = services::StopPolicy::DeleteFile;
  with.runFailedText = common::UiText(common::TextId::RunFailed);
  // The function itself is handed over, not a text, so the message can be formed for the failure
  // at hand.
  with.startFailureText = common::StartFailureMessage;
  with.clipboardTexts = common::ClipboardFailureTexts();
  // Also a function: the state folder is looked up when it is called, not while the table is
  // built.
  with.appFolder = common::GetStatePath;
  // The list keeps the launcher's order.
  return webhost::BuildWebControlTable({M::GetVersion,
                                        M::MoveWindow,
                                        M::CloseWindow,
                                        M::ShowParentWindow,
                                        M::GetMainWindow,
                                        M::SendMessage,
                                        M::ShowPageWindow,
                                        M::GetParentWindow,
                                        M::ShowWindow,
                                        M::MaxOrNormalWindow,
                                        M::DownloadFileIntoFolder,
                                        M::PauseDownload,
                                        M::SetCallBack,
                                        M::GetAppPath,
                                        M::GetAppName,
                                        M::RunExeInFolder,
                                        M::StopRunWithText,
                                        M::GetConfigString,
                                        M::SetConfigString,
                                        M::UnzipFile,
                                        M::DeleteFile,
                                        M::CopyFile,
                                        M::MoveFile,
                                        M::DeleteDirectory,
                                        M::GetRegString,
                                        M::SetRegString,
                                        M::GetFilePath,
                                        M::CopyStr,
                                        M::TestCall},
                                       with);
}

}  // namespace launcher
