#pragma once
// Which addresses the main window's browser may show: only the program's own
// main page (104) and its ad frame (182), compared as whole addresses (the
// res scheme, no host, the program file's path, the resource) that the res
// handler serves as that page (not "…/Velto/%31%30%34", which decodes to the
// page's path but which the handler answers with an error). The engine
// does not say which frame a navigation is for; the window keeps 182 out of
// its main frame (only 104 is its own page there, CHtmlCtrl::MainFrame).
// Only a file the user dropped on the window goes on to the game rules;
// every other refused address is simply refused.
//
//   JudgeNavigation("res:///opt/Velto/Velto/104", false, "/opt/Velto/Velto")  // Admit
//   JudgeNavigation("file:///home/u/game.exe", true, "/opt/Velto/Velto")     // DroppedFile
#include <string>

namespace launcher {

// "res://" + the program file's path + "/" + name, the path %-escaped where
// an address needs it (spaces, "#", "?"); UTF-8 stays as it is.
std::string ResPageAddress(const std::string& programPath, const std::string& name);

enum class GuardAnswer {
  Admit,        // 104 or 182 of this program
  DroppedFile,  // refused; a file the user dropped: the game rules decide
  Refuse,       // refused; nothing else happens
};

GuardAnswer JudgeNavigation(const std::string& url, bool dropped, const std::string& programPath);

}  // namespace launcher
