#pragma once
// Whether a session that ended soon after its start was a failed start, and
// what to tell the player: the cause where the output shows one Wine or the
// system gives (32-bit program without 32-bit Wine, a missing DLL, a folder
// or locale Wine cannot use, an exec format error, a missing file),
// otherwise the last lines of the output.
//
//   auto verdict = game_launch::JudgeEarlyEnd(waitStatus, log->Finish());
//   if (verdict.failed) page.ShowFailure(verdict.message);
#include <string>

namespace game_launch {

// A session shorter than this that ends with a failure is a failed start.
constexpr int kFailedStartSeconds = 10;
// The first start in a new Wine prefix creates it first (a minute on a slow
// machine): such a session's window is longer by this much.
constexpr int kNewPrefixSeconds = 180;

// The seconds within which a session that ends with a failure is a failed
// start, given the first lines of its output.
int FailedStartWindow(const std::string& firstOutput);

struct EarlyEnd {
  bool failed = false;
  std::string message;  // the player's words, when failed
};

// `waitStatus` is the first process's (as waitpid gives it); `output` the
// last of what the game wrote. A non-zero exit or a signal is a failure (Wine
// ends with one when it cannot start a program); a normal exit of a game
// that played for a few seconds is not, whatever it printed.
// `firstOutput`, the start of a long output, is searched for causes too.
EarlyEnd JudgeEarlyEnd(int waitStatus, const std::string& output, const std::string& firstOutput = "");

// The last `lines` lines of `output` (without a final empty line), with
// invalid UTF-8 replaced.
std::string LastLines(const std::string& output, int lines);

}  // namespace game_launch
