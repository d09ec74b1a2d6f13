#pragma once
// The game plug-in window: a modeless 860 x 600 window of its own showing the
// tools server's plug-in page in the kit's PageWindow with the web-control
// bridge (plugin_table.h). Minimised until the page shows it
// (ShowParentWindow) or the user restores it; a page that cannot be loaded
// shows the launcher's error page (230) instead, with the window, whose
// "重试" loads the page again and whose "关闭" or Escape closes it. Closing
// it leaves the launcher running.
//
//   launcher::GamePlugin::Open();   // the window owns itself from here on
#include "webhost/gtk/page_window.h"

namespace launcher {

class GamePlugin {
 public:
  // Opens a new window; it lives until it is closed (or the launcher ends).
  static void Open();

 private:
  GamePlugin();
  bool OnInitDialog();

  webhost::PageWindow window_;
};

}  // namespace launcher
