#define G_LOG_DOMAIN "Velto-Web"

#include "webhost/gtk/window_fitter.h"

#include <gdk/gdkx.h>

#include <algorithm>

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
  GdkWindow* root = nullptr;  // X11: watched for changes of the work area
  int corrections = 0;        // sizes asked again since the last fit (see OnConfigure)
  guint areaSource = 0;       // a refit after the work area changed, pending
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

// Moves a shown window that reaches out of `area` back into it.
void KeepInside(GtkWindow* window, const GdkRectangle& area, const WindowFit& fit) {
  if (!gtk_widget_get_visible(GTK_WIDGET(window)) || area.width <= 0 || area.height <= 0) return;
  int x = 0, y = 0;
  gtk_window_get_position(window, &x, &y);
  const int insideX = std::clamp(x, area.x, std::max(area.x, area.x + area.width - fit.width));
  const int insideY = std::clamp(y, area.y, std::max(area.y, area.y + area.height - fit.height));
  if (insideX != x || insideY != y) gtk_window_move(window, insideX, insideY);
}

// `areaChanged`: the work area itself changed, and the window is kept on it
// even when its size stays (the user may move it partly off otherwise).
void Refit(FitState* state, bool areaChanged) {
  GdkRectangle area{0, 0, 0, 0};
  if (GdkMonitor* monitor = WindowMonitor(state->window)) gdk_monitor_get_workarea(monitor, &area);
  const WindowFit fit = FitWindowToArea(state->page.width, state->page.height, area.width, area.height);
  if (fit == state->applied) {
    if (areaChanged) KeepInside(state->window, area, fit);
    return;
  }
  if (fit.zoom != 1.0 || state->applied.zoom != 1.0)
    g_message("page window %dx%d on a work area of %dx%d: shown at %dx%d, zoom %.3f", state->page.width,
              state->page.height, area.width, area.height, fit.width, fit.height, fit.zoom);
  state->applied = fit;
  state->corrections = 0;
  // The window is not resizable: it takes the size its page asks for.
  gtk_widget_set_size_request(GTK_WIDGET(state->page.view), fit.width, fit.height);
  if (state->page.view) webkit_web_view_set_zoom_level(state->page.view, fit.zoom);
  if (state->page.dragStrip)
    gtk_widget_set_size_request(state->page.dragStrip, static_cast<int>(state->page.dragWidth * fit.zoom),
                                static_cast<int>(state->page.dragHeight * fit.zoom));
  // The size is fixed by the hints, not by GTK's rule for windows that are
  // not resizable: that one takes the view's natural size, which is the
  // page's laid-out size and follows the window's (a size the window manager
  // gave it would then stay).
  GdkGeometry fixed{};
  fixed.min_width = fixed.max_width = fit.width;
  fixed.min_height = fixed.max_height = fit.height;
  gtk_window_set_geometry_hints(state->window, nullptr, &fixed,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  gtk_window_set_default_size(state->window, fit.width, fit.height);
  gtk_window_resize(state->window, fit.width, fit.height);
  KeepInside(state->window, area, fit);
}

// After the window manager has done what it does itself when the work area
// changes (it may move and resize windows from their old size): ours last.
constexpr guint kAreaSettleMs = 250;

void RefitWhenAreaSettles(FitState* state) {
  if (state->areaSource) g_source_remove(state->areaSource);
  state->areaSource = g_timeout_add(
      kAreaSettleMs,
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<FitState*>(data);
        self->areaSource = 0;
        self->corrections = 0;
        Refit(self, true);
        // The manager's own resize may have come after ours was asked.
        gtk_window_resize(self->window, self->applied.width, self->applied.height);
        return G_SOURCE_REMOVE;
      },
      state);
}

void OnScreenChanged(GdkScreen*, FitState* state) { RefitWhenAreaSettles(state); }

