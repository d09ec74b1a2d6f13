/*
 * Bounds-checked random reads from a buffer in memory or an open regular file. Both sources put a
 * range to the same test before copying, so offsets taken from the input itself may be passed in.
 * A file's size is taken once at opening and stays the bound for later reads.
 */
#include "launcher/game_entry/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace game_entry {
namespace {

bool RangeInside(uint64_t offset, size_t length, uint64_t size) {
  // Subtracting avoids the wrap that offset + length could have: with size 100, offset 90 and
  // length 20, 20 <= 10 fails. The left test must run first, or size - offset would underflow.
  return offset <= size && length <= size - offset;
}

}  // namespace

bool MemorySource::ReadAt(uint64_t offset, void* out, size_t length) const {
  if (!RangeInside(offset, length, bytes_.size())) return false;
  if (length) std::memcpy(out, bytes_.data() + offset, length);
  return true;
}

std::optional<FileSource> FileSource::Open(const std::string& path) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer before fstat could refuse it.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
    close(fd);
    return std::nullopt;
  }
  return FileSource(fd, static_cast<uint64_t>(st.st_size));
}

// The source gives up its descriptor, so only one destructor closes it.
FileSource::FileSource(FileSource&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }

FileSource::~FileSource() {
  if (fd_ >= 0) close(fd_);
}

bool FileSource::ReadAt(uint64_t offset, void* out, size_t length) const {
  if (!RangeInside(offset, length, size_)) return false;
  auto* dest = static_cast<char*>(out);
  while (length > 0) {
    ssize_t got = pread(fd_, dest, length, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // error, or the file shrank under us
    dest += got;
    offset += static_cast<uint64_t>(got);
    length -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace game_entry
