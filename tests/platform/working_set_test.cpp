/*
 * Checks which mappings count as droppable, first on made-up smaps text and then on the running
 * process. The table tests build text with Smaps and pass it to DroppableRanges, which needs no
 * real memory. The last test maps real files, calls TrimWorkingSet and compares the resident sizes
 * that ResidentKb reads from /proc/self/smaps before and after. MakeFile and MapFile both take
 * their length from kPages and the run-time page size, so file and mapping match.
 */
#include "platform/working_set.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/support/temp_dir.h"

namespace {

using platform::DroppableRanges;

// One mapping as smaps lists it; each refused row differs from the first
// (a library's code, dropped) in the one property it names.
struct Row {
  const char* why;
  const char* perms = "r-xp";
  const char* path = "/usr/lib/libgame.so.1";
  // The same 16 kB as the whole address range in Smaps, so a default row is fully resident.
  int rssKb = 16;
  int anonymousKb = 0;
  int lockedKb = 0;
  const char* flags = "rd ex mr mw me";
  bool dropped = false;
};

// The address range is fixed: 0x4000 bytes, which is the 16 kB given as Size. The padding before
// the path stays even when the path is empty, so a row without a file still ends its header in
// spaces.
std::string Smaps(const Row& r) {
  std::ostringstream s;
  s << "7f0000000000-7f0000004000 " << r.perms << " 00002000 08:01 1234" << (*r.path ? "    " : "   ")
    << r.path << "\nSize:                 16 kB\nRss:    " << r.rssKb << " kB\nPss:    " << r.rssKb
    << " kB\nAnonymous:   " << r.anonymousKb << " kB\nLocked:   " << r.lockedKb << " kB\nVmFlags: " << r.flags
    << "\n";
  return s.str();
}

TEST(WorkingSet, OnlyUnwrittenPrivateReadOnlyFilePagesAreDropped) {
  // Designated initializers must follow the order in which Row declares its fields, so moving a
  // field there breaks these rows.
  const Row rows[] = {
      {.why = "a library's code", .dropped = true},
      {.why = "read-only data", .perms = "r--p", .flags = "rd mr mw me", .dropped = true},
      {.why = "a path with spaces", .path = "/opt/my games/lib.so", .dropped = true},
      {.why = "writable", .perms = "rw-p"},
      {.why = "written once, then made read-only (relocated data)", .perms = "r--p", .anonymousKb = 4},
      {.why = "shared", .perms = "r--s"},
      {.why = "nothing resident", .rssKb = 0},
      {.why = "locked", .lockedKb = 16},
      {.why = "a deleted file", .path = "/usr/lib/libgame.so.1 (deleted)"},
      {.why = "a memory file", .path = "/memfd:pool (deleted)"},
      {.why = "no file", .path = ""},
      {.why = "the heap", .path = "[heap]"},
      {.why = "a device", .path = "/dev/dri/card0"},
      {.why = "device memory", .flags = "rd ex mr mw me io pf"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const auto ranges = DroppableRanges(Smaps(row));
    // Fatal, because ranges[0] is read below and would not exist if a droppable row gave no range.
    ASSERT_EQ(ranges.size(), row.dropped ? 1u : 0u);
    if (!row.dropped) continue;
    EXPECT_EQ(ranges[0].begin, 0x7f0000000000u);
    EXPECT_EQ(ranges[0].end, 0x7f0000004000u);
    EXPECT_EQ(ranges[0].residentKb, 16u);
    // The identity is the header line up to the inode, without the padding and the path; the
    // permissions are part of it.
    EXPECT_EQ(ranges[0].identity,
              std::string("7f0000000000-7f0000004000 ") + row.perms + " 00002000 08:01 1234");
  }
}

TEST(WorkingSet, EachMappingIsJudgedByItsOwnLines) {
  // A kept mapping between two dropped ones: its lines do not leak into
  // its neighbours'.
  const std::string smaps = Smaps({.why = ""}) + Smaps({.why = "", .perms = "r--p", .anonymousKb = 4}) +
                            Smaps({.why = "", .path = "/usr/lib/other.so"});
  // All three mappings carry the same addresses, so a count of two also shows that equal ranges
  // are not merged.
  EXPECT_EQ(DroppableRanges(smaps).size(), 2u);
  EXPECT_TRUE(DroppableRanges("").empty());
  EXPECT_TRUE(DroppableRanges("Rss: 16 kB\nAnonymous: 0 kB\n").empty()) << "lines without a mapping";
}

constexpr size_t kPages = 32;

// A file of kPages pages, each filled with its own number.
std::string MakeFile(const testing_support::TempDir& dir, const std::string& name) {
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  std::string bytes;
  // The letters wrap after 26 pages: page 4 holds 'e', page 26 holds 'a' again.
  for (size_t i = 0; i < kPages; ++i) bytes.append(page, static_cast<char>('a' + i % 26));
  const std::string path = dir / name;
  testing_support::WriteFile(path, bytes);
  return path;
}

void* MapFile(const std::string& path, int protection) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  const size_t size = kPages * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  // MAP_PRIVATE allows PROT_WRITE on a descriptor opened read-only, since writes go to private
  // copies. The mapping outlives the descriptor, and the caller unmaps it.
  void* at = ::mmap(nullptr, size, protection, MAP_PRIVATE, fd, 0);
  ::close(fd);
  EXPECT_NE(at, MAP_FAILED);
  return at;
}

// The resident KiB of this process's mapping that starts at `at`.
size_t ResidentKb(const void* at) {
  std::ifstream smaps("/proc/self/smaps");
  std::ostringstream start;
  // The dash ends the match, so a longer address that begins with the same digits is not taken for
  // this one.
  start << std::hex << reinterpret_cast<uintptr_t>(at) << "-";
  bool mine = false;
  for (std::string line; std::getline(smaps, line);) {
    // In a header the first space comes before the first colon (in "08:01"); in a field line such
    // as "Rss: 16 kB" the colon comes first. Each header sets the flag anew, so another mapping's
    // Rss is not read.
    if (line.find('-') != std::string::npos && line.find(':') > line.find(' '))
      mine = line.rfind(start.str(), 0) == 0;
    else if (mine && line.rfind("Rss:", 0) == 0) return std::stoul(line.substr(4));
  }
  // Also the answer when no mapping starts there, so a zero means something only if the size was
  // seen to be nonzero before.
  return 0;
}

// The trim lets go of a read-only file mapping's pages, which read back the
// same, and keeps what the process wrote: a private copy of a file's page
// made read-only afterwards (as relocated data is) and its own memory.
TEST(WorkingSet, TrimDropsCleanFilePagesAndKeepsWrittenOnes) {
  testing_support::TempDir dir;
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const size_t size = kPages * page;
  const std::string code = MakeFile(dir, "code.bin"), data = MakeFile(dir, "data.bin");

  auto* clean = static_cast<const char*>(MapFile(code, PROT_READ));
  long sum = 0;
  // Reading one byte per page brings the whole mapping into memory.
  for (size_t i = 0; i < kPages; ++i) sum += clean[i * page];
  auto* written = static_cast<char*>(MapFile(data, PROT_READ | PROT_WRITE));
  // Copy-on-write gives this page a private copy while the file keeps its 'd', so dropping the
  // page would lose the 'X'.
  written[3 * page] = 'X';
  ASSERT_EQ(::mprotect(written, size, PROT_READ), 0);
  auto* own =
      static_cast<char*>(::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(own, MAP_FAILED);
  std::memset(own, 'Z', size);
  ASSERT_EQ(ResidentKb(clean), size / 1024);

  const auto trimmed = platform::TrimWorkingSet();
  ASSERT_TRUE(trimmed) << trimmed.reason();
  // A lower bound, since other mappings of the process, such as its libraries, may be dropped as
  // well.
  EXPECT_GE(trimmed.value().droppedKb, size / 1024);
  EXPECT_EQ(trimmed.value().firstFailure, "");

  // Measured before the loop below, whose reads bring the pages back in.
  EXPECT_EQ(ResidentKb(clean), 0u) << "the clean file pages are let go";
  long again = 0;
  for (size_t i = 0; i < kPages; ++i) again += clean[i * page];
  EXPECT_EQ(again, sum) << "and read back the same";
  EXPECT_EQ(written[3 * page], 'X') << "a written page is kept";
  EXPECT_EQ(written[4 * page], 'a' + 4);
  EXPECT_EQ(own[size - 1], 'Z') << "the process's own memory is kept";
  ::munmap(const_cast<char*>(clean), size);
  ::munmap(written, size);
  ::munmap(own, size);
}

}  // namespace
