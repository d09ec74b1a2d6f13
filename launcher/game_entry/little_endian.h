/*
 * Reads and appends 16- and 32-bit numbers byte by byte, so host byte order and alignment do not
 * matter; the readers check no bounds and need 2 or 4 readable bytes at `p`.
 */
#pragma once
// Little-endian fields of the Windows file formats (PE, icon, bitmap).
#include <cstdint>
#include <string>

namespace game_entry {

inline uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

inline uint32_t Le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

inline void PutLe16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>(v >> 8 & 0xff);
}

inline void PutLe32(std::string& out, uint32_t v) {
  PutLe16(out, v & 0xffff);
  PutLe16(out, v >> 16);
}

}  // namespace game_entry
