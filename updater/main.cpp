// Update: installs a new release of the launcher through the update page.
#include "pageprogram/page_program.h"
#include "updater/update_dlg.h"
#include "updater/update_logic.h"

int main(int argc, char** argv) {
  // The one switch a user gives: install a signed release older than the
  // installed one.
  const bool allowOlder = updater::TakeAllowOlderOption(argc, argv);
  // CUpdateApp: the shared start-up, then the window until it closes.
  return pageprogram::RunPageProgram(argc, argv, [allowOlder] {
    updater::CUpdateDlg dialog(allowOlder);
    dialog.DoModal();
  });
}
