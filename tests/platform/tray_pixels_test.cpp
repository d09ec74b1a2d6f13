/*
 * Checks the conversion of pixbuf-style rows to tightly packed ARGB bytes, and the choice of the
 * icon that best fits a wanted size.
 */
#include "platform/tray/tray_pixels.h"

#include <gtest/gtest.h>

namespace {

using platform::PickIconForSize;
using platform::ToArgbImage;

TEST(TrayPixelsTest, RgbaRowsBecomeArgbWithoutRowPadding) {
  // Two pixels per row, rows padded to 12 bytes.
  const uint8_t rows[] = {0x10, 0x20, 0x30, 0x40, 0x11, 0x21, 0x31, 0x41, 0xee, 0xee, 0xee, 0xee,
                          0x12, 0x22, 0x32, 0x42, 0x13, 0x23, 0x33, 0x43, 0xee, 0xee, 0xee, 0xee};
  // Each row has 2 * 4 = 8 pixel bytes and 4 of padding, so the second row starts at byte 12.
  // Alpha moves to the front: 10 20 30 40 becomes 40 10 20 30.
  auto image = ToArgbImage(rows, 2, 2, 12, 4);
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.bytes, (std::vector<uint8_t>{0x40, 0x10, 0x20, 0x30, 0x41, 0x11, 0x21, 0x31, 0x42, 0x12,
                                               0x22, 0x32, 0x43, 0x13, 0x23, 0x33}));
}

TEST(TrayPixelsTest, RgbPixelsAreOpaque) {
  const uint8_t rows[] = {0x10, 0x20, 0x30, 0x00};  // one pixel, padded row
  // Three channels carry no alpha, so 0xff is put in.
  auto image = ToArgbImage(rows, 1, 1, 4, 3);
  EXPECT_EQ(image.bytes, (std::vector<uint8_t>{0xff, 0x10, 0x20, 0x30}));
}

TEST(TrayPixelsTest, BadDimensionsGiveAnEmptyImage) {
  const uint8_t rows[16] = {};
  struct {
    const uint8_t* pixels;
    int width, height, rowstride, channels;
  } cases[] = {
      {nullptr, 1, 1, 4, 4}, {rows, 0, 1, 4, 4},
      {rows, 1, -1, 4, 4},   {rows, 2, 1, 7, 4},  // row shorter than its pixels
      {rows, 1, 1, 4, 2},
  };
  for (const auto& c : cases) {
    auto image = ToArgbImage(c.pixels, c.width, c.height, c.rowstride, c.channels);
    EXPECT_TRUE(image.bytes.empty());
    EXPECT_EQ(image.width, 0);
  }
}

TEST(TrayPixelsTest, PicksTheSmallestImageNotSmallerThanWanted) {
  const std::vector<int> sizes = {256, 16, 48, 32};
  // The index refers to the unsorted list: 33 skips 32 and takes 48 at index 2, while 512 exceeds
  // them all and falls back to the largest.
  struct {
    int wanted;
    int index;
  } cases[] = {{16, 1}, {20, 3}, {24, 3}, {32, 3}, {33, 2}, {64, 0}, {512, 0}, {0, 1}};
  for (const auto& c : cases) EXPECT_EQ(PickIconForSize(sizes, c.wanted), c.index) << c.wanted;
  EXPECT_EQ(PickIconForSize({}, 24), -1);
}

}  // namespace
