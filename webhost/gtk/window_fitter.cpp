#define G_LOG_DOMAIN "Velto-Web"

#include "webhost/gtk/window_fitter.h"

#include "webhost/window/window_fit.h"

namespace webhost {
namespace {

constexpr const char* kStateKey = "velto-work-area-fit";

struct FitState {
  GtkWindow* window = nullptr;
  FittedPage page;
  WindowFit applied{0, 0, 1.0};
  GdkScreen* screen = nullptr;
  gulong monitorsChanged = 0, sizeChanged = 0;
};

// The monitor the window is on; before it is placed, its owner's, else the
// primary one (where a centred window goes).
GdkMonitor* WindowMonitor(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (GdkWindow* placed = gtk_widget_get_window(GTK_WIDGET(window)))
    return gdk_display_get_monitor_at_window(display, placed);
  if (GtkWindow* owner = gtk_window_get_transient_for(window))
    if (GdkWindow* ownerPlaced = gtk_widget_get_window(GTK_WIDGET(owner)))
      return gdk_display_get_monitor_at_window(display, ownerPlaced);
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  return primary ? primary : gdk_display_get_monitor(display, 0);
}

void Refit(FitState* state) {
  GdkRectangle area{0, 0, 0, 0};
  if (GdkMonitor* monitor = WindowMonitor(state->window)) gdk_monitor_get_workarea(monitor, &area);
  const WindowFit fit = FitWindowToArea(state->page.width, state->page.height, area.width, area.height);
  if (fit == state->applied) return;
  if (fit.zoom != 1.0 || state->applied.zoom != 1.0)
    g_message("page window %dx%d on a work area of %dx%d: shown at %dx%d, zoom %.3f", state->page.width,
              state->page.height, area.width, area.height, fit.width, fit.height, fit.zoom);
  state->applied = fit;
  // The window is not resizable: it takes the size its page asks for.
  gtk_widget_set_size_request(GTK_WIDGET(state->page.view), fit.width, fit.height);
  webkit_web_view_set_zoom_level(state->page.view, fit.zoom);
  if (state->page.dragStrip)
    gtk_widget_set_size_request(state->page.dragStrip, static_cast<int>(state->page.dragWidth * fit.zoom),
                                static_cast<int>(state->page.dragHeight * fit.zoom));
  gtk_window_set_default_size(state->window, fit.width, fit.height);
  gtk_window_resize(state->window, fit.width, fit.height);
}

void OnScreenChanged(GdkScreen*, FitState* state) { Refit(state); }

gboolean OnConfigure(GtkWidget*, GdkEvent*, FitState* state) {
  Refit(state);
  return FALSE;
}

void Forget(gpointer data) {
  auto* state = static_cast<FitState*>(data);
  g_signal_handler_disconnect(state->screen, state->monitorsChanged);
  g_signal_handler_disconnect(state->screen, state->sizeChanged);
  delete state;
}

}  // namespace

void KeepOnWorkArea(GtkWindow* window, const FittedPage& page) {
  if (!window || !page.view || g_object_get_data(G_OBJECT(window), kStateKey)) return;
  auto* state = new FitState{window, page};
  state->screen = gtk_widget_get_screen(GTK_WIDGET(window));
  state->monitorsChanged =
      g_signal_connect(state->screen, "monitors-changed", G_CALLBACK(OnScreenChanged), state);
  state->sizeChanged = g_signal_connect(state->screen, "size-changed", G_CALLBACK(OnScreenChanged), state);
  g_object_set_data_full(G_OBJECT(window), kStateKey, state, Forget);
  g_signal_connect(window, "configure-event", G_CALLBACK(OnConfigure), state);
  Refit(state);
}

double WorkAreaZoom(GtkWindow* window) {
  auto* state = window ? static_cast<FitState*>(g_object_get_data(G_OBJECT(window), kStateKey)) : nullptr;
  return state ? state->applied.zoom : 1.0;
}

}  // namespace webhost
