#pragma once
// Keeping the disk usable while the bridge writes files that a page asked
// for (unpacked archives, downloads): a write that would leave less than a
// reserve free is refused, and an archive entry that expands beyond any
// plausible ratio is refused before it is written.
//
//   if (!services::RoomFor(fd, chunk.size())) { services::DiscardPartial(fd, 0); ... }
#include <cstdint>

namespace services {

// The free space that must stay: 64 MB, or a tenth of the file system when
// that is smaller (a small disk keeps a small reserve).
inline constexpr uint64_t kDiskReserve = 64ull << 20;
uint64_t DiskReserveOf(uint64_t fileSystemSize);

// Whether `bytes` more can be written to the file system of `fd` and still
// leave the reserve free. True when the free space cannot be learned.
bool RoomFor(int fd, uint64_t bytes);

// Whether an archive entry of `packed` bytes may expand to `unpacked`:
// entries over 100 MB that expand more than 1,000 times are bombs.
bool PlausibleExpansion(uint64_t packed, uint64_t unpacked);

// Gives back what a refused write put into the open file `fd`: cuts it to
// `keepBytes`, and removes the file when nothing of it is to be kept.
void DiscardPartial(int fd, uint64_t keepBytes);

}  // namespace services
