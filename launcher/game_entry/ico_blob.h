#pragma once
// Turns an icon image taken from a PE file into input that the image
// decoder accepts without surprises.
#include <optional>
#include <string>

namespace game_entry {

// A classic icon image (BITMAPINFOHEADER, palette, XOR bits, AND mask) as a
// one-image .ico file. The result is normalised: a 40-byte header, a full
// palette for 1/4/8-bit images, exact XOR and AND sizes (a short AND mask is
// padded as opaque), and for a 32-bit image whose alpha is all zero the alpha
// is taken from the AND mask, as Windows draws such icons. nullopt for
// anything that is not a plain uncompressed icon of 1 to 256 pixels a side.
std::optional<std::string> DibIconToIco(const std::string& dib);

// Width and height from a PNG's header; nullopt when it is not a PNG or a
// side is 0 or larger than `maxSide` (the decoder would allocate it whole).
std::optional<std::pair<int, int>> PngSize(const std::string& png, int maxSide = 1024);

}  // namespace game_entry
