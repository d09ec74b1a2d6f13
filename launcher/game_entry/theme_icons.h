#pragma once
// Pictures from the desktop's icon theme: a desktop entry's Icon, or the icon
// of a file's content type. The theme is a private GtkIconTheme used under a
// lock, so these work on any thread and without a display.
#include <string>

#include "launcher/game_entry/icon_pixbuf.h"

namespace game_entry {

// The Icon of a desktop entry file (a theme name or an absolute path) at its
// own size up to `largest`: the theme's largest image up to it, a scalable
// one drawn at it, an image file as it is (made smaller when it is larger).
PixbufPtr DesktopEntryIcon(const std::string& desktopFile, int largest = kLargestPictureSize);

// The icon for the content type guessed from the name and, when the file can
// be read, its first bytes. Falls back to the generic executable and document
// icons; nullptr only when the theme has none of them.
PixbufPtr ContentTypeIcon(const std::string& path, int size = kPictureSize);

// Follow the desktop's theme (from GtkSettings "gtk-icon-theme-name" on the UI
// thread); without this call the theme is GTK's default.
void SetIconThemeName(const std::string& themeName);

}  // namespace game_entry
