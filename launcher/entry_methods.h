#pragma once
// The launcher's side of adding games: the file pickers' rules and the
// dropped-file rule. The chooser itself is passed in, so the rules run
// without a display.
#include <functional>
#include <string>
#include <vector>

#include "launcher/game_entry/game_rules.h"
#include "launcher/page_slot.h"

namespace launcher {

// Shows a file chooser with these filters; the picked path or "" (cancel).
using FilePicker = std::function<std::string(const std::vector<game_entry::FileFilterSpec>&)>;

// web_FindFolder: the game chooser. A game's path comes back as picked;
// anything else gets the page's alert and "".
std::string FindGameFile(const FilePicker& pick, const PageSlot& page);
// web_ChangePic: the picture chooser; the choice is not checked.
std::string FindPictureFile(const FilePicker& pick);

// A refused navigation's target (a dropped file's local path): a game goes
// to the page's AddMethod(path, "1", ""), anything else gets the alert.
void OnDroppedFile(const std::string& target, const PageSlot& page);

}  // namespace launcher
