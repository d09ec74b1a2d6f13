// Update: installs a new release of the launcher through the update page.
#include "pageprogram/page_program.h"
#include "updater/update_dlg.h"

int main(int argc, char** argv) {
  // CUpdateApp: the shared start-up, then the window until it closes.
  return pageprogram::RunPageProgram(argc, argv, [] {
    updater::CUpdateDlg dialog;
    dialog.DoModal();
  });
}
