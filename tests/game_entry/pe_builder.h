#pragma once
// Builds small PE files in memory with a resource section laid out from a
// list of leaves, so tests can make well-formed files and then damage them
// at known places.
#include <cstdint>
#include <string>
#include <vector>

#include "launcher/game_entry/little_endian.h"

namespace pe_builder {

inline constexpr uint32_t kRtIcon = 3;
inline constexpr uint32_t kRtGroupIcon = 14;
inline constexpr uint32_t kRtRcData = 10;
inline constexpr uint32_t kRtVersion = 16;

// Where the resource section lies in the built file and in memory.
inline constexpr uint32_t kSectionFileOffset = 0x200;
inline constexpr uint32_t kSectionRva = 0x1000;

struct Leaf {
  uint32_t type;
  uint32_t id;
  std::string data;
};

// Layout of the section: the root directory first (16 bytes of header, then
// 8 bytes per type in ascending type order), then the type directories, the
// name directories, the data entries and the data.
std::string BuildPe(const std::vector<Leaf>& leaves, bool pe32plus = true);

// An RT_GROUP_ICON resource: entries of (size, bit count, icon id).
struct GroupItem {
  int size;
  int bitCount;
  uint16_t iconId;
};
std::string GroupIcon(const std::vector<GroupItem>& items);

// A minimal 32-bit DIB icon image of one colour (BGRA bytes) with an empty
// AND mask.
std::string SolidDib32(int size, uint32_t bgra);

// Little-endian UTF-16 bytes of the text, without a terminator.
std::string Utf16(const std::u16string& text);

// One block of a VS_VERSIONINFO resource: header, key, padding, the value
// (raw bytes; `valueLength` as written, in bytes or UTF-16 units), padding,
// then each child padded to 32 bits. wLength covers all but the last padding.
std::string VersionBlock(const std::u16string& key, const std::string& value, uint16_t valueLength,
                         uint16_t type, const std::vector<std::string>& children = {});
// A text String block: the value with its terminator, length in units.
std::string VersionString(const std::u16string& key, const std::u16string& value);
// VS_VERSION_INFO with a fixed-info value, holding StringFileInfo with one
// table per list of String blocks, and a VarFileInfo.
std::string VersionInfo(const std::vector<std::vector<std::string>>& tables);

using game_entry::PutLe16;
using game_entry::PutLe32;
void SetLe32(std::string& bytes, size_t at, uint32_t v);

}  // namespace pe_builder
