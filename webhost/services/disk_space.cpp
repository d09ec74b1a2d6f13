/*
 * Measures the free space behind an open descriptor and takes back bytes that no longer fit. The
 * functions share no state, so the order is the caller's: RoomFor before a write, DiscardPartial
 * once space has run out.
 */
#include "webhost/services/disk_space.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace services {

uint64_t DiskReserveOf(uint64_t fileSystemSize) { return std::min(kDiskReserve, fileSystemSize / 10); }

bool RoomFor(int fd, uint64_t bytes) {
  struct statvfs fs {};
  if (::fstatvfs(fd, &fs) != 0 || fs.f_frsize == 0) return true;
  const uint64_t unit = fs.f_frsize;
  const uint64_t free = static_cast<uint64_t>(fs.f_bavail) * unit;
  const uint64_t reserve = DiskReserveOf(static_cast<uint64_t>(fs.f_blocks) * unit);
  // The first test keeps the unsigned subtraction from wrapping: 50 MB free against a 64 MB
  // reserve would otherwise become a huge number and pass.
  return free >= reserve && free - reserve >= bytes;
}

bool PlausibleExpansion(uint64_t packed, uint64_t unpacked) {
  constexpr uint64_t kLargeEntry = 100ull << 20;
  constexpr uint64_t kMaxRatio = 1000;
  if (unpacked <= kLargeEntry) return true;
  return unpacked / std::max<uint64_t>(packed, 1) <= kMaxRatio;
}

void DiscardPartial(int fd, uint64_t keepBytes) {
  if (::ftruncate(fd, static_cast<off_t>(keepBytes)) != 0 || keepBytes > 0) return;
  // The descriptor's own path: the file this write created, not a name
  // that could meanwhile mean another file.
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  // readlink adds no terminator, so one byte stays free for it.
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  if (n <= 0 || path[0] != '/') return;
  path[n] = '\0';
  ::unlink(path);
}

}  // namespace services
