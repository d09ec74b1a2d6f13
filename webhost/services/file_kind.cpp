#include "webhost/services/file_kind.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace services {
namespace {

constexpr unsigned char kElfMagic[] = {0x7f, 'E', 'L', 'F'};
constexpr unsigned char kCompoundFileMagic[] = {0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1};
constexpr off_t kPeOffsetField = 0x3c;

bool ReadAt(int fd, off_t offset, void* out, size_t size) {
  return ::pread(fd, out, size, offset) == static_cast<ssize_t>(size);
}

bool EndsWithNoCase(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return text.size() >= n && ::strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

// The DOS header's pointer to the PE signature must land on "PE\0\0" inside
// the file; a bare "MZ" (a DOS program, or a text that happens to start so)
// is no Windows program.
bool HasPeSignature(int fd, off_t size) {
  unsigned char field[4];
  if (!ReadAt(fd, kPeOffsetField, field, sizeof field)) return false;
  const uint32_t offset = field[0] | field[1] << 8 | field[2] << 16 | static_cast<uint32_t>(field[3]) << 24;
  if (offset < 2 || static_cast<off_t>(offset) > size - 4) return false;
  char signature[4];
  return ReadAt(fd, offset, signature, sizeof signature) && std::memcmp(signature, "PE\0\0", 4) == 0;
}

}  // namespace

FileKind SniffFileKind(const std::string& path) {
  // O_NONBLOCK: a FIFO given as a path must not block the caller.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return FileKind::Other;
  FileKind kind = FileKind::Other;
  struct stat st {};
  unsigned char head[8] = {};
  const ssize_t got = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::pread(fd, head, sizeof head, 0) : -1;
  auto starts = [&](const unsigned char* magic, size_t n) {
    return got >= static_cast<ssize_t>(n) && std::memcmp(head, magic, n) == 0;
  };
  if (starts(reinterpret_cast<const unsigned char*>("MZ"), 2)) {
    if (HasPeSignature(fd, st.st_size)) kind = FileKind::WindowsProgram;
  } else if (starts(reinterpret_cast<const unsigned char*>("#!"), 2) || starts(kElfMagic, sizeof kElfMagic)) {
    kind = FileKind::Native;
  } else if (starts(kCompoundFileMagic, sizeof kCompoundFileMagic) && EndsWithNoCase(path, ".msi")) {
    kind = FileKind::WindowsInstaller;
  }
  ::close(fd);
  return kind;
}

}  // namespace services
