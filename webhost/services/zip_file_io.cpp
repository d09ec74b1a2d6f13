/*
 * Gives minizip its file callbacks over one read-only descriptor per opened archive. Open creates
 * the BufferedFile that comes back as the stream in the later calls; Seek only moves its position,
 * and Read does the file access through ReadAt. A failed pread is not an error code from Read: it
 * shows as a short count, and TestError reports it. Close frees the stream, so no callback may use
 * it afterwards.
 */
#include "webhost/services/zip_file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

namespace services {
namespace {

// Large enough that whole entries of a typical archive are read in one call.
constexpr size_t kReadAhead = 256 * 1024;

struct BufferedFile {
  int fd = -1;
  uint64_t size = 0;
  uint64_t position = 0;
  // Set by ReadAt and not cleared again, so a read error stays visible to TestError until Close.
  bool failed = false;
  std::unique_ptr<char[]> buffer;
  uint64_t bufferStart = 0;
  size_t bufferLength = 0;
};

// pread of up to `size` bytes; short only at the end of the file.
size_t ReadAt(BufferedFile& f, char* out, size_t size, uint64_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(f.fd, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) f.failed = true;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

voidpf ZCALLBACK Open(voidpf, const void* filename, int mode) {
  if (!filename || (mode & ZLIB_FILEFUNC_MODE_WRITE)) return nullptr;
  const int fd = ::open(static_cast<const char*>(filename), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  auto* file = new (std::nothrow) BufferedFile;
  char* buffer = new (std::nothrow) char[kReadAhead];
  // The steps are checked together so that one exit releases everything; deleting a null pointer
  // does nothing, so it does not matter which step failed.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !file || !buffer) {
    ::close(fd);
    delete file;
    delete[] buffer;
    return nullptr;
  }
  file->fd = fd;
  file->size = static_cast<uint64_t>(st.st_size);
  file->buffer.reset(buffer);
  return file;
}

uLong ZCALLBACK Read(voidpf, voidpf stream, void* buf, uLong size) {
  auto& f = *static_cast<BufferedFile*>(stream);
  char* out = static_cast<char*>(buf);
  size_t done = 0;
  while (done < size && f.position < f.size) {
    const bool buffered = f.position >= f.bufferStart && f.position < f.bufferStart + f.bufferLength;
    if (!buffered) {
      if (size - done >= kReadAhead) {  // large reads skip the buffer
        // ReadAt is short only at the end of the file or on an error, so there is nothing to loop
        // for. The buffer keeps its old range, which still matches its offsets.
        const size_t n = ReadAt(f, out + done, size - done, f.position);
        f.position += n;
        done += n;
        break;
      }
      f.bufferStart = f.position;
      f.bufferLength = ReadAt(f, f.buffer.get(), kReadAhead, f.position);
      // The file may have shrunk since Open, or the read failed; without this exit the loop would
      // refill forever.
      if (f.bufferLength == 0) break;
      continue;
    }
    const size_t offset = static_cast<size_t>(f.position - f.bufferStart);
    const size_t n = std::min<size_t>(f.bufferLength - offset, size - done);
    std::memcpy(out + done, f.buffer.get() + offset, n);
    f.position += n;
    done += n;
  }
  return static_cast<uLong>(done);
}

uLong ZCALLBACK Write(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK Tell(voidpf, voidpf stream) { return static_cast<BufferedFile*>(stream)->position; }

long ZCALLBACK Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto& f = *static_cast<BufferedFile*>(stream);
  uint64_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = f.position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = f.size; break;
    default: return -1;
  }
  // Offsets are unsigned here; a "negative" one wraps, as with lseek's sum.
  const uint64_t target = base + offset;
  // With size 1000, SEEK_END and an offset of -22 the sum wraps to 978. From position 0 an offset
  // of -1 gives 2^64 - 1, far above the limit, and is refused. A target moderately past the end is
  // accepted, and Read then returns 0.
  if (target > f.size + (uint64_t{1} << 40)) return -1;  // before the start
  f.position = target;
  return 0;
}

int ZCALLBACK Close(voidpf, voidpf stream) {
  auto* f = static_cast<BufferedFile*>(stream);
  const int rc = ::close(f->fd);
  delete f;
  return rc;
}

int ZCALLBACK TestError(voidpf, voidpf stream) { return static_cast<BufferedFile*>(stream)->failed ? 1 : 0; }

}  // namespace

zlib_filefunc64_def BufferedZipFileIo() {
  zlib_filefunc64_def io{};
  io.zopen64_file = Open;
  io.zread_file = Read;
  io.zwrite_file = Write;
  io.ztell64_file = Tell;
  io.zseek64_file = Seek;
  io.zclose_file = Close;
  io.zerror_file = TestError;
  io.opaque = nullptr;
  return io;
}

}  // namespace services
