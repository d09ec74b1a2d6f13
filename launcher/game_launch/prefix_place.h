#pragma once
// Whether a folder can take a game's Wine prefix, checked before Wine is
// let loose on it. Wine makes a prefix wherever it is told: inside another
// prefix (its drive_c, say) it would grow a second Windows tree that the
// first one's programs see and may delete, and on a read-only or full disk
// wineboot stops half-way and leaves a prefix every later start trips over.
//
//   const std::string problem = game_launch::PrefixPlaceProblem(prefix, PrefixesFolder());
//   if (!problem.empty()) page.AlertBox(problem);  // the user's words, already logged
#include <cstdint>
#include <string>

namespace game_launch {

// What the file system says of the place, for the decision.
struct PrefixPlace {
  std::string enclosingPrefix;      // the prefix that holds the folder, or ""
  bool writable = true;             // the folder, or its nearest existing parent
  bool ready = false;               // Wine has made the prefix already
  uint64_t freeBytes = UINT64_MAX;  // for this user, on the folder's disk
};

// Room Wine needs to make a prefix (a fresh one of Wine 8 takes ~700 MB)
// and to run in one it made (its registry is written back at the end).
inline constexpr uint64_t kRoomToMakePrefix = 768ull << 20;
inline constexpr uint64_t kRoomToRunPrefix = 16ull << 20;

// Looks at `prefix` (absolute, "~/" expanded): a folder above it that is a
// prefix (it has Wine's system.reg, or it is one the launcher made directly
// in `prefixesFolder`), whether it can be written and the free room.
PrefixPlace ProbePrefixPlace(const std::string& prefix, const std::string& prefixesFolder);

// The user's words for what is wrong with `place`, "" when nothing is.
std::string PrefixPlaceProblem(const PrefixPlace& place);

// Both, logging the refusal with the folder; "" when the place is fine.
std::string PrefixPlaceProblem(const std::string& prefix, const std::string& prefixesFolder);

}  // namespace game_launch
