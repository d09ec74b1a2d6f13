/*
 * Turns a bare bitmap icon image into a complete one-image ICO file, and reads the size of a PNG
 * from its header. The conversion checks the header fields first, derives the places of palette,
 * colour bitmap and mask from them, fills up short parts, and writes everything behind fresh
 * headers. The sizes it declares are computed from the parts it writes, not copied from the input.
 */
#include "launcher/game_entry/ico_blob.h"

#include <cstdint>
#include <cstring>

#include "launcher/game_entry/little_endian.h"
#include "launcher/game_entry/pe_icon_reader.h"

namespace game_entry {
namespace {

constexpr size_t kInfoHeaderSize = 40;

uint32_t Be32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

// Bitmap rows are padded to 4 bytes: 33 pixels at 1 bit give (33 + 31) / 32 * 4 = 8 bytes.
size_t RowBytes(size_t width, size_t bits) { return (width * bits + 31) / 32 * 4; }

// Old 32-bit icons leave alpha at 0 and rely on the mask.
void AlphaFromMaskIfUnset(std::string& xorBits, const std::string& andBits, size_t width, size_t height) {
  // Alpha is the fourth byte of each pixel, and 32-bit rows have no padding, so steps of 4 visit
  // just the alpha bytes. A single non-zero one means the image has its own transparency and is
  // left alone.
  for (size_t i = 3; i < xorBits.size(); i += 4)
    if (xorBits[i] != 0) return;
  const size_t xorRow = RowBytes(width, 32);
  const size_t andRow = RowBytes(width, 1);
  for (size_t y = 0; y < height; ++y)
    for (size_t x = 0; x < width; ++x) {
      // The leftmost pixel is the highest bit: x = 10 is byte 1, shifted right by 5. A set bit
      // means transparent.
      const bool transparent = (static_cast<unsigned char>(andBits[y * andRow + x / 8]) >> (7 - x % 8)) & 1;
      xorBits[y * xorRow + x * 4 + 3] = transparent ? 0 : static_cast<char>(0xff);
    }
}

}  // namespace

std::optional<std::string> DibIconToIco(const std::string& dib) {
  if (dib.size() < kInfoHeaderSize) return std::nullopt;
  const auto* p = reinterpret_cast<const unsigned char*>(dib.data());
  const uint32_t headerSize = Le32(p);
  const auto width = static_cast<int32_t>(Le32(p + 4));
  const auto doubleHeight = static_cast<int32_t>(Le32(p + 8));
  const uint16_t bits = Le16(p + 14);
  const uint32_t compression = Le32(p + 16);
  const uint32_t colorsUsed = Le32(p + 32);

  // Longer headers are accepted; the palette is then looked for after them, and the output gets
  // the plain 40-byte form.
  if (headerSize < kInfoHeaderSize || headerSize > dib.size()) return std::nullopt;
  // 256 is the largest side an icon directory entry can express. The bound also keeps the size
  // calculations below small.
  if (width < 1 || width > 256) return std::nullopt;
  // The height counts the XOR and the AND bitmaps; bottom-up only.
  if (doubleHeight < 2 || doubleHeight > 512 || doubleHeight % 2) return std::nullopt;
  if (compression != 0) return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
  const size_t height = static_cast<size_t>(doubleHeight) / 2;

  size_t paletteStored = colorsUsed;
  size_t paletteFull = 0;
  if (bits <= 8) {
    paletteFull = size_t{1} << bits;
    // Zero colours used stands for a full table, so a 4-bit image then has 16 entries.
    if (paletteStored == 0) paletteStored = paletteFull;
    if (paletteStored > paletteFull) return std::nullopt;
  } else if (paletteStored > 256) {
    return std::nullopt;  // an optional table for >8-bit images; skipped
  }
  const size_t xorSize = RowBytes(static_cast<size_t>(width), bits) * height;
  const size_t andSize = RowBytes(static_cast<size_t>(width), 1) * height;
  const size_t paletteAt = headerSize;
  const size_t xorAt = paletteAt + paletteStored * 4;
  // The first test keeps the subtraction from wrapping. The mask is left out of this check because
  // a short or absent one is filled up below.
  if (xorAt > dib.size() || xorSize > dib.size() - xorAt) return std::nullopt;
  const size_t andAt = xorAt + xorSize;

  std::string palette = dib.substr(paletteAt, bits <= 8 ? paletteStored * 4 : 0);
  // A shortened palette is padded with black to its full length, since the new header writes zero
  // colours used, meaning a full table.
  palette.resize(paletteFull * 4, '\0');
  std::string xorBits = dib.substr(xorAt, xorSize);
  // andAt is at most the input's size after the check above, so substr cannot throw; it returns
  // whatever part of the mask is there.
  std::string andBits = dib.substr(andAt, andSize);
  // Zero mask bits mean opaque, so missing rows show the image.
  andBits.resize(andSize, '\0');
  if (bits == 32) AlphaFromMaskIfUnset(xorBits, andBits, static_cast<size_t>(width), height);

  const size_t imageSize = kInfoHeaderSize + palette.size() + xorSize + andSize;
  std::string ico;
  ico.reserve(6 + 16 + imageSize);
  PutLe16(ico, 0);  // ICONDIR: reserved, type icon, one image
  PutLe16(ico, 1);
  PutLe16(ico, 1);
  // The side is a single byte, in which 0 stands for 256.
  ico += static_cast<char>(width == 256 ? 0 : width);  // ICONDIRENTRY
  ico += static_cast<char>(height == 256 ? 0 : height);
  // An 8-bit image's 256 colours do not fit in the byte either and are written as 0.
  ico += static_cast<char>(bits < 8 ? paletteFull : 0);
  ico += '\0';
  PutLe16(ico, 1);
  PutLe16(ico, bits);
  PutLe32(ico, static_cast<uint32_t>(imageSize));
  // The image starts right after the 6-byte directory and its one 16-byte entry, at offset 22.
  PutLe32(ico, 6 + 16);
  PutLe32(ico, kInfoHeaderSize);  // BITMAPINFOHEADER
  PutLe32(ico, static_cast<uint32_t>(width));
  // The bitmap header keeps the doubled height covering both bitmaps, while the directory entry
  // above holds the real one.
  PutLe32(ico, static_cast<uint32_t>(doubleHeight));
  PutLe16(ico, 1);
  PutLe16(ico, bits);
  for (int i = 0; i < 6; ++i) PutLe32(ico, 0);  // compression .. colours important
  ico += palette;
  ico += xorBits;
  ico += andBits;
  return ico;
}

std::optional<std::pair<int, int>> PngSize(const std::string& png, int maxSide) {
  // 24 bytes reach the end of the height: 8 of signature, 4 of chunk length, 4 of chunk type and 4
  // for each side.
  if (!IsPngData(png) || png.size() < 24) return std::nullopt;
  const auto* p = reinterpret_cast<const unsigned char*>(png.data());
  if (std::memcmp(p + 12, "IHDR", 4) != 0) return std::nullopt;
  const uint32_t width = Be32(p + 16);
  const uint32_t height = Be32(p + 20);
  // Compared as unsigned before the casts, so a side above the int range is refused instead of
  // turning negative.
  if (width == 0 || height == 0 || width > static_cast<uint32_t>(maxSide) ||
      height > static_cast<uint32_t>(maxSide))
    return std::nullopt;
  return std::make_pair(static_cast<int>(width), static_cast<int>(height));
}

}  // namespace game_entry
