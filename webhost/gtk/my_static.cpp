/*
 * Hands a left press on a widget over to the window manager as a move of the whole window, which
 * then follows the pointer by itself.
 */
#include "webhost/gtk/my_static.h"

#include <string>

#include "webhost/gtk/find_widget.h"

namespace webhost {
namespace {

gboolean OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer) {
  // A double click also sends GDK_2BUTTON_PRESS, which must not start a second move. FALSE lets
  // other handlers see the event.
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  if (!GTK_IS_WINDOW(top)) return FALSE;
  // The move needs root coordinates and the press's own time stamp, not widget-relative ones.
  gtk_window_begin_move_drag(GTK_WINDOW(top), static_cast<int>(event->button),
                             static_cast<int>(event->x_root), static_cast<int>(event->y_root), event->time);
  return TRUE;
}

}  // namespace

void CMyStatic::Attach(GtkWidget* area) {
  gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK);
  g_signal_connect(area, "button-press-event", G_CALLBACK(OnButtonPress), nullptr);
}

bool CMyStatic::SubclassDlgItem(int nID, GtkWidget* parent) {
  GtkWidget* area = FindNamedWidget(parent, std::to_string(nID));
  if (!area) return false;
  Attach(area);
  return true;
}

}  // namespace webhost
