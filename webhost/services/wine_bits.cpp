/*
 * Reads a few header bytes of a program to tell whether it is 32-bit Windows code, and looks at
 * the folders around a Wine binary to tell whether that Wine can run it. Both answers lean towards
 * letting the start go on: a file that cannot be read is not called 32-bit, and an unknown Wine
 * layout counts as able.
 */
#include "webhost/services/wine_bits.h"

#include <fcntl.h>
#include <glib.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace services {
namespace {

// A short read counts as failure, so a truncated file never matches on the zeros its buffer
// started with.
bool ReadAt(int fd, off_t offset, void* into, size_t size) {
  return ::pread(fd, into, size, offset) == static_cast<ssize_t>(size);
}

// An ELF file of 32-bit class ("\x7f" "ELF" then ELFCLASS32).
bool IsElf32(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char head[5] = {};
  const bool elf32 = ReadAt(fd, 0, head, sizeof head) &&
                     std::memcmp(head,
                                 "\x7f"
                                 "ELF",
                                 4) == 0 &&
                     head[4] == 1;
  ::close(fd);
  return elf32;
}

bool Exists(const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_EXISTS); }

}  // namespace

bool IsPe32(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char mz[2] = {}, pe[6] = {};
  uint32_t offset = 0;
  unsigned char field[4] = {};
  // The && chain stops at the first failed read or mismatch. The four bytes at 0x3c hold the
  // position of the PE header.
  bool i386 = ReadAt(fd, 0, mz, 2) && mz[0] == 'M' && mz[1] == 'Z' && ReadAt(fd, 0x3c, field, 4);
  if (i386) {
    // Little-endian whatever the host: bytes 80 00 00 00 give offset 0x80. The top byte is cast
    // because shifting it as an int could overflow.
    offset = field[0] | field[1] << 8 | field[2] << 16 | static_cast<uint32_t>(field[3]) << 24;
    // Four signature bytes, then the two of the machine type: 4C 01 reads as 0x14c.
    i386 = ReadAt(fd, offset, pe, sizeof pe) && std::memcmp(pe, "PE\0\0", 4) == 0 &&
           (pe[4] | pe[5] << 8) == 0x14c;
  }
  ::close(fd);
  return i386;
}

bool WineRuns32Bit(const std::string& wine) {
  // Through the links (Debian: /usr/bin/wine -> /etc/alternatives/wine -> …).
  char resolved[PATH_MAX];
  const char* real = ::realpath(wine.c_str(), resolved) ? resolved : wine.c_str();
  // A 32-bit loader settles it. A wrapper script or a 64-bit loader is no answer yet, so the
  // folders decide.
  if (IsElf32(real)) return true;
  // Two levels up from the binary: /opt/w/bin/wine gives /opt/w, and so /opt/w/lib/wine.
  g_autofree gchar* bin = g_path_get_dirname(real);
  g_autofree gchar* prefix = g_path_get_dirname(bin);
  const std::string lib = std::string(prefix) + "/lib/wine";
  // Debian: /usr/lib/wine/wine is wine32's loader, wine64 the 64-bit one.
  if (Exists(lib + "/wine64") && !Exists(lib + "/wine")) return false;
  // Upstream: lib/wine/<arch>-unix per architecture (also lib64/wine).
  for (const std::string& libs : {lib, std::string(prefix) + "/lib64/wine"})
    if (Exists(libs + "/x86_64-unix") && !Exists(libs + "/i386-unix") &&
        !Exists(std::string(prefix) + "/lib/wine/i386-unix") && !Exists(libs + "/x86_64-windows/wow64.dll"))
      return false;
  return true;
}

}  // namespace services
