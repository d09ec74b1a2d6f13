// Fuzz target: a program's kind and its version information read from
// untrusted bytes, both as a whole file and as a bare VS_VERSIONINFO block.
// Checks that every string is valid UTF-8 within its bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "launcher/game_entry/byte_source.h"
#include "launcher/game_entry/executable_kind.h"
#include "launcher/game_entry/pe_version_info.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Well-formed UTF-8 of at most the bound's characters (4 bytes each).
void CheckText(const std::string& text) {
  Check(text.size() <= game_entry::kMaxVersionStringChars * 4);
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    Check(length != 0 && i + length <= text.size());
    for (size_t k = 1; k < length; ++k) Check((static_cast<unsigned char>(text[i + k]) >> 6) == 2);
    i += length;
  }
}

void CheckInfo(const std::optional<game_entry::PeVersionInfo>& info) {
  if (!info) return;
  for (const std::string* s : {&info->fileDescription, &info->productName, &info->originalFilename,
                               &info->internalName, &info->companyName})
    CheckText(*s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace game_entry;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const MemorySource source(bytes);
  DetectExecutableKind(source);
  CheckInfo(ReadPeVersionInfo(source));
  CheckInfo(ParseVersionResource(std::string(bytes)));
  return 0;
}
