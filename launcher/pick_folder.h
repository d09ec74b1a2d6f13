#pragma once
// The folder dialog of "添加文件夹": the desktop's chooser (through the
// portal when there is one) in folder mode, modal for its owner window.
//
//   std::string folder = launcher::PickFolder(GTK_WINDOW(window));  // "" = cancelled
#include <gtk/gtk.h>

#include <string>

namespace launcher {

inline constexpr char kPickFolderTitle[] = "选择游戏所在的文件夹";
inline constexpr char kPickFolderAccept[] = "选择(_S)";
inline constexpr char kPickFolderCancel[] = "取消(_C)";

// Runs a nested main loop on the GTK thread until the dialog closes; the
// chosen folder's full path, or "".
std::string PickFolder(GtkWindow* owner = nullptr);

}  // namespace launcher
