#pragma once
// The game's picture: its icon as a square RGBA PNG in the program folder's
// "GamePic" folder, named by the page; as large as the icon itself, from 48
// up to 256 pixels (the page draws it at 48, crisp at any desktop scale).
#include <functional>
#include <string>

#include "launcher/game_entry/icon_pixbuf.h"

namespace game_entry {

// The game's own icon as a picture: a Windows program's PE icon, a desktop
// entry's theme icon, else the icon of the file's content type (the name is
// enough, the file need not exist), else a drawn placeholder. Never nullptr.
// Its side is the icon's own, from kPictureSize up to `largest`; the type
// icon and the placeholder, not the game's own, are kPictureSize.
PixbufPtr GamePicture(const std::string& gamePath, int largest = kLargestPictureSize);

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
