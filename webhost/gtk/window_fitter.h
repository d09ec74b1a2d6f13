#pragma once
// Keeps a page window on the work area of its monitor (window/window_fit.h):
// a window larger than the work area (a desktop scale of 2 on a small
// screen) is shown smaller with its page zoomed, its layout unchanged; it is
// fitted when made, again whenever it moves to another monitor, the
// monitors change or the work area does (a panel comes or goes), and shown
// at its own size again once it fits.
//
//   webhost::KeepOnWorkArea(GTK_WINDOW(window), {.view = html.View(), .width = 1000,
//                                                .height = 600, .dragStrip = strip,
//                                                .dragWidth = 427, .dragHeight = 40});
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace webhost {

struct FittedPage {
  WebKitWebView* view = nullptr;
  int width = 0, height = 0;       // the page's own size
  GtkWidget* dragStrip = nullptr;  // scaled with it, when there is one
  int dragWidth = 0, dragHeight = 0;
};

// For the window's life (the state goes with the window).
void KeepOnWorkArea(GtkWindow* window, const FittedPage& page);

// A view made again in the window (its page let go and brought back) takes
// the place of the one it was made with, at the window's zoom.
void FitNewView(GtkWindow* window, WebKitWebView* view);

// The page's current zoom in `window` (1 when it fits or is not kept).
double WorkAreaZoom(GtkWindow* window);

}  // namespace webhost