gboolean OnConfigure(GtkWidget*, GdkEvent* event, FitState* state) {
  Refit(state, false);
  // A window manager that keeps windows inside a shrinking work area may
  // resize ours itself, from its old size: the fitted size is asked again
  // (a few times at most, should it insist), or the view would show a wider
  // page than its own.
  const WindowFit& fit = state->applied;
  if ((event->configure.width != fit.width || event->configure.height != fit.height) &&
      state->corrections < 3) {
    ++state->corrections;
    gtk_window_resize(state->window, fit.width, fit.height);
  }
  return FALSE;
}

// A panel appeared or went, or was moved: the window manager says so on the
// root window (GDK has no signal for it).
GdkFilterReturn OnRootEvent(GdkXEvent* native, GdkEvent*, gpointer data) {
  auto* state = static_cast<FitState*>(data);
  const XEvent* event = static_cast<const XEvent*>(native);
  if (event->type == PropertyNotify &&
      event->xproperty.atom ==
          gdk_x11_get_xatom_by_name_for_display(gdk_window_get_display(state->root), "_NET_WORKAREA"))
    RefitWhenAreaSettles(state);
  return GDK_FILTER_CONTINUE;
}

void WatchWorkArea(FitState* state) {
  GdkWindow* root = gdk_screen_get_root_window(state->screen);
  if (!root || !GDK_IS_X11_DISPLAY(gdk_window_get_display(root))) return;
  state->root = root;
  gdk_window_set_events(root,
                        static_cast<GdkEventMask>(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
  gdk_window_add_filter(root, OnRootEvent, state);
}

// The view may go before its window (a hidden window's page let go): the
// state's pointer is cleared with it.
gpointer* ViewSlot(FitState* state) { return reinterpret_cast<gpointer*>(&state->page.view); }

void Forget(gpointer data) {
  auto* state = static_cast<FitState*>(data);
  if (state->root) gdk_window_remove_filter(state->root, OnRootEvent, state);
  if (state->areaSource) g_source_remove(state->areaSource);
  if (state->page.view) g_object_remove_weak_pointer(G_OBJECT(state->page.view), ViewSlot(state));
  g_signal_handler_disconnect(state->screen, state->monitorsChanged);
  g_signal_handler_disconnect(state->screen, state->sizeChanged);
  delete state;
}

}  // namespace

void KeepOnWorkArea(GtkWindow* window, const FittedPage& page) {
  if (!window || !page.view || g_object_get_data(G_OBJECT(window), kStateKey)) return;
  auto* state = new FitState{window, page};
  gtk_window_set_resizable(window, TRUE);  // by the hints only (Refit)
  state->screen = gtk_widget_get_screen(GTK_WIDGET(window));
  state->monitorsChanged =
      g_signal_connect(state->screen, "monitors-changed", G_CALLBACK(OnScreenChanged), state);
  state->sizeChanged = g_signal_connect(state->screen, "size-changed", G_CALLBACK(OnScreenChanged), state);
  g_object_add_weak_pointer(G_OBJECT(page.view), ViewSlot(state));
  g_object_set_data_full(G_OBJECT(window), kStateKey, state, Forget);
  g_signal_connect(window, "configure-event", G_CALLBACK(OnConfigure), state);
  WatchWorkArea(state);
  Refit(state, false);
}

void FitNewView(GtkWindow* window, WebKitWebView* view) {
  auto* state = window ? static_cast<FitState*>(g_object_get_data(G_OBJECT(window), kStateKey)) : nullptr;
  if (!state || !view || state->page.view == view) return;
  if (state->page.view) g_object_remove_weak_pointer(G_OBJECT(state->page.view), ViewSlot(state));
  state->page.view = view;
  g_object_add_weak_pointer(G_OBJECT(view), ViewSlot(state));
  webkit_web_view_set_zoom_level(view, state->applied.zoom);
}

double WorkAreaZoom(GtkWindow* window) {
  auto* state = window ? static_cast<FitState*>(g_object_get_data(G_OBJECT(window), kStateKey)) : nullptr;
  return state ? state->applied.zoom : 1.0;
}

}  // namespace webhost
