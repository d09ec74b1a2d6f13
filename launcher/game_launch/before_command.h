#pragma once
// The command a game's settings run before its start ("Before"): started
// with the game's folder and variables, and waited for on the main loop,
// never on it. Its success lets the start go on; a failure, or a command
// still running after the limit (ended then, with what it started), refuses
// the start with the reason.
//
//   game_launch::RunBeforeCommand(check.before, folder, env, 60, [=](const std::string& failure) {
//     if (failure.empty()) sessions->Run(id, path, launch);
//     else page.AlertBox(UiText(TextId::LaunchBeforeFailed) + failure);
//   });
#include <functional>
#include <string>
#include <vector>

namespace game_launch {

constexpr unsigned kBeforeLimitSeconds = 60;

// `done` gets "" on success, else the reason in the user's words ("exit
// status 3", "no end after 60 s", the system's error).
void RunBeforeCommand(const std::vector<std::string>& argv, const std::string& folder,
                      const std::vector<std::string>& environment, unsigned limitSeconds,
                      std::function<void(const std::string& failure)> done);

// The command run after the game ended ("After"): started and left to itself;
// a failure to start it is logged.
void RunAfterCommand(const std::vector<std::string>& argv, const std::string& folder,
                     const std::vector<std::string>& environment);

}  // namespace game_launch
