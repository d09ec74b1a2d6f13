#pragma once
// The game plug-in window: a modeless 860 x 600 window of its own showing the
// tools server's plug-in page in the kit's web control with the web-control
// bridge. Minimised until the page shows it (ShowParentWindow) or the user
// restores it. Closing it leaves the launcher running.
#include <gtk/gtk.h>

#include <memory>

#include "webhost/gtk/html_ctrl.h"

namespace launcher {

class GamePlugin {
 public:
  // Opens a new window; it lives until it is closed (or the launcher ends).
  static void Open();

 private:
  GamePlugin() = default;
  ~GamePlugin();
  bool OnInitDialog();

  GtkWidget* window_ = nullptr;
  std::unique_ptr<webhost::CHtmlCtrl> html_;
};

}  // namespace launcher
