#pragma once
// The tray's pop-up menu as a GtkMenu, and its mirror for D-Bus (a dbusmenu
// tree that follows every change of the GtkMenu).
#include <gtk/gtk.h>
#include <libdbusmenu-glib/menuitem.h>

#include <functional>
#include <vector>

#include "platform/tray/tray_icon.h"

namespace platform {

class TrayMenu {
 public:
  // `chosen` gets the id of each item the user picks (here or over D-Bus).
  explicit TrayMenu(std::function<void(int id)> chosen);
  ~TrayMenu();
  TrayMenu(const TrayMenu&) = delete;
  TrayMenu& operator=(const TrayMenu&) = delete;

  // Makes the menu show `items`. Items of the same kinds in the same order
  // are updated in place, so hosts keep their item ids.
  void Apply(const std::vector<TrayMenuItem>& items);
  // Pops the menu up at the mouse pointer.
  void PopupAtPointer();
  // The dbusmenu tree mirroring the menu (owned by this object).
  DbusmenuMenuitem* DbusmenuRoot() const { return root_; }

 private:
  static void OnActivate(GtkMenuItem* widget, gpointer self);

  std::function<void(int)> chosen_;
  GtkWidget* menu_ = nullptr;
  DbusmenuMenuitem* root_ = nullptr;
};

}  // namespace platform
