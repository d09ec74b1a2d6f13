#pragma once
// Pixel work for tray icons that needs no toolkit: the ARGB32 images that
// status notifier hosts read, and the choice of an image size.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct ArgbImage {
  int width = 0;
  int height = 0;
  // A, R, G, B for each pixel, rows top to bottom, no padding (the byte order
  // of the IconPixmap property).
  std::vector<uint8_t> bytes;
};

// Converts rows of RGB (channels 3) or RGBA (channels 4, not premultiplied)
// pixels; RGB pixels become opaque. An empty image for bad dimensions.
ArgbImage ToArgbImage(const uint8_t* pixels, int width, int height, int rowstride, int channels);

// Index into `sizes` of the image to show at `wanted` pixels: the smallest
// that is at least as large (scaling down looks better than up), else the
// largest. -1 when `sizes` is empty.
int PickIconForSize(const std::vector<int>& sizes, int wanted);

}  // namespace platform
