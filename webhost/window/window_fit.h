#pragma once
// A window of a fixed page size on a work area that may be smaller (a large
// desktop scale, a small screen): it is shown smaller and its page zoomed by
// the same factor, so that the page keeps its layout (the view shows `width`
// x `height` page pixels) and the whole window stays on the work area. A
// window that fits is shown at its size, unzoomed.
//
//   WindowFit fit = FitWindowToArea(1000, 600, 800, 500);
//   // fit.width == 800, fit.height == 480, fit.zoom == 0.8
//   gtk_widget_set_size_request(view, fit.width, fit.height);
//   webkit_web_view_set_zoom_level(view, fit.zoom);
namespace webhost {

struct WindowFit {
  int width = 0, height = 0;  // the window and its view, in the desktop's pixels
  double zoom = 1.0;          // the page's zoom: width / zoom >= the page's width, same for heights
  bool operator==(const WindowFit&) const = default;
};

// An area of no size (not known) leaves the window as it is.
WindowFit FitWindowToArea(int width, int height, int areaWidth, int areaHeight);

}  // namespace webhost
