#pragma once
// The running launcher's side of the command line (command_line.h): the
// answer to a "list", "run ID" or "stop ID" request of a later start. A run
// goes through the same GameSessions as a click (play time, running mark,
// log, the messages of a start that did not happen) and the game joins the
// recent row as a clicked one does.
//
//   requests.OnCommand([&](const std::string& line) {
//     return AnswerCommand(line, store.GameDataPath(), *sessions, &page);
//   });
#include <string>

#include "launcher/game_sessions.h"
#include "launcher/page_slot.h"

namespace launcher {

std::string AnswerCommand(const std::string& request, const std::string& gameDataIni, GameSessions& sessions,
                          const PageSlot* page);

}  // namespace launcher
