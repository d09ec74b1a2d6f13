#pragma once
// The launcher's main window.
#include <gtk/gtk.h>

#include "launcher/settings_store.h"

namespace launcher {

class CVeltoDlg {
 public:
  explicit CVeltoDlg(const SettingsStore& settings);
  ~CVeltoDlg();
  CVeltoDlg(const CVeltoDlg&) = delete;
  CVeltoDlg& operator=(const CVeltoDlg&) = delete;

  // Shows the window and runs until it closes.
  void DoModal();
  // A second launcher asked for us: come to the front only when the window
  // is visible and not minimised (a window in the tray stays hidden).
  void BringForwardIfVisible();

 private:
  const SettingsStore& settings_;
  GtkWidget* window_ = nullptr;
};

}  // namespace launcher
