/*
 * Turns the raw numbers of a zip entry into Windows attribute flags, Unix permission bits and
 * FILETIME values. The kind of host that wrote the entry decides how its external attributes are
 * read. Times from both sources pass through UnixTimeToFileTime. The MS-DOS time has to be in the
 * item first, because ApplyExtendedTimestamp overwrites only the times its block holds.
 */
#include "webhost/services/zip_item.h"

#include <sys/stat.h>

namespace services {
namespace {

constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;
constexpr uint64_t kFileTimeUnitsPerSecond = 10000000ULL;

bool StoresDosAttributes(uint32_t hostSystem) {
  return hostSystem == 0 || hostSystem == 7 || hostSystem == 11 || hostSystem == 14;
}

uint32_t ReadLe16(std::string_view s, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8;
}

int32_t ReadLe32Signed(std::string_view s, size_t at) {
  const uint32_t v = ReadLe16(s, at) | ReadLe16(s, at + 2) << 16;
  return static_cast<int32_t>(v);
}

}  // namespace

uint32_t ZipAttributesFromHost(uint32_t hostSystem, uint32_t a) {
  if (StoresDosAttributes(hostSystem)) {
    uint32_t attrs = 0;
    if (a & 0x01) attrs |= AttrReadOnly;
    if (a & 0x02) attrs |= AttrHidden;
    if (a & 0x04) attrs |= AttrSystem;
    if (a & 0x10) attrs |= AttrDirectory;
    if (a & 0x20) attrs |= AttrArchive;
    return attrs;
  }
  uint32_t attrs = AttrArchive;
  // Here the high 16 bits are the Unix mode: 0x40000000 is the directory bit, 0x00800000 the
  // owner's write bit. For 0x81240000 (a regular file, 0444) the write bit is clear, so the result
  // is AttrArchive | AttrReadOnly, 0x21.
  if (a & 0x40000000) attrs |= AttrDirectory;
  if (!(a & 0x00800000)) attrs |= AttrReadOnly;
  return attrs;
}

bool ZipCarriesUnixMode(uint32_t hostSystem, uint32_t a) {
  return !StoresDosAttributes(hostSystem) && ((a >> 16) & 0777) != 0;
}

uint32_t ZipUnixModeFromHost(uint32_t hostSystem, uint32_t a) {
  uint32_t mode = 0666;
  // Keep the rwx bits of a Unix mode (programs stay executable); set-id and
  // sticky bits are never taken from an archive. A mode without any bits
  // (tools that leave it empty) means the default.
  // A Unix host without a mode says nothing about writing either: its
  // READONLY attribute only stands for the missing bits.
  const bool readOnly = (ZipAttributesFromHost(hostSystem, a) & AttrReadOnly) != 0;
  if (ZipCarriesUnixMode(hostSystem, a)) mode = (a >> 16) & 0777;
  // Group and others lose write too: 0464 lacks the owner's write bit and becomes 0444.
  if (readOnly && (ZipCarriesUnixMode(hostSystem, a) || StoresDosAttributes(hostSystem))) mode &= ~0222U;
  return mode;
}

uint64_t UnixTimeToFileTime(int64_t seconds) {
  return static_cast<uint64_t>(seconds * static_cast<int64_t>(kFileTimeUnitsPerSecond)) +
         kUnixEpochAsFileTime;
}

struct timespec FileTimeToTimespec(uint64_t fileTime) {
  const int64_t units = static_cast<int64_t>(fileTime - kUnixEpochAsFileTime);
  int64_t seconds = units / static_cast<int64_t>(kFileTimeUnitsPerSecond);
  int64_t rest = units % static_cast<int64_t>(kFileTimeUnitsPerSecond);
  // Division truncates toward zero, but tv_nsec must not be negative. One unit before 1970 gives
  // seconds 0 and rest -1, which becomes second -1 with 999999900 ns.
  if (rest < 0) {
    rest += kFileTimeUnitsPerSecond;
    --seconds;
  }
  struct timespec ts {};
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec = static_cast<long>(rest * 100);
  return ts;
}

uint64_t DosDateTimeToFileTime(uint32_t dosDateTime) {
  const uint32_t date = dosDateTime >> 16;
  const uint32_t time = dosDateTime & 0xFFFF;
  struct tm local {};
  // The date holds 7 bits of year since 1980, 4 of month and 5 of day: 0x5821 is 44, 1, 1, so
  // 2024-01-01. Fields out of range are normalised by mktime.
  local.tm_year = static_cast<int>((date >> 9) + 1980 - 1900);
  local.tm_mon = static_cast<int>(((date >> 5) & 15)) - 1;
  local.tm_mday = static_cast<int>(date & 31);
  local.tm_hour = static_cast<int>((time >> 11) & 31);
  local.tm_min = static_cast<int>((time >> 5) & 63);
  local.tm_sec = static_cast<int>((time & 31) * 2);
  // Lets mktime work out whether daylight saving applied on that date.
  local.tm_isdst = -1;
  const time_t t = ::mktime(&local);
  return UnixTimeToFileTime(t == static_cast<time_t>(-1) ? 0 : t);
}

void ApplyExtendedTimestamp(std::string_view extra, ZipItem& item) {
  // Five bytes are a block header and the flag byte. The first test matters because a declared
  // size can carry `at` past the end, where the subtraction would wrap.
  for (size_t at = 0; at < extra.size() && extra.size() - at >= 5;) {
    const uint32_t tag = ReadLe16(extra, at);
    const size_t size = ReadLe16(extra, at + 2);
    if (tag != 0x5455) {  // "UT" stored little-endian
      at += 4 + size;
      continue;
    }
    // The block's data, cut to what the field really holds.
    const std::string_view data = extra.substr(at + 4, size);
    if (data.empty()) return;
    const unsigned flags = static_cast<unsigned char>(data[0]);
    size_t pos = 1;
    uint64_t* const targets[3] = {&item.writeTime, &item.accessTime, &item.creationTime};
    for (int bit = 0; bit < 3; ++bit) {
      // A time whose bit is clear takes no room: with flags 5 the write time is at 1 and the
      // creation time at 5.
      if (!(flags & (1U << bit))) continue;
      if (pos + 4 > data.size()) break;
      *targets[bit] = UnixTimeToFileTime(ReadLe32Signed(data, pos));
      pos += 4;
    }
    return;
  }
}

}  // namespace services
