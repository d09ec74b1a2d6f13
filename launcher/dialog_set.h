#pragma once
// The settings window: the settings page in a borderless 462 x 312 window,
// modal above the main window, with a drag strip over the page's title bar
// and a six-method bridge whose empty file argument means config.ini.
#include <gtk/gtk.h>

#include <memory>

#include "launcher/settings_store.h"
#include "webhost/gtk/html_ctrl.h"

namespace launcher {

class CDialogSet {
 public:
  CDialogSet(const SettingsStore& settings, GtkWindow* owner);
  ~CDialogSet();
  CDialogSet(const CDialogSet&) = delete;
  CDialogSet& operator=(const CDialogSet&) = delete;

  // Shows the window and returns when it has closed.
  void DoModal();
  // Ends the modal run once the current call has returned.
  void EndDialog();

 private:
  const SettingsStore& settings_;
  GtkWindow* owner_;
  GtkWidget* window_ = nullptr;
  std::unique_ptr<webhost::CHtmlCtrl> html_;
  GMainLoop* loop_ = nullptr;
  guint endSource_ = 0;
};

}  // namespace launcher
