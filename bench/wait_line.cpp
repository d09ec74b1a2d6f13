// Waits, without using the CPU, until a file holds a line that matches a
// pattern, and prints that line. The benchmarks that time a program's start
// wait this way for the figure the program reports: a shell loop that reads
// the file every few milliseconds forks two processes each time, and on a
// two-core machine that load competes with the very start it measures.
//
//   bench_wait_line FILE PATTERN SECONDS
//
// PATTERN is a POSIX extended regular expression. Prints the first matching
// whole line (one that ends in a newline) and exits 0; exits 1 when none came
// within SECONDS, 2 on bad usage.
// The file may not exist yet: its folder is watched (inotify), so a file
// written in place or renamed into place is seen alike.
#include <poll.h>
#include <regex.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

// Only whole lines count: a line still being written (no newline yet) could
// match with part of its text, say the first digits of a time.
std::optional<std::string> MatchingLine(const std::string& file, const regex_t& pattern) {
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  for (size_t begin = 0, end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
    const std::string line = text.substr(begin, end - begin);
    if (regexec(&pattern, line.c_str(), 0, nullptr, 0) == 0) return line;
  }
  return std::nullopt;
}

std::string FolderOf(const std::string& file) {
  const auto slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s FILE PATTERN SECONDS\n", argv[0]);
    return 2;
  }
  const std::string file = argv[1];
  regex_t pattern;
  if (regcomp(&pattern, argv[2], REG_EXTENDED | REG_NOSUB) != 0) {
    std::fprintf(stderr, "%s: bad pattern: %s\n", argv[0], argv[2]);
    return 2;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[3]));

  // Watch first, then look: a line written in between is still seen.
  const int watch = inotify_init1(IN_CLOEXEC);
  if (watch < 0 || inotify_add_watch(watch, FolderOf(file).c_str(),
                                     IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE) < 0) {
    std::perror("inotify");
    return 2;
  }
  for (;;) {
    if (auto line = MatchingLine(file, pattern)) {
      std::printf("%s\n", line->c_str());
      return 0;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return 1;
    pollfd fd{watch, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left.count())) > 0) {
      char events[4096];
      if (read(watch, events, sizeof events) < 0) return 2;  // drained; what changed is read above
    }
  }
}
