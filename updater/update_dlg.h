#pragma once
// CUpdateDlg: the updater's window. It stops the launcher, shows the update
// page for the installed version and, when the page says the release is
// installed (RunTool: WM_HOST_COMMAND), starts the launcher again, removes
// "Downloads" and closes. StopRun and the window manager's close end it
// without either.
#include <memory>
#include <string>

#include "pageprogram/page_dialog.h"
#include "updater/signature_fetches.h"
#include "webhost/services/downloader.h"

namespace updater {

class CUpdateDlg {
 public:
  // allowOlder: the user asked for a release older than the installed one
  // (Update --allow-older).
  explicit CUpdateDlg(bool allowOlder = false);
  // Initialises the window and runs it until it closes.
  void DoModal();

 private:
  void OnInitDialog();

  std::string programFolder_;
  std::string installedVersion_;
  bool allowOlder_;
  // The release's signature is fetched while it downloads; the downloader
  // outlives the page's bridge, which is the dialog's.
  std::shared_ptr<SignatureFetches> signatures_;
  services::Downloader downloader_;
  pageprogram::PageDialog dialog_;
};

}  // namespace updater
