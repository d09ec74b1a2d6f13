#pragma once
// The settings window: the settings page in a borderless 462 x 312 kit
// PageWindow, modal above the main window, with a drag strip over the page's
// title bar and a six-method bridge whose empty file argument means
// config.ini.
//
//   launcher::CDialogSet dialog(settings, mainWindow);
//   dialog.DoModal();          // returns once the page or the launcher closed it
#include <gtk/gtk.h>

#include "launcher/settings_store.h"
#include "webhost/gtk/page_window.h"

namespace launcher {

class CDialogSet {
 public:
  CDialogSet(const SettingsStore& settings, GtkWindow* owner);

  // Shows the window and returns when it has closed.
  void DoModal();
  // Ends the modal run once the current call has returned.
  void EndDialog() { window_.CloseLater(); }

 private:
  const SettingsStore& settings_;
  webhost::PageWindow window_;
};

}  // namespace launcher
