// Brings up the log, the toolkit, the message boxes and libcurl in that order, then hands control
// to the caller's runDialog. Later steps lean on earlier ones: the log writer reports a missing
// display, and the message box handler shows a libcurl failure. The exit status is 1 when one of
// these two or the dialog fails, and 0 once runDialog returns.
#define G_LOG_DOMAIN "Velto-Page"

#include "pageprogram/page_program.h"

#include <curl/curl.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <exception>
#include <string>

#include "common/test_hooks.h"
#include "pageprogram/test_message_boxes.h"
#include "platform/log.h"
#include "product/ui_text.h"
#include "webhost/gtk/engine_settings.h"
#include "webhost/gtk/message_box_gtk.h"
#include "webhost/gtk/web_sandbox.h"
#include "webhost/services/file_methods.h"
#include "webhost/window/message_box.h"

namespace pageprogram {
namespace {

// The display tests can make the start fail as it would without a working
// HTTP library (VELTO_TEST_HTTP_INIT_FAILS=1).
bool StartHttpLibrary() {
  if (common::test_hooks::HttpInitFails()) return false;
  return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

}  // namespace

int RunPageProgram(int argc, char** argv, const std::function<void()>& runDialog) {
  platform::InstallLogWriter(platform::TakeVerboseOption(argc, argv));
  webhost::LeaveOpenGlToWebProcesses();
  webhost::StartWebSandboxCheck();
  // Unlike gtk_init, this returns false without a display instead of ending the process, and the
  // log gets the reason.
  if (!gtk_init_check(&argc, &argv)) {
    g_warning("cannot open the display");
    return 1;
  }
  common::ApplyUiLanguage();
  webhost::SetApplicationName(services::GetAppName());
  webhost::SetNoBrowserText(common::UiText(common::TextId::NoBrowser));
  InstallTestMessageBoxesFromEnvironment();
  webhost::InstallGtkMessageBox();
  if (!StartHttpLibrary()) {
    webhost::ShowMessageBox({0, common::UiText(common::TextId::PageProgramStartFailed), "",
                             webhost::MB_OK | webhost::MB_ICONWARNING});
    return 1;
  }
  try {
    // Only exceptions derived from std::exception become exit status 1 here.
    runDialog();
  } catch (const std::exception& e) {
    g_warning("the window ended with an error: %s", e.what());
    return 1;
  }
  return 0;
}

}  // namespace pageprogram
