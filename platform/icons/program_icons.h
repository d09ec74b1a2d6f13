#pragma once
// The programs' icons, rendered at build time into the program folder as
// icons/<base>-<size>.png (and icons/<base>.png, the largest).
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>
#include <vector>

namespace platform {

// The sizes rendered for `baseName` in programFolder/icons/, largest first.
// `programFolder` may end in "/" or not.
std::vector<int> FindProgramIconSizes(const std::string& programFolder, const std::string& baseName);

// Every size of the icon as pixbufs, largest first, for
// gtk_window_set_icon_list and TrayIcon::SetIconList. The caller frees the
// list with g_list_free_full(list, g_object_unref). Files that cannot be read
// are left out; nullptr when there is none.
GList* LoadProgramIcons(const std::string& programFolder, const char* baseName);

// Makes those images the icon of every window the program opens (title bar,
// taskbar, window switcher). False when none was found.
bool SetDefaultProgramIcons(const std::string& programFolder, const char* baseName);

}  // namespace platform
