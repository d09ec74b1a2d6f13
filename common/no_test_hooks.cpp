// The test switches of the installed programs: every one off. The programs
// that `cmake --install` and the Debian package carry are linked with this
// file in place of test_hooks.cpp (cmake/Install.cmake), so that no variable
// of a player's environment adds a script to the launcher's own pages, kills
// the updater or sends the programs to another server.
#include "common/test_hooks.h"

namespace common::test_hooks {

std::string PageScript() { return {}; }
std::string UpdateKillStep() { return {}; }
bool HttpInitFails() { return false; }
std::string MessageBoxLog() { return {}; }
bool MessageBoxAnswersCancel() { return false; }
std::optional<std::string> ToolsScheme() { return std::nullopt; }
std::optional<std::string> ToolsHost() { return std::nullopt; }
std::optional<std::string> ToolsPort() { return std::nullopt; }
std::optional<std::string> AdHost() { return std::nullopt; }
std::optional<std::string> Bubblewrap() { return std::nullopt; }
bool WebProcessFailsInSandbox() { return false; }
std::optional<std::string> HiddenSeconds() { return std::nullopt; }
std::optional<std::string> UpdatePublicKey() { return std::nullopt; }
std::string ResourceLog() { return {}; }

}  // namespace common::test_hooks
