#include "launcher/game_entry/pe_icon_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "launcher/game_entry/little_endian.h"

namespace game_entry {
namespace {

constexpr uint32_t kRtIcon = 3;
constexpr uint32_t kRtGroupIcon = 14;
constexpr uint32_t kHighBit = 0x80000000u;

struct Section {
  uint32_t virtualAddress;
  uint32_t rawSize;
  uint32_t rawPointer;
};

struct DirEntry {
  uint32_t id;       // meaningful only when !named
  bool named;
  bool isDirectory;
  uint32_t offset;   // from the start of the resource section
};

struct DataEntry {
  uint32_t rva;
  uint32_t size;
};

struct GroupEntry {
  int size;  // the larger side
  int width;
  int height;
  int bitCount;
  uint16_t iconId;
};

// The resource tree of one PE file. Directory offsets are checked against
// the resource section's bytes in the file; every read counts against a
// budget, and the tree is only ever walked three levels deep (type, name,
// language), so loops in it cost a bounded number of reads.
class PeResources {
 public:
  PeResources(const ByteSource& source, const PeReadLimits& limits)
      : source_(source), limits_(limits) {}

  bool Open() {
    unsigned char dos[64];
    if (!Read(0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return false;
    const uint64_t peOffset = Le32(dos + 0x3c);
    unsigned char nt[24];
    if (!Read(peOffset, nt, sizeof nt) || std::memcmp(nt, "PE\0\0", 4) != 0) return false;
    const unsigned char* coff = nt + 4;
    const uint32_t sectionCount = std::min<uint32_t>(Le16(coff + 2), limits_.maxSections);
    const uint32_t optionalSize = Le16(coff + 16);

    unsigned char optional[240] = {};
    const uint32_t optionalRead = std::min<uint32_t>(optionalSize, sizeof optional);
    if (optionalRead < 2 || !Read(peOffset + 24, optional, optionalRead)) return false;
    uint32_t countAt = 0;
    switch (Le16(optional)) {
      case 0x10b: countAt = 92; break;   // PE32
      case 0x20b: countAt = 108; break;  // PE32+
      default: return false;
    }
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
      if (resourceRva < s.virtualAddress || resourceRva - s.virtualAddress >= s.rawSize) continue;
      resourceBase_ = uint64_t{s.rawPointer} + (resourceRva - s.virtualAddress);
      resourceLength_ = s.rawSize - (resourceRva - s.virtualAddress);
      break;
    }
    if (resourceBase_ >= source_.Size()) return false;
    resourceLength_ = std::min(resourceLength_, source_.Size() - resourceBase_);
    return resourceLength_ >= 16;
  }

  std::vector<DirEntry> ReadDirectory(uint32_t offset) {
    std::vector<DirEntry> entries;
    unsigned char head[16];
    if (offset > resourceLength_ || resourceLength_ - offset < 16 ||
        !Read(resourceBase_ + offset, head, sizeof head))
      return entries;
    const uint64_t declared = uint64_t{Le16(head + 12)} + Le16(head + 14);
    const uint64_t fits = (resourceLength_ - offset - 16) / 8;
    const size_t count = static_cast<size_t>(
        std::min({declared, fits, uint64_t{limits_.maxDirectoryEntries}}));
    std::vector<unsigned char> raw(count * 8);
    if (!Read(resourceBase_ + offset + 16, raw.data(), raw.size())) return entries;
    for (size_t i = 0; i < count; ++i) {
      const uint32_t name = Le32(raw.data() + i * 8);
      const uint32_t data = Le32(raw.data() + i * 8 + 4);
      entries.push_back({name & 0xffff, (name & kHighBit) != 0, (data & kHighBit) != 0,
                         data & ~kHighBit});
    }
    return entries;
  }

  // The first language's data entry below a name directory.
  std::optional<DataEntry> FirstData(uint32_t languageDirectory) {
    for (const DirEntry& e : ReadDirectory(languageDirectory)) {
      if (e.isDirectory) continue;
      unsigned char raw[16];
      if (e.offset > resourceLength_ || resourceLength_ - e.offset < 16 ||
          !Read(resourceBase_ + e.offset, raw, sizeof raw))
        continue;
      return DataEntry{Le32(raw), Le32(raw + 4)};
    }
    return std::nullopt;
  }

  std::optional<std::string> ReadData(const DataEntry& entry, uint32_t maxBytes) {
    if (entry.size == 0 || entry.size > maxBytes) return std::nullopt;
    const std::optional<uint64_t> offset = RvaToOffset(entry.rva, entry.size);
    std::string data(entry.size, '\0');
    if (!offset || !Read(*offset, data.data(), data.size())) return std::nullopt;
    return data;
  }

 private:
  bool Read(uint64_t offset, void* out, size_t length) {
    if (length > limits_.maxBytesRead - bytesRead_) return false;
    bytesRead_ += length;
    return source_.ReadAt(offset, out, length);
  }

  // Resource data must lie in a section's bytes in the file.
  std::optional<uint64_t> RvaToOffset(uint32_t rva, uint32_t length) const {
    for (const Section& s : sections_) {
      if (rva < s.virtualAddress) continue;
      const uint32_t delta = rva - s.virtualAddress;
      if (delta >= s.rawSize || length > s.rawSize - delta) continue;
      return uint64_t{s.rawPointer} + delta;
    }
    return std::nullopt;
  }

  const ByteSource& source_;
  const PeReadLimits& limits_;
  uint64_t bytesRead_ = 0;
  std::vector<Section> sections_;
  uint64_t resourceBase_ = 0;
  uint64_t resourceLength_ = 0;
};

std::optional<DirEntry> FindDirectoryById(const std::vector<DirEntry>& entries, uint32_t id) {
  for (const DirEntry& e : entries)
    if (!e.named && e.id == id && e.isDirectory) return e;
  return std::nullopt;
}

int BitCountOf(uint16_t declared, uint8_t colorCount) {
  if (declared) return declared;
  int bits = 1;
  while (colorCount && (1 << bits) < colorCount) ++bits;
  return colorCount ? bits : 8;
}

std::vector<GroupEntry> ParseGroup(const std::string& data) {
  std::vector<GroupEntry> entries;
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  if (data.size() < 6 || Le16(p + 2) != 1) return entries;
  const size_t count = std::min<size_t>(Le16(p + 4), (data.size() - 6) / 14);
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* e = p + 6 + i * 14;
    const int width = e[0] ? e[0] : 256;
    const int height = e[1] ? e[1] : 256;
    entries.push_back({std::max(width, height), width, height,
                       BitCountOf(Le16(e + 6), e[2]), Le16(e + 12)});
  }
  return entries;
}

// Best first: the smallest image not smaller than wanted (scaling down keeps
// detail), else the largest smaller one; deeper colour breaks ties.
void SortByPreference(std::vector<GroupEntry>& entries, int wanted) {
  std::stable_sort(entries.begin(), entries.end(), [wanted](const GroupEntry& a, const GroupEntry& b) {
    const bool aFits = a.size >= wanted;
    const bool bFits = b.size >= wanted;
    if (aFits != bFits) return aFits;
    if (a.size != b.size) return aFits ? a.size < b.size : a.size > b.size;
    return a.bitCount > b.bitCount;
  });
}

bool LooksLikeIconImage(const std::string& data) {
  if (IsPngData(data)) return true;
  if (data.size() < 40) return false;
  const uint32_t headerSize = Le32(reinterpret_cast<const unsigned char*>(data.data()));
  return headerSize >= 40 && headerSize <= data.size();
}

}  // namespace

bool IsPngData(const std::string& data) {
  return data.size() >= 8 && std::memcmp(data.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
}

std::optional<PeIconImage> ReadPeIcon(const ByteSource& source, int wantedSize,
                                      const PeReadLimits& limits) {
  PeResources resources(source, limits);
  if (!resources.Open()) return std::nullopt;
  const std::vector<DirEntry> types = resources.ReadDirectory(0);
  const std::optional<DirEntry> groupType = FindDirectoryById(types, kRtGroupIcon);
  const std::optional<DirEntry> iconType = FindDirectoryById(types, kRtIcon);
  if (!groupType || !iconType) return std::nullopt;
  const std::vector<DirEntry> icons = resources.ReadDirectory(iconType->offset);

  int groupsTried = 0;
  for (const DirEntry& group : resources.ReadDirectory(groupType->offset)) {
    if (!group.isDirectory) continue;
    if (groupsTried++ >= limits.maxGroupsTried) break;
    const std::optional<DataEntry> groupData = resources.FirstData(group.offset);
    if (!groupData) continue;
    const std::optional<std::string> groupBytes =
        resources.ReadData(*groupData, limits.maxGroupBytes);
    if (!groupBytes) continue;
    std::vector<GroupEntry> candidates = ParseGroup(*groupBytes);
    SortByPreference(candidates, wantedSize);
    int imagesTried = 0;
    for (const GroupEntry& candidate : candidates) {
      if (imagesTried++ >= limits.maxImagesTried) break;
      const std::optional<DirEntry> icon = FindDirectoryById(icons, candidate.iconId);
      if (!icon) continue;
      const std::optional<DataEntry> iconData = resources.FirstData(icon->offset);
      if (!iconData) continue;
      std::optional<std::string> image = resources.ReadData(*iconData, limits.maxImageBytes);
      if (!image || !LooksLikeIconImage(*image)) continue;
      return PeIconImage{std::move(*image), candidate.width, candidate.height, candidate.bitCount};
    }
  }
  return std::nullopt;
}

}  // namespace game_entry
