#include "webhost/window/window_fit.h"

#include <algorithm>
#include <cmath>

namespace webhost {

WindowFit FitWindowToArea(int width, int height, int areaWidth, int areaHeight) {
  if (width <= 0 || height <= 0 || areaWidth <= 0 || areaHeight <= 0 ||
      (width <= areaWidth && height <= areaHeight))
    return {width, height, 1.0};
  const double scale =
      std::min(static_cast<double>(areaWidth) / width, static_cast<double>(areaHeight) / height);
  WindowFit fit;
  fit.width = std::max(1, static_cast<int>(std::floor(width * scale + 1e-9)));
  fit.height = std::max(1, static_cast<int>(std::floor(height * scale + 1e-9)));
  // Whole pixels are a little smaller than the exact scale: the zoom follows
  // the side that lost more, so the page never lacks a pixel (and never
  // scrolls); the other side is then made just large enough.
  fit.zoom = std::min(static_cast<double>(fit.width) / width, static_cast<double>(fit.height) / height);
  fit.width = static_cast<int>(std::ceil(width * fit.zoom - 1e-9));
  fit.height = static_cast<int>(std::ceil(height * fit.zoom - 1e-9));
  return fit;
}

}  // namespace webhost
