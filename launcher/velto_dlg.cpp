#include "launcher/velto_dlg.h"

#include "launcher/client_version.h"

namespace launcher {

CVeltoDlg::CVeltoDlg(const SettingsStore& settings) : settings_(settings) {}

CVeltoDlg::~CVeltoDlg() {
  if (window_) gtk_widget_destroy(window_);
}

void CVeltoDlg::DoModal() {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), kMainWindowTitle);
  gtk_window_set_default_size(GTK_WINDOW(window_), 1000, 600);
  gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) {
                     gtk_main_quit();
                     return TRUE;
                   }),
                   nullptr);
  gtk_widget_show_all(window_);
  gtk_main();
}

void CVeltoDlg::BringForwardIfVisible() {
  if (!window_ || !gtk_widget_get_visible(window_)) return;
  GdkWindow* w = gtk_widget_get_window(window_);
  if (w && (gdk_window_get_state(w) & GDK_WINDOW_STATE_ICONIFIED)) return;
  gtk_window_present(GTK_WINDOW(window_));
}

}  // namespace launcher
