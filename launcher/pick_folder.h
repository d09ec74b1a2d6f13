#pragma once
// The folder dialog of "添加文件夹": the desktop's chooser (through the
// portal when there is one) in folder mode, modal for its owner window,
// titled and labelled in the programs' language (product/ui_text.h).
//
//   std::string folder = launcher::PickFolder(GTK_WINDOW(window));  // "" = cancelled
#include <gtk/gtk.h>

#include <string>

namespace launcher {

// Runs a nested main loop on the GTK thread until the dialog closes; the
// chosen folder's full path, or "".
std::string PickFolder(GtkWindow* owner = nullptr);

}  // namespace launcher
