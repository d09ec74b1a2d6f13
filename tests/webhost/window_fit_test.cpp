/*
 * Checks how a 1000 x 600 window is fitted into a given area: first against exact results, then
 * over a sweep of areas where the scaled size is rarely a whole number of pixels.
 */
#include "webhost/window/window_fit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using webhost::FitWindowToArea;
using webhost::WindowFit;

TEST(WindowFitTest, AWindowTooLargeForItsAreaShrinksWithItsPageZoomed) {
  struct Case {
    int areaWidth, areaHeight;
    WindowFit expected;
    const char* what;
  } cases[] = {
      {1600, 1000, {1000, 600, 1.0}, "fits: as it is"},
      {1000, 600, {1000, 600, 1.0}, "exactly the area: as it is"},
      {800, 500, {800, 480, 0.8}, "1600 x 1000 at scale 2: the width decides"},
      {960, 510, {850, 510, 0.85}, "1920 x 1080 at scale 2 under a panel: the height decides"},
      {0, 0, {1000, 600, 1.0}, "no area known: as it is"},
  };
  for (const Case& c : cases) {
    const WindowFit fit = FitWindowToArea(1000, 600, c.areaWidth, c.areaHeight);
    EXPECT_EQ(fit.width, c.expected.width) << c.what;
    EXPECT_EQ(fit.height, c.expected.height) << c.what;
    EXPECT_NEAR(fit.zoom, c.expected.zoom, 1e-9) << c.what;
  }
}

// Whole pixels: the page still gets every one of its pixels (it would
// scroll otherwise), and the window never leaves the area.
TEST(WindowFitTest, AnUnevenScaleNeverCutsThePageOrLeavesTheArea) {
  for (int areaWidth = 300; areaWidth < 1000; areaWidth += 7) {
    // Keeps the width the tighter side throughout: 300 gives a height of 190, ratios 0.3 and about
    // 0.317.
    const int areaHeight = areaWidth * 5 / 8 + 3;
    const WindowFit fit = FitWindowToArea(1000, 600, areaWidth, areaHeight);
    EXPECT_LE(fit.width, areaWidth);
    EXPECT_LE(fit.height, areaHeight);
    // The tolerance only absorbs floating-point error in the division.
    EXPECT_GE(fit.width / fit.zoom, 1000 - 1e-6) << areaWidth;
    EXPECT_GE(fit.height / fit.zoom, 600 - 1e-6) << areaWidth;
    // Rounding up may add less than one pixel.
    EXPECT_LT(fit.width, 1000 * fit.zoom + 1) << areaWidth << ": no wider than the zoomed page";
    EXPECT_LT(fit.height, 600 * fit.zoom + 1) << areaWidth << ": no taller than the zoomed page";
  }
}

}  // namespace
