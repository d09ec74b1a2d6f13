// Softpick: the recommended-software page of one game.
#include "companion/softpick_dlg.h"
#include "pageprogram/page_program.h"

int main(int argc, char** argv) {
  // CSoftpickApp: the shared page-program start-up, then the window until it closes.
  return pageprogram::RunPageProgram(argc, argv, [] {
    companion::CSoftpickDlg dialog;
    dialog.DoModal();
  });
}
