/*
 * Maps the resource section of a PE file and reads directories and data from it. Open must succeed
 * first: it fills the section list and the resource base and length that the other methods check
 * offsets against. Directory offsets count from that base, whereas data entries hold image
 * addresses (RVAs), which RvaToOffset turns into file positions. File access goes through Read,
 * which keeps the shared byte budget.
 */
#include "launcher/game_entry/pe_resources.h"

#include <algorithm>
#include <cstring>

#include "launcher/game_entry/little_endian.h"

namespace game_entry {
namespace {

constexpr uint32_t kHighBit = 0x80000000u;
constexpr uint16_t kImageFileDll = 0x2000;

}  // namespace

bool PeResources::Open() {
  unsigned char dos[64];
  if (!Read(0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return false;
  const uint64_t peOffset = Le32(dos + 0x3c);
  unsigned char nt[24];
  if (!Read(peOffset, nt, sizeof nt) || std::memcmp(nt, "PE\0\0", 4) != 0) return false;
  const unsigned char* coff = nt + 4;
  const uint32_t sectionCount = std::min<uint32_t>(Le16(coff + 2), limits_.maxSections);
  const uint32_t optionalSize = Le16(coff + 16);
  dll_ = (Le16(coff + 18) & kImageFileDll) != 0;

  unsigned char optional[240] = {};
  // A header shorter than the buffer is read only as far as it goes, while the section table below
  // is still located by the full declared size.
  const uint32_t optionalRead = std::min<uint32_t>(optionalSize, sizeof optional);
  if (optionalRead < 2 || !Read(peOffset + 24, optional, optionalRead)) return false;
  uint32_t countAt = 0;
  switch (Le16(optional)) {
    case 0x10b: countAt = 92; break;   // PE32
    case 0x20b: countAt = 108; break;  // PE32+
    default: return false;
  }
  // The resource entry is the third 8-byte data directory, after the 4-byte count: offset 112 in
  // PE32, 128 in PE32+. Hence the count must be at least 3.
  const uint32_t resourceEntryAt = countAt + 4 + 2 * 8;
  if (resourceEntryAt + 8 > optionalRead || Le32(optional + countAt) < 3) return false;
  const uint32_t resourceRva = Le32(optional + resourceEntryAt);
  if (resourceRva == 0) return false;

  std::vector<unsigned char> table(size_t{sectionCount} * 40);
  if (!Read(peOffset + 24 + optionalSize, table.data(), table.size())) return false;
  for (uint32_t i = 0; i < sectionCount; ++i) {
    const unsigned char* s = table.data() + size_t{i} * 40;
    sections_.push_back({Le32(s + 12), Le32(s + 16), Le32(s + 20)});
  }

  for (const Section& s : sections_) {
    // The first comparison keeps the subtraction from wrapping. For RVA 0x5000 in a section at
    // 0x4000 with 0x2000 raw bytes at 0x1200, the base becomes 0x2200 and the length 0x1000. If no
    // section matches, the length stays 0 and Open fails.
    if (resourceRva < s.virtualAddress || resourceRva - s.virtualAddress >= s.rawSize) continue;
    resourceBase_ = uint64_t{s.rawPointer} + (resourceRva - s.virtualAddress);
    resourceLength_ = s.rawSize - (resourceRva - s.virtualAddress);
    break;
  }
  if (resourceBase_ >= source_.Size()) return false;
  resourceLength_ = std::min(resourceLength_, source_.Size() - resourceBase_);
  return resourceLength_ >= 16;
}

std::vector<PeDirEntry> PeResources::ReadDirectory(uint32_t offset) {
  std::vector<PeDirEntry> entries;
  unsigned char head[16];
  if (offset > resourceLength_ || resourceLength_ - offset < 16 ||
      !Read(resourceBase_ + offset, head, sizeof head))
    return entries;
  const uint64_t declared = uint64_t{Le16(head + 12)} + Le16(head + 14);
  // Entries take 8 bytes after the 16-byte header, so 256 bytes from the offset to the section's
  // end hold at most 30, whatever the header declares.
  const uint64_t fits = (resourceLength_ - offset - 16) / 8;
  const size_t count = static_cast<size_t>(std::min({declared, fits, uint64_t{limits_.maxDirectoryEntries}}));
  std::vector<unsigned char> raw(count * 8);
  if (!Read(resourceBase_ + offset + 16, raw.data(), raw.size())) return entries;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t name = Le32(raw.data() + i * 8);
    const uint32_t data = Le32(raw.data() + i * 8 + 4);
    // The high bit of the second word marks a subdirectory: 0x80000120 is a directory at offset
    // 0x120.
    entries.push_back({name & 0xffff, (name & kHighBit) != 0, (data & kHighBit) != 0, data & ~kHighBit});
  }
  return entries;
}

std::optional<PeDataEntry> PeResources::FirstData(uint32_t languageDirectory) {
  for (const PeDirEntry& e : ReadDirectory(languageDirectory)) {
    if (e.isDirectory) continue;
    unsigned char raw[16];
    if (e.offset > resourceLength_ || resourceLength_ - e.offset < 16 ||
        !Read(resourceBase_ + e.offset, raw, sizeof raw))
      continue;
    return PeDataEntry{Le32(raw), Le32(raw + 4)};
  }
  return std::nullopt;
}

std::optional<std::string> PeResources::ReadData(const PeDataEntry& entry, uint32_t maxBytes) {
  if (entry.size == 0 || entry.size > maxBytes) return std::nullopt;
  const std::optional<uint64_t> offset = RvaToOffset(entry.rva, entry.size);
  std::string data(entry.size, '\0');
  if (!offset || !Read(*offset, data.data(), data.size())) return std::nullopt;
  return data;
}

bool PeResources::Read(uint64_t offset, void* out, size_t length) {
  // bytesRead_ never passes the limit, so the subtraction cannot wrap. A refused read costs
  // nothing; one that fails in the source still counts.
  if (length > limits_.maxBytesRead - bytesRead_) return false;
  bytesRead_ += length;
  return source_.ReadAt(offset, out, length);
}

// Resource data must lie in a section's bytes in the file.
std::optional<uint64_t> PeResources::RvaToOffset(uint32_t rva, uint32_t length) const {
  for (const Section& s : sections_) {
    if (rva < s.virtualAddress) continue;
    const uint32_t delta = rva - s.virtualAddress;
    // The whole range must fit in one section: with 0x200 raw bytes, delta 0x1f0 leaves room for
    // 0x10.
    if (delta >= s.rawSize || length > s.rawSize - delta) continue;
    return uint64_t{s.rawPointer} + delta;
  }
  return std::nullopt;
}

// A named entry's id is just the low bits of its name field, so it must not match.
std::optional<PeDirEntry> FindDirectoryById(const std::vector<PeDirEntry>& entries, uint32_t id) {
  for (const PeDirEntry& e : entries)
    if (!e.named && e.id == id && e.isDirectory) return e;
  return std::nullopt;
}

}  // namespace game_entry
