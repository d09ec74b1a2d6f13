/*
 * Turns raw pixel rows into packed ARGB bytes and picks the best fitting of several image sizes,
 * using nothing but its arguments.
 */
#include "platform/tray/tray_pixels.h"

namespace platform {

ArgbImage ToArgbImage(const uint8_t* pixels, int width, int height, int rowstride, int channels) {
  ArgbImage image;
  if (!pixels || width <= 0 || height <= 0 || (channels != 3 && channels != 4) ||
      rowstride < width * channels)
    return image;
  image.width = width;
  image.height = height;
  // The cast makes the whole product size_t, so it is not computed in int.
  image.bytes.resize(static_cast<size_t>(width) * height * 4);
  uint8_t* out = image.bytes.data();
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = pixels + static_cast<size_t>(y) * rowstride;
    for (int x = 0; x < width; ++x, in += channels, out += 4) {
      out[0] = channels == 4 ? in[3] : 0xff;
      out[1] = in[0];
      out[2] = in[1];
      out[3] = in[2];
    }
  }
  return image;
}

// Sizes 64, 32 and 16 give index 1 for 24 wanted and index 0 for 128. Of equal sizes the first
// wins.
int PickIconForSize(const std::vector<int>& sizes, int wanted) {
  int best = -1;
  int largest = -1;
  for (int i = 0; i < static_cast<int>(sizes.size()); ++i) {
    if (largest < 0 || sizes[i] > sizes[largest]) largest = i;
    if (sizes[i] >= wanted && (best < 0 || sizes[i] < sizes[best])) best = i;
  }
  return best >= 0 ? best : largest;
}

}  // namespace platform
