#pragma once
// CUpdateDlg: the updater's window. It stops the launcher, shows the update
// page for the installed version and, when the page says the release is
// installed (RunTool: WM_HOST_COMMAND), starts the launcher again, removes
// "Downloads" and closes. StopRun and the window manager's close end it
// without either.
#include <string>

#include "pageprogram/page_dialog.h"

namespace updater {

class CUpdateDlg {
 public:
  CUpdateDlg();
  // Initialises the window and runs it until it closes.
  void DoModal();

 private:
  void OnInitDialog();

  std::string programFolder_;
  std::string installedVersion_;
  pageprogram::PageDialog dialog_;
};

}  // namespace updater
