/*
 * Holds the items in a GtkMenu and lets dbusmenu's GTK parser mirror it, so that the local pop-up
 * and the D-Bus hosts show the same entries. Apply either rewrites the widgets in place or
 * rebuilds them, and stores each item's id on its widget. A pick activates the widget, and
 * OnActivate reads the id back and hands it to the callback.
 */
#include "platform/tray/tray_menu.h"

#include <libdbusmenu-gtk/parser.h>

#include "platform/tray/guarded_call.h"

namespace platform {
namespace {

constexpr const char* kItemIdKey = "velto-tray-item-id";

GtkWidget* NewMenuItem(const TrayMenuItem& item) {
  GtkWidget* widget =
      item.separator ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(item.label.c_str());
  gtk_widget_show(widget);
  return widget;
}

void UpdateMenuItem(GtkWidget* widget, const TrayMenuItem& item) {
  g_object_set_data(G_OBJECT(widget), kItemIdKey, GINT_TO_POINTER(item.id));
  gtk_widget_set_sensitive(widget, item.enabled);
  if (item.separator) return;
  const char* current = gtk_menu_item_get_label(GTK_MENU_ITEM(widget));
  // Written only when it differs, so that an unchanged label gives the mirror nothing to pass on.
  if (!current || item.label != current) gtk_menu_item_set_label(GTK_MENU_ITEM(widget), item.label.c_str());
}

// True only if the count and the places of the separators match. Three widgets against two items
// fail inside the loop at i = 2; against four items they fail at the end, where i is 3.
bool SameKinds(GList* widgets, const std::vector<TrayMenuItem>& items) {
  size_t i = 0;
  for (GList* w = widgets; w; w = w->next, ++i) {
    if (i == items.size()) return false;
    if (GTK_IS_SEPARATOR_MENU_ITEM(w->data) != items[i].separator) return false;
  }
  return i == items.size();
}

}  // namespace

TrayMenu::TrayMenu(std::function<void(int id)> chosen) : chosen_(std::move(chosen)) {
  menu_ = gtk_menu_new();
  g_object_ref_sink(menu_);
  root_ = dbusmenu_gtk_parse_menu_structure(menu_);
}

TrayMenu::~TrayMenu() {
  g_autoptr(GList) widgets = gtk_container_get_children(GTK_CONTAINER(menu_));
  // Disconnected first so that no widget calls into this object while the menu is torn down.
  for (GList* w = widgets; w; w = w->next) g_signal_handlers_disconnect_by_data(w->data, this);
  g_clear_object(&root_);
  gtk_widget_destroy(menu_);
  g_clear_object(&menu_);
}

void TrayMenu::Apply(const std::vector<TrayMenuItem>& items) {
  g_autoptr(GList) widgets = gtk_container_get_children(GTK_CONTAINER(menu_));
  if (!SameKinds(widgets, items)) {
    for (GList* w = widgets; w; w = w->next) gtk_widget_destroy(GTK_WIDGET(w->data));
    for (const TrayMenuItem& item : items) {
      GtkWidget* widget = NewMenuItem(item);
      g_signal_connect(widget, "activate", G_CALLBACK(&TrayMenu::OnActivate), this);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu_), widget);
    }
    g_clear_pointer(&widgets, g_list_free);
    // The old list points to destroyed widgets, so the children are read again. There is now one
    // widget per item, which keeps items[i] in range below.
    widgets = gtk_container_get_children(GTK_CONTAINER(menu_));
  }
  size_t i = 0;
  for (GList* w = widgets; w; w = w->next, ++i) UpdateMenuItem(GTK_WIDGET(w->data), items[i]);
}

void TrayMenu::OnActivate(GtkMenuItem* widget, gpointer self) {
  // Copied: the handler may take the tray (and this menu) down.
  std::function<void(int)> chosen = static_cast<TrayMenu*>(self)->chosen_;
  const int id = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), kItemIdKey));
  if (chosen) GuardedCall([&] { chosen(id); });
}

void TrayMenu::PopupAtPointer() {
  g_autoptr(GdkEvent) event = gtk_get_current_event();
  if (event && gdk_event_get_window(event)) {
    // A click on the XEmbed icon: GTK places the menu at that click.
    gtk_menu_popup_at_pointer(GTK_MENU(menu_), event);
    return;
  }
  // A request over D-Bus carries no event: make the right-button press that
  // the host saw, at the pointer's place on the screen, so that GTK knows
  // which pointer to grab.
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  GdkWindow* root = gdk_get_default_root_window();
  if (!pointer || !root) return;
  GdkRectangle at = {0, 0, 1, 1};
  gdk_device_get_position(pointer, nullptr, &at.x, &at.y);
  g_autoptr(GdkEvent) press = gdk_event_new(GDK_BUTTON_PRESS);
  // Freeing the event drops a reference to its window, so the event is given one of its own.
  press->button.window = GDK_WINDOW(g_object_ref(root));
  press->button.send_event = TRUE;
  press->button.time = GDK_CURRENT_TIME;
  press->button.button = 3;
  // The event's window is the root window, so its window and root coordinates are the same.
  press->button.x = press->button.x_root = at.x;
  press->button.y = press->button.y_root = at.y;
  gdk_event_set_device(press, pointer);
  gtk_menu_popup_at_rect(GTK_MENU(menu_), root, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, press);
}

}  // namespace platform
