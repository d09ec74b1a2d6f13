#pragma once
// Makes a program that waits in the background small, as a desktop trims
// the working set of a program minimised to its tray: the allocator gives
// its free memory back (malloc_trim), and the process lets go of its
// resident pages of files mapped read-only that it never wrote (program and
// library code, read-only data such as a library's tables). Those pages
// leave this process only, not the page cache: a later touch maps them
// again from there without reading the disk, and other processes that map
// them keep them. Pages the process wrote (a library's relocated data, a
// writable, shared or locked mapping) are never dropped: that would lose
// what was written.
//
//   if (auto trimmed = platform::TrimWorkingSet(); !trimmed)
//     g_message("the working set stays: %s", trimmed.reason().c_str());
//   else
//     g_debug("%zu KiB of file pages let go", trimmed.value().droppedKb);
//
// Call it on the thread that maps and unmaps files of its own (the UI
// thread: fonts, icon caches): each range is checked against the current
// mappings just before it is dropped, and no other thread of this program
// replaces a file mapping by memory of its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace platform {

// A mapping whose resident pages may be dropped, as /proc/PID/smaps lists it.
struct DroppableRange {
  uintptr_t begin = 0, end = 0;
  size_t residentKb = 0;
  std::string identity;  // "begin-end perms offset device inode", as the maps line starts
};

// The mappings of a smaps text that may be dropped: a regular file (not
// deleted) mapped private and not writable, with resident pages and no
// anonymous (written) ones, neither locked nor a device's memory.
std::vector<DroppableRange> DroppableRanges(std::string_view smaps);

struct WorkingSetTrim {
  size_t droppedKb = 0;      // resident before the drop, in the ranges let go
  size_t ranges = 0;         // ranges let go
  size_t changedRanges = 0;  // no longer mapped as they were listed: kept
  std::string firstFailure;  // a range the kernel refused, with the reason ("" when none)
};

// Trims this process (see above). A failure when its mappings cannot be read.
Result<WorkingSetTrim> TrimWorkingSet();

}  // namespace platform
