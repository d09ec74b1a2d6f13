/*
 * Ties a GTK window to an entry in the window table, so that messages and show commands sent to
 * its handle act on the window. The object is stored on the window under a key, which is how
 * Attach and FromWidget find it again, and it deletes itself when the window is destroyed. Window
 * state events correct the maximized flag that Show sets ahead of them.
 */
#include "webhost/gtk/host_window.h"

namespace webhost {
namespace {
constexpr const char* kKey = "velto-host-window";
}

HostWindow* HostWindow::Attach(GtkWindow* window) {
  // A second call for the same window gives the same object and handle.
  if (auto* existing = static_cast<HostWindow*>(g_object_get_data(G_OBJECT(window), kKey))) return existing;
  return new HostWindow(window);
}

HostWindow::HostWindow(GtkWindow* window) : window_(window) {
  handle_ = RegisterWindow(this);
  g_object_set_data(G_OBJECT(window), kKey, this);
  g_signal_connect(window, "destroy", G_CALLBACK(OnDestroy), this);
  g_signal_connect(window, "window-state-event", G_CALLBACK(OnWindowState), this);
}

HostWindow::~HostWindow() { UnregisterWindow(handle_); }

void HostWindow::OnDestroy(GtkWidget* widget, HostWindow* self) {
  // Key and handlers go before the delete, so neither a lookup nor a later signal reaches the
  // freed object.
  g_object_set_data(G_OBJECT(widget), kKey, nullptr);
  g_signal_handlers_disconnect_by_data(widget, self);
  delete self;
}

gboolean HostWindow::OnWindowState(GtkWidget*, GdkEventWindowState* event, HostWindow* self) {
  self->maximized_ = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  return FALSE;
}

// The cast gives nullptr for a table entry that is not a HostWindow.
HostWindow* HostWindow::FromHandle(int32_t handle) { return dynamic_cast<HostWindow*>(FindWindow(handle)); }

HostWindow* HostWindow::FromWidget(GtkWidget* widget) {
  if (!widget) return nullptr;
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  // For a widget not yet placed in a window, the topmost ancestor is no GtkWindow.
  if (!top || !GTK_IS_WINDOW(top)) return nullptr;
  return static_cast<HostWindow*>(g_object_get_data(G_OBJECT(top), kKey));
}

intptr_t HostWindow::HandleMessage(uint32_t msg, intptr_t wParam, intptr_t lParam) {
  if (onMessage) {
    // An answer of 0 counts as handled too; only nullopt goes on to the defaults.
    if (auto handled = onMessage(msg, wParam, lParam)) return *handled;
  }
  if (msg == WM_CLOSE) {
    gtk_window_close(window_);
    return 0;
  }
  // The low four bits are masked off before comparing: 0xF012 becomes 0xF010, SC_MOVE.
  if (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_MOVE) {
    BeginMoveDrag();
    return 0;
  }
  return 0;
}

bool HostWindow::Show(int32_t command) {
  GtkWidget* w = GTK_WIDGET(window_);
  // Read before the switch, since the result is the earlier visibility, not success.
  bool wasVisible = gtk_widget_get_visible(w);
  switch (command) {
    case SW_HIDE: gtk_widget_hide(w); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
      gtk_widget_show(w);
      gtk_window_iconify(window_);
      break;
    case SW_SHOWMAXIMIZED:
      gtk_widget_show(w);
      gtk_window_maximize(window_);
      maximized_ = true;  // the window manager confirms later, if there is one
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      gtk_window_deiconify(window_);
      gtk_window_unmaximize(window_);
      maximized_ = false;
      gtk_window_present(window_);
      break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA: gtk_widget_show(w); break;
    default:  // SW_SHOW, SW_SHOWDEFAULT and unknown commands
      gtk_window_present(window_);
      break;
  }
  return wasVisible;
}

void HostWindow::BeginMoveDrag() {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer || !gtk_widget_get_realized(GTK_WIDGET(window_))) return;
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // Button 1 is the left one; x and y are root window coordinates.
  gtk_window_begin_move_drag(window_, 1, x, y, GDK_CURRENT_TIME);
}

}  // namespace webhost
