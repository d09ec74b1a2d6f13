#pragma once
#include <string>
#include <string_view>

namespace common {

// The first `maxChars` characters of a UTF-8 text (whole characters; bytes
// that are not valid UTF-8 count one each). Stands in for the fixed-size
// character buffers some settings are read into.
std::string CutToCharacters(std::string_view utf8, size_t maxChars);

}  // namespace common
