#pragma once
// The description of one zip entry and the pieces it is built from: Windows
// attribute flags from the entry's host system and external attributes,
// FILETIME values from the MS-DOS date-time and the "UT" extra field.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace services {

enum ZipAttribute : uint32_t {
  AttrReadOnly = 0x1,
  AttrHidden = 0x2,
  AttrSystem = 0x4,
  AttrDirectory = 0x10,
  AttrArchive = 0x20,
};

struct ZipItem {
  // The entry's number from 0; for the query with index -1, the count.
  int32_t index = -1;
  // The safe relative name (UTF-8); folders keep their trailing separator.
  std::string name;
  uint32_t attributes = 0;
  // FILETIME values: 100-nanosecond units since 1601-01-01 UTC.
  uint64_t accessTime = 0;
  uint64_t creationTime = 0;
  uint64_t writeTime = 0;
  uint32_t packedSize = 0;
  uint32_t unpackedSize = 0;
  // Unix permission bits to create the file with (0666 or the archive's
  // rwx bits when it was made on Unix), write bits cleared for READONLY
  // (but not for a Unix entry whose mode is 0: it says nothing).
  uint32_t unixMode = 0;
  // False when the entry carries no Unix mode (a DOS or NTFS host, or a mode
  // of 0): the file then takes the mode of the file it replaces, or exec
  // bits when it is a program (zip_file_mode.h).
  bool unixModeKnown = false;
};

// Windows attributes from the host system (high byte of version made by)
// and the external attributes. DOS, NTFS, VFAT and OS X hosts (0, 7, 11, 14)
// store DOS bits; every other host stores a Unix mode in the high 16 bits.
uint32_t ZipAttributesFromHost(uint32_t hostSystem, uint32_t externalAttributes);
// The permission bits an extracted file gets (see ZipItem::unixMode).
uint32_t ZipUnixModeFromHost(uint32_t hostSystem, uint32_t externalAttributes);
// Whether the entry stores a Unix mode with any permission bits.
bool ZipCarriesUnixMode(uint32_t hostSystem, uint32_t externalAttributes);

// The MS-DOS date (high 16 bits) and time (low 16 bits) read as local time,
// as a FILETIME.
uint64_t DosDateTimeToFileTime(uint32_t dosDateTime);
uint64_t UnixTimeToFileTime(int64_t seconds);
struct timespec FileTimeToTimespec(uint64_t fileTime);

// Walks the extra field blocks (2-byte tag, 2-byte little-endian size, data)
// for the first "UT" block and replaces the item's write, access and creation
// times with those it holds (flag bits 0, 1, 2). Times that would lie past
// the block or the field are left as they were.
void ApplyExtendedTimestamp(std::string_view extraField, ZipItem& item);

}  // namespace services
