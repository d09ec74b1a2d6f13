/*
 * Cuts a UTF-8 text after a number of characters by stepping from lead byte to lead byte.
 */
#include "platform/text_limits.h"

namespace common {

std::string CutToCharacters(std::string_view utf8, size_t maxChars) {
  size_t pos = 0;
  for (size_t chars = 0; chars < maxChars && pos < utf8.size(); ++chars) {
    const unsigned char lead = static_cast<unsigned char>(utf8[pos]);
    size_t len = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 1;
    size_t i = 1;
    // For the bytes E2 82 41 the lead asks for three, but 41 continues nothing, so pos moves on by
    // two.
    while (i < len && pos + i < utf8.size() && (static_cast<unsigned char>(utf8[pos + i]) & 0xC0) == 0x80)
      ++i;
    pos += i;  // a broken sequence ends early and counts as one character
  }
  return std::string(utf8.substr(0, pos));
}

}  // namespace common
