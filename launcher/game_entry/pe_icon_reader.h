#pragma once
// Reads a Windows program's icon from its PE resources: the first icon group
// (RT_GROUP_ICON) that yields an image, and from it the RT_ICON entry that
// suits a picture of `wantedSize` pixels best. Only the headers, the resource
// directories and the chosen image are read. Every offset and size read from
// the file is checked; damaged, looping or oversized directories give nullopt.
#include <cstdint>
#include <optional>
#include <string>

#include "launcher/game_entry/byte_source.h"
#include "launcher/game_entry/pe_resources.h"

namespace game_entry {

struct PeIconImage {
  std::string data;  // the RT_ICON resource: a PNG file or a DIB (header, palette, XOR, AND)
  int width = 0;     // as the group declares it (256 for 0)
  int height = 0;
  int bitCount = 0;
};

std::optional<PeIconImage> ReadPeIcon(const ByteSource& source, int wantedSize = 48,
                                      const PeReadLimits& limits = PeReadLimits());

// True for data that starts with the PNG signature.
bool IsPngData(const std::string& data);

}  // namespace game_entry
