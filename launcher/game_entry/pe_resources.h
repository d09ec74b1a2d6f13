#pragma once
// The resource tree of a Windows program (PE32 or PE32+): the headers, the
// section table and the resource directories, read from a ByteSource. Shared
// by the readers of icons and of version information.
//
//   game_entry::PeResources resources(source, limits);
//   if (!resources.Open()) return std::nullopt;
//   auto type = FindDirectoryById(resources.ReadDirectory(0), game_entry::kRtVersion);
//
// Directory offsets are checked against the resource section's bytes in the
// file; every read counts against `limits.maxBytesRead`, and callers walk the
// tree a fixed number of levels deep (type, name, language), so loops in it
// cost a bounded number of reads.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "launcher/game_entry/byte_source.h"

namespace game_entry {

inline constexpr uint32_t kRtIcon = 3;
inline constexpr uint32_t kRtGroupIcon = 14;
inline constexpr uint32_t kRtVersion = 16;

// Bounds that keep one extraction short whatever the file says.
struct PeReadLimits {
  uint32_t maxImageBytes = 1u << 20;      // one icon image (256 x 256 x 32 bit: 264 KiB)
  uint32_t maxGroupBytes = 6 + 14 * 512;  // one icon group
  uint32_t maxVersionBytes = 64u << 10;   // one VS_VERSIONINFO resource
  uint32_t maxDirectoryEntries = 4096;    // entries read from one directory
  uint32_t maxSections = 256;
  uint64_t maxBytesRead = 4u << 20;  // all reads of one extraction
  int maxGroupsTried = 8;
  int maxImagesTried = 8;  // per group, best first
};

struct PeDirEntry {
  uint32_t id;  // meaningful only when !named
  bool named;
  bool isDirectory;
  uint32_t offset;  // from the start of the resource section
};

struct PeDataEntry {
  uint32_t rva;
  uint32_t size;
};

class PeResources {
 public:
  PeResources(const ByteSource& source, const PeReadLimits& limits) : source_(source), limits_(limits) {}

  // Reads the headers and finds the resource section. False for anything
  // that is not a PE file with one. `IsDll()` is known after a true Open.
  bool Open();
  bool IsDll() const { return dll_; }

  std::vector<PeDirEntry> ReadDirectory(uint32_t offset);
  // The first language's data entry below a name directory.
  std::optional<PeDataEntry> FirstData(uint32_t languageDirectory);
  // The entry's bytes, when it is 1 to maxBytes long and lies in a section.
  std::optional<std::string> ReadData(const PeDataEntry& entry, uint32_t maxBytes);

 private:
  struct Section {
    uint32_t virtualAddress;
    uint32_t rawSize;
    uint32_t rawPointer;
  };

  bool Read(uint64_t offset, void* out, size_t length);
  std::optional<uint64_t> RvaToOffset(uint32_t rva, uint32_t length) const;

  const ByteSource& source_;
  const PeReadLimits& limits_;
  uint64_t bytesRead_ = 0;
  std::vector<Section> sections_;
  uint64_t resourceBase_ = 0;
  uint64_t resourceLength_ = 0;
  bool dll_ = false;
};

// The first sub-directory with this numeric id.
std::optional<PeDirEntry> FindDirectoryById(const std::vector<PeDirEntry>& entries, uint32_t id);

}  // namespace game_entry
