/*
 * Tells programs from libraries by a few header fields read through a ByteSource. The first 64
 * bytes choose the PE or the ELF branch, which then reads further only where those bytes point.
 * Damaged or cut-off headers end in Other or, once the ELF type is known, in ElfLibrary.
 */
#include "launcher/game_entry/executable_kind.h"

#include <cstring>

#include "launcher/game_entry/little_endian.h"

namespace game_entry {
namespace {

constexpr uint16_t kImageFileDll = 0x2000;
constexpr uint16_t kElfExec = 2;
constexpr uint16_t kElfDyn = 3;
constexpr uint32_t kPtInterp = 3;
constexpr uint32_t kMaxProgramHeaders = 256;

uint16_t Be16(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t Be32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

ExecutableKind PeKind(const ByteSource& source, const unsigned char* head) {
  const uint64_t peOffset = Le32(head + 0x3c);
  unsigned char nt[24];
  // The offset comes from the file and may be anything; ReadAt refuses one outside it.
  if (!source.ReadAt(peOffset, nt, sizeof nt) || std::memcmp(nt, "PE\0\0", 4) != 0)
    return ExecutableKind::Other;
  // The flags are 18 bytes into the COFF header, which follows the 4-byte signature.
  return (Le16(nt + 4 + 18) & kImageFileDll) ? ExecutableKind::WindowsLibrary
                                             : ExecutableKind::WindowsProgram;
}

ExecutableKind ElfKind(const ByteSource& source, const unsigned char* head) {
  const bool is64 = head[4] == 2;
  const bool big = head[5] == 2;
  if ((head[4] != 1 && !is64) || (head[5] != 1 && !big)) return ExecutableKind::Other;
  auto u16 = [big](const unsigned char* p) { return big ? Be16(p) : Le16(p); };
  auto u32 = [big](const unsigned char* p) { return big ? Be32(p) : Le32(p); };
  const uint16_t type = u16(head + 16);
  if (type == kElfExec) return ExecutableKind::ElfProgram;
  if (type != kElfDyn) return ExecutableKind::ElfLibrary;

  uint64_t tableAt = 0;
  uint32_t entrySize = 0;
  uint32_t count = 0;
  if (is64) {
    // The 64-bit table offset is read as two halves whose places depend on byte order:
    // little-endian files have the low half at 32 and the high half at 36, big-endian ones the
    // reverse.
    const uint64_t high = u32(head + (big ? 32 : 36));
    tableAt = high << 32 | u32(head + (big ? 36 : 32));
    entrySize = u16(head + 54);
    count = u16(head + 56);
  } else {
    tableAt = u32(head + 28);
    entrySize = u16(head + 42);
    count = u16(head + 44);
  }
  // Four bytes of each entry, its type, are read below, so a smaller entry size makes no sense.
  // The cap on the count bounds the number of reads.
  if (entrySize < 4 || count > kMaxProgramHeaders) return ExecutableKind::ElfLibrary;
  for (uint32_t i = 0; i < count; ++i) {
    unsigned char raw[4];
    // A table running past the end of the file stops the search, and the file counts as a library.
    if (!source.ReadAt(tableAt + uint64_t{i} * entrySize, raw, sizeof raw)) break;
    if (u32(raw) == kPtInterp) return ExecutableKind::ElfProgram;
  }
  return ExecutableKind::ElfLibrary;
}

}  // namespace

ExecutableKind DetectExecutableKind(const ByteSource& source) {
  unsigned char head[64];
  // A file shorter than 64 bytes is Other, even if it starts with a known signature.
  if (!source.ReadAt(0, head, sizeof head)) return ExecutableKind::Other;
  if (head[0] == 'M' && head[1] == 'Z') return PeKind(source, head);
  if (std::memcmp(head,
                  "\x7f"
                  "ELF",
                  4) == 0)
    return ElfKind(source, head);
  return ExecutableKind::Other;
}

}  // namespace game_entry
