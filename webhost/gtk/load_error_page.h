#pragma once
// The program's own page in place of a server's page that cannot be loaded,
// for a PageWindow whose main frame shows a server's pages (MainFrame::Any):
// when the main frame's load fails (CHtmlCtrl::onLoadFailed), the window
// loads the error page the program names and shows itself, also when it was
// waiting minimised for its page to show it. The error page gets no bridge
// (it is no own page of the window) and shows only when the window loads it
// itself. It asks for its two actions by address (error_page_command.h):
// "do=retry" loads the failed address again, "do=close" closes the window.
//
//   window.Html().SetMainFrame(webhost::MainFrame::Any);
//   webhost::ShowErrorPageOnLoadFailure(window, "res:///opt/App/App/230?lang=en");
//   if (!window.Create()) return;    // the page control's hooks are set before Create
#include <string>

#include "webhost/gtk/page_window.h"

namespace webhost {

// Sets the control's onLoadFailed and wraps its onBeforeNavigate (set those
// of your own first). The window must outlive its control (it owns it).
void ShowErrorPageOnLoadFailure(PageWindow& window, std::string errorPage);

}  // namespace webhost
