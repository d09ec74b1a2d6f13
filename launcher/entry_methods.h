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

// What a file chooser is asked to show.
struct FilePick {
  std::string title;                                // "": the chooser's own ("打开")
  std::vector<game_entry::FileFilterSpec> filters;  // in order, the first selected
  std::string folder;                               // where it opens; "": its own choice
};

// Shows a file chooser; the picked path or "" (cancel).
using FilePicker = std::function<std::string(const FilePick&)>;

// web_FindFolder: the game chooser, "选择游戏程序". It opens in the folder a
// game was last picked from (config.ini, [system] gameFolder), else in the
// home folder. A game's path comes back as picked and its folder is
// remembered; anything else gets the page's alert and "".
std::string FindGameFile(const FilePicker& pick, const PageSlot& page, const std::string& configPath);
// The folder the game chooser opens in: `remembered` while it is a folder,
// else `home`.
std::string GameChooserFolder(const std::string& remembered, const std::string& home);
// web_ChangePic: the picture chooser; the choice is not checked.
std::string FindPictureFile(const FilePicker& pick);

// A refused navigation's target (a dropped file's local path): a game goes
// to the page's AddMethod(path, "1", ""), anything else gets the alert.
void OnDroppedFile(const std::string& target, const PageSlot& page);

}  // namespace launcher
