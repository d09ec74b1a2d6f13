// Fuzz target: a PE file's icon read from untrusted bytes, and the icon image
// normalised for the decoder. Checks the invariants the decoder relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "launcher/game_entry/byte_source.h"
#include "launcher/game_entry/ico_blob.h"
#include "launcher/game_entry/pe_icon_reader.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace game_entry;
  const MemorySource source(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::optional<PeIconImage> icon = ReadPeIcon(source);
  if (!icon) return 0;
  Check(!icon->data.empty() && icon->data.size() <= PeReadLimits().maxImageBytes);
  Check(icon->data.size() <= size);
  if (IsPngData(icon->data)) {
    PngSize(icon->data);
    return 0;
  }
  if (const std::optional<std::string> ico = DibIconToIco(icon->data)) {
    // ICONDIR + one entry + a 40-byte header, and the size the entry declares.
    Check(ico->size() >= 6 + 16 + 40);
    const auto* p = reinterpret_cast<const unsigned char*>(ico->data());
    const uint32_t declared = p[14] | p[15] << 8 | p[16] << 16 | uint32_t{p[17]} << 24;
    Check(declared == ico->size() - 22);
  }
  return 0;
}
