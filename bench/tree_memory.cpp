// The memory of a process tree as if nothing else ran on the machine: each
// resident page mapped by the tree is counted once, however many processes
// of the tree (or outside it) map it. This is the tree's proportional set
// size (PSS) on a machine where no other program maps the same libraries;
// unlike PSS read on a busy machine it does not drop when another program
// with the same libraries starts, so two runs can be compared.
//
//   bench_tree_memory PID...
//
// Prints the resident KiB of those processes (their descendants are the
// caller's to list), counted that way. Reading the pages' frame numbers
// needs CAP_SYS_ADMIN; without it nothing is printed and the exit status is
// 3, so that a script falls back to PSS.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

struct Range {
  uint64_t begin, end;
};

// The address ranges of PID that have resident pages (from smaps).
std::vector<Range> ResidentRanges(const std::string& pid) {
  std::vector<Range> ranges;
  std::ifstream smaps("/proc/" + pid + "/smaps");
  std::string line;
  Range current{0, 0};
  while (std::getline(smaps, line)) {
    unsigned long long begin = 0, end = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx ", &begin, &end) == 2 && line.find(':') > line.find(' ')) {
      current = {begin, end};
    } else if (line.rfind("Rss:", 0) == 0) {
      unsigned long long kb = 0;
      std::sscanf(line.c_str() + 4, "%llu", &kb);
      if (kb > 0) ranges.push_back(current);
    }
  }
  return ranges;
}

// Adds the frame numbers of PID's resident pages; false when the frame
// numbers cannot be read (they read as 0 without the capability).
bool AddFrames(const std::string& pid, std::unordered_set<uint64_t>& frames, bool& sawFrame) {
  int fd = open(("/proc/" + pid + "/pagemap").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;  // the process has gone
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  std::vector<uint64_t> entries(4096);
  for (const Range& r : ResidentRanges(pid)) {
    for (uint64_t addr = r.begin; addr < r.end;) {
      uint64_t count = std::min<uint64_t>(entries.size(), (r.end - addr) / page);
      ssize_t got = pread(fd, entries.data(), count * 8, static_cast<off_t>(addr / page * 8));
      if (got <= 0) break;
      for (ssize_t i = 0; i < got / 8; ++i) {
        uint64_t e = entries[i];
        if (!(e >> 63 & 1)) continue;  // not present (swapped pages are not resident)
        uint64_t frame = e & ((1ULL << 55) - 1);
        if (frame == 0) {
          close(fd);
          return false;
        }
        sawFrame = true;
        frames.insert(frame);
      }
      addr += static_cast<uint64_t>(got / 8) * page;
    }
  }
  close(fd);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PID...\n", argv[0]);
    return 2;
  }
  std::unordered_set<uint64_t> frames;
  frames.reserve(1 << 17);
  bool sawFrame = false;
  for (int i = 1; i < argc; ++i)
    if (!AddFrames(argv[i], frames, sawFrame)) return 3;
  if (!sawFrame) return 3;
  std::printf("%llu\n", static_cast<unsigned long long>(frames.size() * sysconf(_SC_PAGESIZE) / 1024));
  return 0;
}
