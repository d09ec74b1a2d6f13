#pragma once
// CSoftpickDlg: the companion's window. It shows the choose-software page of
// the game named in vt.cfg; the page asks to close through StopRun (with a
// text: confirmation first) or command 1001 (no confirmation), which removes
// "Downloads/Soft" and calls the page back before closing.
#include <string>

#include "pageprogram/page_dialog.h"

namespace companion {

class CSoftpickDlg {
 public:
  CSoftpickDlg();
  // Initialises the window and runs it until it closes.
  void DoModal();

 private:
  void OnInitDialog();

  std::string programFolder_;
  std::string stateFolder_;  // where Downloads/Soft lives
  std::string windowTitle_;
  std::string gameId_;
  pageprogram::PageDialog dialog_;
};

}  // namespace companion
