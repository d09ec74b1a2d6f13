#pragma once
// The open-file dialog: the desktop's file chooser (through the portal when
// there is one), modal for its owner window, titled for what is picked
// ("打开" when the caller names nothing) and opened in the folder asked for.
//
//   std::string path = PickOpenFile({"选择游戏程序", {game_entry::GameFileFilter()}, "/home/me/Games"},
//                                   GTK_WINDOW(window));
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "launcher/entry_methods.h"
#include "launcher/game_entry/game_rules.h"

namespace launcher {

// Shows the chooser with the filters in order (the first is selected) and
// returns the chosen file's full path, or "" when the user cancels. Runs a
// nested main loop on the GTK thread until the dialog closes.
std::string PickOpenFile(const FilePick& pick, GtkWindow* owner = nullptr);
// The same, titled "打开" and opened where the chooser likes.
std::string PickOpenFile(const std::vector<game_entry::FileFilterSpec>& filters, GtkWindow* owner = nullptr);

// Runs a prepared chooser modally: the chosen path, or "" when the user
// cancels (the open-file and folder dialogs share it).
std::string RunModalChooser(GtkFileChooserNative* chooser);

}  // namespace launcher
