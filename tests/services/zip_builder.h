#pragma once
// Writes zip archives for the tests with minizip's writer: raw name bytes,
// host system, external attributes, DOS time, local extra field, password.
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

constexpr uint32_t kHostDos = 0;
constexpr uint32_t kHostUnix = 3;

struct ZipEntrySpec {
  std::string name;  // stored bytes, as they stand
  std::string data;
  uint32_t hostSystem = kHostUnix;
  uint32_t externalAttributes = 0100644U << 16;
  uint32_t dosDateTime = 0x50212000;  // 2020-01-01 04:00:00
  std::string localExtra;
  std::string password;  // non-empty: traditional PKWARE encryption
  bool deflate = true;
  bool utf8Flag = false;
};

// A folder entry of a Unix tool: mode 040755 and the DOS folder bit.
ZipEntrySpec ZipFolder(const std::string& name);
// A "UT" extra field holding the times whose flags are set.
std::string ExtendedTimestamp(uint8_t flags, int32_t write, int32_t access = 0, int32_t creation = 0);
// Writes the archive; throws std::runtime_error on failure.
void BuildZip(const std::string& path, const std::vector<ZipEntrySpec>& entries);

}  // namespace testing_support
