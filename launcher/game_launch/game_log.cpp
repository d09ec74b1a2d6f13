#define G_LOG_DOMAIN "Velto"

#include "launcher/game_launch/game_log.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace game_launch {
namespace {

// What stays in memory for the message of a failed start: Wine's own error
// may be followed by many lines of the prefix's other programs.
constexpr size_t kTailBytes = 64 * 1024;
// What Finish reads at most after the game's end: a daemon of the game that
// keeps writing must not hold the UI thread.
constexpr size_t kDrainBytes = 256 * 1024;

bool PlainId(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (const char c : id)
    if (!g_ascii_isalnum(c) && c != '-' && c != '_') return false;
  return true;
}

std::string FileStem(const std::string& folder, const std::string& id) {
  std::string name = id;
  if (!PlainId(id)) {
    static const char kHex[] = "0123456789abcdef";
    name = "x";
    for (const unsigned char c : id.substr(0, 64)) name += {kHex[c >> 4], kHex[c & 15]};
  }
  return folder + "/Game" + name;
}

std::string NumberedPath(const std::string& stem, int place) {
  return place == 0 ? stem + ".log" : stem + "." + std::to_string(place) + ".log";
}

void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a full disk: the rest of this start's log is lost, the game goes on
    data += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace

std::string GameLogFolder() {
  g_autofree gchar* folder = g_build_filename(g_get_user_state_dir(), "Tavoro", "Velto", "logs", nullptr);
  return folder;
}

std::string LatestGameLogPath(const std::string& folder, const std::string& id) {
  return NumberedPath(FileStem(folder, id), 0);
}

platform::Result<std::unique_ptr<GameLog>> GameLog::Start(const std::string& folder, const std::string& id,
                                                          const std::string& header, size_t cap) {
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
    return platform::Failure::FromErrno("cannot create the log folder " + folder, errno);
  const std::string stem = FileStem(folder, id);
  for (int place = kKeptStarts - 1; place > 0; --place)
    ::rename(NumberedPath(stem, place - 1).c_str(), NumberedPath(stem, place).c_str());
  const std::string path = NumberedPath(stem, 0);
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file < 0) return platform::Failure::FromErrno("cannot write the log " + path, errno);
  int output[2], stop[2];
  if (::pipe2(output, O_CLOEXEC) != 0) {
    const int error = errno;
    ::close(file);
    return platform::Failure::FromErrno("no pipe for the log " + path, error);
  }
  if (::pipe2(stop, O_CLOEXEC) != 0) {
    const int error = errno;
    ::close(file);
    ::close(output[0]);
    ::close(output[1]);
    return platform::Failure::FromErrno("no pipe for the log " + path, error);
  }
  ::fcntl(output[0], F_SETFL, O_NONBLOCK);
  WriteAll(file, header.data(), header.size());
  std::unique_ptr<GameLog> log(new GameLog(path, file, output[0], output[1], stop[1], cap));
  log->stopRead_ = stop[0];
  log->written_ = header.size();
  log->reader_ = std::thread([raw = log.get()] { raw->Read(); });
  return log;
}

GameLog::GameLog(std::string path, int file, int readFd, int writeFd, int stopFd, size_t cap)
    : path_(std::move(path)),
      file_(file),
      readFd_(readFd),
      writeFd_(writeFd),
      stopWrite_(stopFd),
      cap_(cap) {}

GameLog::~GameLog() {
  Finish();
  CloseWriteEnd();
}

void GameLog::CloseWriteEnd() {
  if (writeFd_ >= 0) ::close(writeFd_);
  writeFd_ = -1;
}

void GameLog::Take(const char* data, size_t size) {
  const size_t kept = written_ < cap_ ? std::min(size, cap_ - written_) : 0;
  if (kept > 0) {
    WriteAll(file_, data, kept);
    written_ += kept;
  }
  if (kept < size && !cut_) {
    cut_ = true;
    static const char kCut[] = "\n[… the rest of the output is not kept: the log is full]\n";
    WriteAll(file_, kCut, sizeof kCut - 1);
  }
  std::lock_guard<std::mutex> lock(tailLock_);
  if (head_.size() < kTailBytes) head_.append(data, std::min(size, kTailBytes - head_.size()));
  if (size >= kTailBytes) {
    tail_.assign(data + size - kTailBytes, kTailBytes);
  } else {
    tail_.append(data, size);
    if (tail_.size() > kTailBytes) tail_.erase(0, tail_.size() - kTailBytes);
  }
}

// The reader thread: everything the game writes is read at once (the game
// never waits on a full pipe); past the cap it is only counted out.
void GameLog::Read() {
  char buffer[64 * 1024];
  for (;;) {
    pollfd fds[2] = {{readFd_, POLLIN, 0}, {stopRead_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents) {
      // Finish: what is already written, up to a limit, then stop.
      size_t drained = 0;
      ssize_t n;
      while (drained < kDrainBytes && (n = ::read(readFd_, buffer, sizeof buffer)) > 0) {
        Take(buffer, static_cast<size_t>(n));
        drained += static_cast<size_t>(n);
      }
      break;
    }
    const ssize_t n = ::read(readFd_, buffer, sizeof buffer);
    if (n > 0) Take(buffer, static_cast<size_t>(n));
    else if (n == 0) break;  // every writer has gone
    else if (errno != EAGAIN && errno != EINTR) break;
  }
}

std::string GameLog::Finish() {
  if (finished_) return lastLines_;
  finished_ = true;
  const char stop = 1;
  while (::write(stopWrite_, &stop, 1) < 0 && errno == EINTR) {
  }
  if (reader_.joinable()) reader_.join();
  for (const int fd : {readFd_, stopRead_, stopWrite_, file_})
    if (fd >= 0) ::close(fd);
  readFd_ = stopRead_ = stopWrite_ = file_ = -1;
  std::lock_guard<std::mutex> lock(tailLock_);
  lastLines_ = tail_;
  return lastLines_;
}

}  // namespace game_launch
