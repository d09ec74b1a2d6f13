// Fuzz target: stored entry names through decoding and the safety rules.
// Aborts when a name could still leave the destination or is not UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "webhost/services/zip_destination.h"
#include "webhost/services/zip_names.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool IsUtf8(std::string_view s) { return services::DecodeZipName(s) == s.substr(0, s.find('\0')); }

void CheckSafe(const std::string& name) {
  Check(name.empty() || !services::IsZipSeparator(name[0]));
  for (std::string_view climb : {"\\..\\", "\\../", "/../", "/..\\"})
    Check(name.find(climb) == std::string::npos);
  Check(name != ".." && name.rfind("../", 0) != 0 && name.rfind("..\\", 0) != 0);
  for (std::string_view part : services::NormalizeZipPath(name))
    Check(!part.empty() && part != "." && part != ".." &&
          part.find_first_of("/\\") == std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view stored(reinterpret_cast<const char*>(data), size);
  const std::string decoded = services::DecodeZipName(stored);
  Check(IsUtf8(decoded));
  const std::string safe = services::MakeSafeZipName(decoded);
  CheckSafe(safe);
  Check(services::MakeSafeZipName(safe) == safe);             // the rules have run to the end
  CheckSafe(services::MakeSafeZipName(std::string(stored)));  // raw bytes too
  return 0;
}
