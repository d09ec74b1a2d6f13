#pragma once
// The version information a Windows program carries (the RT_VERSION
// resource, VS_VERSIONINFO): the strings of its first string table that say
// what the program is. Read with the same bounded resource walk as the icon;
// every block length is checked against its parent, so damaged or looping
// blocks end the walk rather than run past the data.
//
//   auto info = game_entry::ReadPeVersionInfo(*game_entry::FileSource::Open(path));
//   if (info && info->fileDescription.find("Setup") != std::string::npos) ...
#include <optional>
#include <string>

#include "launcher/game_entry/byte_source.h"
#include "launcher/game_entry/pe_resources.h"

namespace game_entry {

// UTF-8; "" for a string the program does not carry. Strings longer than
// kMaxVersionStringChars UTF-16 units are cut there.
struct PeVersionInfo {
  std::string fileDescription;
  std::string productName;
  std::string originalFilename;
  std::string internalName;
  std::string companyName;
};

inline constexpr size_t kMaxVersionStringChars = 512;

// nullopt when the file is no PE program or has no readable version block.
std::optional<PeVersionInfo> ReadPeVersionInfo(const ByteSource& source,
                                               const PeReadLimits& limits = PeReadLimits());

// The parser of one VS_VERSIONINFO resource (its raw bytes), for tests and
// fuzzing.
std::optional<PeVersionInfo> ParseVersionResource(const std::string& data);

// Little-endian UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16LeToUtf8(const unsigned char* data, size_t units);

}  // namespace game_entry
