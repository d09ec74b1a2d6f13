// Keeps a log of play sessions, one JSON object per line, in a file beside the game data. LogPlay
// appends a line under a file lock and, once the file has passed its limit, lets Trim cut it down
// to the newest lines. ReadPlayLog returns the text up to the last newline, so a half-written
// record at the end is not handed out. A line that was cut off is closed by the next append.
#define G_LOG_DOMAIN "Velto"
#include "launcher/game_launch/play_log.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/file_lock.h"
#include "platform/paths.h"

namespace game_launch {
namespace {

// LogPlay writes the id into its JSON without escaping, which works because neither quotes nor
// backslashes pass this check.
bool IsGameId(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    if (!g_ascii_isalnum(c) && c != '-' && c != '_') return false;
  }
  return true;
}

// The file's text, "" when it cannot be read.
std::string ReadAll(const std::string& path) {
  g_autofree gchar* text = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &text, &length, nullptr)) return "";
  return std::string(text, length);
}

// Only whole lines: a last line a crash cut off is left out.
std::string WholeLines(const std::string& text) {
  const size_t end = text.rfind('\n');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// Keeps the newest whole lines, at most half of the limit.
bool Trim(const std::string& path) {
  const std::string lines = WholeLines(ReadAll(path));
  size_t from = lines.size() > kPlayLogLimit / 2 ? lines.size() - kPlayLogLimit / 2 : 0;
  if (from > 0) {
    // The search starts one byte early, so that a line beginning exactly at "from" is kept. With
    // "aa\nbb\ncc\n" and room for 6 bytes, from is 3, the newline at 2 is found and "bb\ncc\n"
    // stays. With room for 5, from is 4, the next newline is at 5 and only "cc\n" stays.
    const size_t next = lines.find('\n', from - 1);
    from = next == std::string::npos ? lines.size() : next + 1;
  }
  return platform::WriteFileAtomically(path, std::string_view(lines).substr(from));
}

}  // namespace

std::string PlayLogPath(const std::string& gameDataIni) {
  const size_t slash = gameDataIni.rfind('/');
  return (slash == std::string::npos ? std::string() : gameDataIni.substr(0, slash + 1)) + "PlayLog.jsonl";
}

bool LogPlay(const std::string& gameDataIni, const std::string& id, int64_t start, int64_t seconds) {
  if (!IsGameId(id) || seconds < 0) {
    g_warning("play log: session of game \"%s\" not logged", id.c_str());
    return false;
  }
  const std::string path = PlayLogPath(gameDataIni);
  // Held until the function returns, so it covers the trimming as well: Trim reads the whole file
  // and writes it back, and a line appended in between would be lost.
  platform::FileLock lock(path);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    g_warning("play log %s: %s", path.c_str(), std::strerror(errno));
    return false;
  }
  std::string line = "{\"game\":\"" + id + "\",\"start\":" + std::to_string(start) +
                     ",\"seconds\":" + std::to_string(seconds) + "}\n";
  struct stat st = {};
  char last = '\n';
  // The leading newline leaves the cut-off piece on a line of its own, so the new record stays
  // whole. Whoever reads the log can therefore meet a line that is not complete JSON.
  if (::fstat(fd, &st) == 0 && st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n')
    line.insert(0, "\n");  // after a line a crash cut off
  const ssize_t written = ::write(fd, line.data(), line.size());
  // Saved at once, because close may change errno before the message is made.
  const int writeError = errno;
  ::close(fd);
  if (written != static_cast<ssize_t>(line.size())) {
    g_warning("play log %s: %s", path.c_str(), written < 0 ? std::strerror(writeError) : "short write");
    return false;
  }
  // st holds the size from before the write, hence the added line length. The session is already
  // stored by now, so a failed trim is only logged and the call still succeeds.
  if (static_cast<size_t>(st.st_size) + line.size() > kPlayLogLimit && !Trim(path)) {
    g_warning("play log %s: could not be trimmed", path.c_str());
  }
  return true;
}

std::string ReadPlayLog(const std::string& gameDataIni) {
  return WholeLines(ReadAll(PlayLogPath(gameDataIni)));
}

}  // namespace game_launch
