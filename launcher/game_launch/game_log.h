#pragma once
// The output of each start of a game, in a file of the game's own: what the
// game (and Wine) writes to its standard output and error is read by a
// thread of the log through a pipe, so that neither the game nor the UI ever
// waits for the disk. Each file keeps at most `cap` bytes (the rest is read
// and dropped: a game that writes without end fills no disk); the last five
// starts are kept ("Game12.log" the latest, then "Game12.1.log" …
// "Game12.4.log"). The last lines stay in memory for the message of a failed
// start.
//
//   auto log = game_launch::GameLog::Start(game_launch::GameLogFolder(), "12", "command …\n");
//   if (log) options.outputFd = log.value()->WriteEnd();
//   … started …
//   log.value()->CloseWriteEnd();
//   … session ended …
//   std::string last = log.value()->Finish();
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/result.h"

namespace game_launch {

// $XDG_STATE_HOME/Tavoro/Velto/logs (~/.local/state/…), without a final "/".
std::string GameLogFolder();

// The file of the latest start of game `id` in `folder` (it may not exist).
// An id other than digits, letters, "-" and "_" is written in hex, so that
// no id names a file elsewhere.
std::string LatestGameLogPath(const std::string& folder, const std::string& id);

class GameLog {
 public:
  static constexpr size_t kCap = 1 << 20;
  static constexpr int kKeptStarts = 5;

  // Makes the folder, moves the older logs down one place and starts the
  // new file with `header`. The failure names the file and the system's
  // error.
  static platform::Result<std::unique_ptr<GameLog>> Start(const std::string& folder, const std::string& id,
                                                          const std::string& header, size_t cap = kCap);
  ~GameLog();
  GameLog(const GameLog&) = delete;
  GameLog& operator=(const GameLog&) = delete;

  // The pipe's writing end for the started program (-1 once closed).
  int WriteEnd() const { return writeFd_; }
  // Once the program has started (or failed to), the launcher's copy goes.
  void CloseWriteEnd();
  // Reads what is already in the pipe, stops the reader and returns the
  // last lines of the output (at most 64 KiB). Later calls return
  // the same text.
  std::string Finish();
  const std::string& Path() const { return path_; }
  // The first few kilobytes of the output (valid once Finish returned).
  const std::string& FirstLines() const { return head_; }

 private:
  GameLog(std::string path, int file, int readFd, int writeFd, int stopFd, size_t cap);
  void Read();
  void Take(const char* data, size_t size);

  std::string path_;
  int file_ = -1, readFd_ = -1, writeFd_ = -1, stopRead_ = -1, stopWrite_ = -1;
  size_t cap_ = kCap;
  size_t written_ = 0;
  bool cut_ = false;
  std::mutex tailLock_;
  std::string tail_;
  std::string head_;
  std::thread reader_;
  bool finished_ = false;
  std::string lastLines_;
};

}  // namespace game_launch
