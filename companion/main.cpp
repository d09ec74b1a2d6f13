// Softpick: the recommended-software page of one game.
#include "companion/softpick_dlg.h"
#include "updater/page_program.h"

int main(int argc, char** argv) {
  // CSoftpickApp: the updater's start-up, then the window until it closes.
  return updater::RunPageProgram(argc, argv, [] {
    companion::CSoftpickDlg dialog;
    dialog.DoModal();
  });
}
