/*
 * Finds one icon image in a program's resource tree and returns its bytes with the size and depth
 * its group declares. ReadPeIcon goes through the groups in order, ranks each one's entries for
 * the wanted size and takes the first whose image can be read and recognised. A failed candidate
 * or group leads on to the next, and all reads draw on one byte budget in PeResources.
 */
#include "launcher/game_entry/pe_icon_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "launcher/game_entry/little_endian.h"
#include "launcher/game_entry/pe_resources.h"

namespace game_entry {
namespace {

struct GroupEntry {
  int size;  // the larger side
  int width;
  int height;
  int bitCount;
  uint16_t iconId;
};

// A declared depth wins; otherwise the smallest number of bits that can index the colours is used,
// so 16 colours give 4. A colour count of 0 gives 8.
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
  // The declared count is cut to the 14-byte entries that fit after the 6-byte header: 34 bytes
  // yield at most two.
  const size_t count = std::min<size_t>(Le16(p + 4), (data.size() - 6) / 14);
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* e = p + 6 + i * 14;
    const int width = e[0] ? e[0] : 256;
    const int height = e[1] ? e[1] : 256;
    entries.push_back({std::max(width, height), width, height, BitCountOf(Le16(e + 6), e[2]), Le16(e + 12)});
  }
  return entries;
}

// Best first: the smallest image not smaller than wanted (scaling down keeps
// detail), else the largest smaller one; deeper colour breaks ties.
void SortByPreference(std::vector<GroupEntry>& entries, int wanted) {
  // With 48 wanted, sides 16, 32, 48, 64 and 256 are ordered 48, 64, 256, 32, 16. Full ties keep
  // the group's order because the sort is stable.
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
  // A DIB starts with its own header size, which must be at least 40 and no more than the resource
  // holds.
  const uint32_t headerSize = Le32(reinterpret_cast<const unsigned char*>(data.data()));
  return headerSize >= 40 && headerSize <= data.size();
}

}  // namespace

bool IsPngData(const std::string& data) {
  return data.size() >= 8 && std::memcmp(data.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
}

std::optional<PeIconImage> ReadPeIcon(const ByteSource& source, int wantedSize, const PeReadLimits& limits) {
  PeResources resources(source, limits);
  if (!resources.Open()) return std::nullopt;
  const std::vector<PeDirEntry> types = resources.ReadDirectory(0);
  const std::optional<PeDirEntry> groupType = FindDirectoryById(types, kRtGroupIcon);
  const std::optional<PeDirEntry> iconType = FindDirectoryById(types, kRtIcon);
  if (!groupType || !iconType) return std::nullopt;
  const std::vector<PeDirEntry> icons = resources.ReadDirectory(iconType->offset);

  int groupsTried = 0;
  for (const PeDirEntry& group : resources.ReadDirectory(groupType->offset)) {
    if (!group.isDirectory) continue;
    if (groupsTried++ >= limits.maxGroupsTried) break;
    const std::optional<PeDataEntry> groupData = resources.FirstData(group.offset);
    if (!groupData) continue;
    const std::optional<std::string> groupBytes = resources.ReadData(*groupData, limits.maxGroupBytes);
    if (!groupBytes) continue;
    std::vector<GroupEntry> candidates = ParseGroup(*groupBytes);
    SortByPreference(candidates, wantedSize);
    int imagesTried = 0;
    for (const GroupEntry& candidate : candidates) {
      // Candidates whose icon is missing or unreadable count too, which bounds the work spent on
      // one group.
      if (imagesTried++ >= limits.maxImagesTried) break;
      const std::optional<PeDirEntry> icon = FindDirectoryById(icons, candidate.iconId);
      if (!icon) continue;
      const std::optional<PeDataEntry> iconData = resources.FirstData(icon->offset);
      if (!iconData) continue;
      std::optional<std::string> image = resources.ReadData(*iconData, limits.maxImageBytes);
      if (!image || !LooksLikeIconImage(*image)) continue;
      return PeIconImage{std::move(*image), candidate.width, candidate.height, candidate.bitCount};
    }
  }
  return std::nullopt;
}

}  // namespace game_entry
