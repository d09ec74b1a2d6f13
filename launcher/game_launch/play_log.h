#pragma once
// The play log: one JSON line per ended session of a library game,
//   {"game":"12","start":1797226400,"seconds":3600}
// in PlayLog.jsonl beside GameData.ini (the state folder), for the page's
// statistics. A session is appended with one write of its whole line, so a
// crash leaves at most a last line without its newline, which readers skip
// and the next append starts after. The file is kept under kPlayLogLimit:
// past it, it is replaced (atomically) by its newest whole lines, up to half
// of that. Appends and trims hold the file's lock (platform/file_lock.h).
//
//   game_launch::LogPlay(gameDataIni, "12", endedAt - seconds, seconds);
//   std::string lines = game_launch::ReadPlayLog(gameDataIni);
#include <cstddef>
#include <cstdint>
#include <string>

namespace game_launch {

inline constexpr size_t kPlayLogLimit = 512 * 1024;

std::string PlayLogPath(const std::string& gameDataIni);

// Appends one session; false (logged once) when it could not be written or
// the id is not a game id (letters, digits, '-' and '_').
bool LogPlay(const std::string& gameDataIni, const std::string& id, int64_t start, int64_t seconds);

// The log's whole lines (each ending in a newline); "" when there is none.
std::string ReadPlayLog(const std::string& gameDataIni);

}  // namespace game_launch
