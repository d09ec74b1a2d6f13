#include "platform/working_set.h"

#include <glib.h>
#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <unordered_set>

namespace platform {
namespace {

// The first `count` words of a line, joined by single spaces.
std::string FirstWords(std::string_view line, int count) {
  std::string words;
  size_t at = 0;
  for (int i = 0; i < count; ++i) {
    at = line.find_first_not_of(' ', at);
    if (at == std::string_view::npos) return {};
    const size_t end = std::min(line.find(' ', at), line.size());
    if (i > 0) words += ' ';
    words.append(line.substr(at, end - at));
    at = end;
  }
  return words;
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  for (size_t at = line.find_first_not_of(' '); at != std::string_view::npos;
       at = line.find_first_not_of(' ', at)) {
    const size_t end = std::min(line.find(' ', at), line.size());
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

uintptr_t Hex(std::string_view text) {
  uintptr_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return value;
}

size_t Number(std::string_view text) {
  size_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// One mapping of smaps while it is read.
struct Mapping {
  DroppableRange range;
  std::string_view perms, path;
  size_t anonymousKb = 0, lockedKb = 0;
  bool deviceOrPinned = false;  // VmFlags: device memory, hugetlb, locked or writable/shared

  bool Droppable() const {
    if (range.residentKb == 0 || anonymousKb > 0 || lockedKb > 0 || deviceOrPinned) return false;
    if (perms.size() != 4 || perms[1] == 'w' || perms[3] != 'p') return false;
    // A file of its own, still there: no "[heap]", no memfd or deleted file.
    if (path.empty() || path[0] != '/' || path.rfind("/dev/", 0) == 0) return false;
    return path.find(" (deleted)") == std::string_view::npos;
  }
};

bool IsHeader(std::string_view line) {
  const size_t space = line.find(' ');
  const std::string_view first = line.substr(0, space);
  return !first.empty() && first.back() != ':' && first.find('-') != std::string_view::npos;
}

}  // namespace

std::vector<DroppableRange> DroppableRanges(std::string_view smaps) {
  std::vector<DroppableRange> ranges;
  Mapping current;
  bool open = false;
  auto close = [&] {
    if (open && current.Droppable()) ranges.push_back(current.range);
    open = false;
  };
  for (size_t at = 0; at < smaps.size();) {
    const size_t end = std::min(smaps.find('\n', at), smaps.size());
    const std::string_view line = smaps.substr(at, end - at);
    at = end + 1;
    if (IsHeader(line)) {
      close();
      const auto words = Words(line);
      if (words.size() < 5) continue;
      current = Mapping{};
      const size_t dash = words[0].find('-');
      current.range.begin = Hex(words[0].substr(0, dash));
      current.range.end = Hex(words[0].substr(dash + 1));
      current.range.identity = FirstWords(line, 5);
      current.perms = words[1];
      // The path is the rest of the line after the inode (it may hold spaces).
      const size_t afterInode = static_cast<size_t>(words[4].data() - line.data()) + words[4].size();
      const size_t path = line.find_first_not_of(' ', afterInode);
      current.path = path == std::string_view::npos ? std::string_view() : line.substr(path);
      open = current.range.end > current.range.begin;
      continue;
    }
    if (!open) continue;
    const auto words = Words(line);
    if (words.size() < 2) continue;
    if (words[0] == "Rss:") current.range.residentKb = Number(words[1]);
    else if (words[0] == "Anonymous:") current.anonymousKb = Number(words[1]);
    else if (words[0] == "Locked:") current.lockedKb = Number(words[1]);
    else if (words[0] == "VmFlags:")
      for (const std::string_view flag : words)
        if (flag == "wr" || flag == "sh" || flag == "lo" || flag == "io" || flag == "pf" || flag == "ht")
          current.deviceOrPinned = true;
  }
  close();
  return ranges;
}

Result<WorkingSetTrim> TrimWorkingSet() {
  malloc_trim(0);
  g_autofree char* smaps = nullptr;
  gsize size = 0;
  g_autoptr(GError) error = nullptr;
  if (!g_file_get_contents("/proc/self/smaps", &smaps, &size, &error))
    return Failure(std::string("this process's mappings cannot be read: ") + error->message);
  const std::vector<DroppableRange> ranges = DroppableRanges(std::string_view(smaps, size));

  // Reading smaps walks every page table and takes a while; the mappings as
  // they are now (maps is quick to read) decide.
  g_autofree char* maps = nullptr;
  if (!g_file_get_contents("/proc/self/maps", &maps, &size, &error))
    return Failure(std::string("this process's mappings cannot be read: ") + error->message);
  std::unordered_set<std::string> current;
  const std::string_view mapsText(maps, size);
  for (size_t at = 0; at < mapsText.size();) {
    const size_t end = std::min(mapsText.find('\n', at), mapsText.size());
    current.insert(FirstWords(mapsText.substr(at, end - at), 5));
    at = end + 1;
  }

  WorkingSetTrim trim;
  for (const DroppableRange& range : ranges) {
    if (!current.count(range.identity)) {
      ++trim.changedRanges;
      continue;
    }
    // Not MADV_PAGEOUT: it skips the pages other processes map too (most of
    // a shared library's) and takes the rest out of the page cache, to be
    // read from the disk again when the window shows. MADV_COLD leaves the
    // pages mapped.
    if (::madvise(reinterpret_cast<void*>(range.begin), range.end - range.begin, MADV_DONTNEED) != 0) {
      if (trim.firstFailure.empty())
        trim.firstFailure = range.identity + ": " + Failure::FromErrno("madvise").reason();
      continue;
    }
    trim.droppedKb += range.residentKb;
    ++trim.ranges;
  }
  return trim;
}

}  // namespace platform
