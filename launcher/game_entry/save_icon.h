#pragma once
// The game's picture: its icon as a 48 x 48 RGBA PNG in the program folder's
// "GamePic" folder, named by the page.
#include <functional>
#include <string>

#include "launcher/game_entry/icon_pixbuf.h"

namespace game_entry {

// The game's own icon as a picture: a Windows program's PE icon, a desktop
// entry's theme icon, else the icon of the file's content type (the name is
// enough, the file need not exist), else a drawn placeholder. Never nullptr.
PixbufPtr GamePicture(const std::string& gamePath);

// False for picture names that would put the file outside "GamePic".
bool IsSafePictureName(const std::string& pictureName);

// Writes programFolder + "GamePic/" + pictureName + ".png", creating the
// folder and replacing any existing file atomically. Every failure is silent
// (the page shows its default picture for a missing one). Reads only the
// parts of a large executable it needs, so it is short enough for the UI
// thread.
void SaveIcon(const std::string& programFolder, const std::string& gamePath,
              const std::string& pictureName) noexcept;

// SaveIcon on a worker thread; `done` then runs on the main context that was
// the thread default of the caller (the UI thread's loop).
void SaveIconAsync(const std::string& programFolder, const std::string& gamePath,
                   const std::string& pictureName, std::function<void()> done);

}  // namespace game_entry
