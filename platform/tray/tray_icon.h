#pragma once
// An icon in the desktop's notification area (the tray), with a tooltip, a
// left-click action and a right-click menu.
//
// Two ways to the tray, chosen at run time:
// - a freedesktop StatusNotifierItem on the session bus, registered with the
//   StatusNotifierWatcher, its menu exported over com.canonical.dbusmenu
//   (KDE, XFCE and GNOME with the AppIndicator extension, most Wayland
//   panels);
// - an XEmbed tray icon (GtkStatusIcon), used on X11 while no watcher runs.
// The icon follows a watcher that starts or ends later.
//
// Use on the GTK main thread, after gtk_init:
//
//   platform::TrayIcon tray("Program");
//   tray.SetTooltip(programTitle);
//   tray.SetIconList(icons);                    // or SetIcon / SetIconFromFile
//   tray.SetMenuProvider([this] {               // asked each time a menu opens
//     return std::vector<platform::TrayMenuItem>{
//         {32774, IsWindowVisible() ? "隐藏窗口" : "显示窗口"},
//         platform::TrayMenuItem::Separator(),
//         {32775, "官方网站"},
//         {32776, "退出"}};
//   });
//   tray.SetOnActivate([this] { ToggleWindow(); });        // left click
//   tray.SetOnMenuItem([this](int id) { OnCommand(id); }); // an item chosen
//   tray.Show();
//   ...
//   tray.Remove();                              // before the program ends
//
// Menus: the provider is asked before the pop-up menu opens and when a
// status notifier host announces that it is about to show the menu. Some
// hosts show their cached copy without announcing it: call RefreshMenu()
// whenever what the provider returns changes (for example on the window's
// map and unmap) to keep that copy current.
//
// Handlers run on the main thread from the main loop. They may call Remove()
// and may end the main loop; they must not destroy the TrayIcon itself (do
// that after the handler has returned, e.g. after gtk_main returns).
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class TrayBackend {
  NotShown,        // not shown, or no tray reachable (Wayland without a watcher); not "None", an X11 macro
  StatusNotifier,  // StatusNotifierItem over D-Bus
  XEmbed,          // GtkStatusIcon on X11
};

struct TrayMenuItem {
  int id = 0;         // handed to the menu-item handler when chosen
  std::string label;  // UTF-8, shown as it stands (no mnemonics)
  bool enabled = true;
  bool separator = false;

  static TrayMenuItem Separator() { return {0, "", true, true}; }
};

class TrayIcon {
 public:
  using MenuProvider = std::function<std::vector<TrayMenuItem>()>;

  // `id` names the program to the desktop (the status notifier's Id).
  explicit TrayIcon(std::string id);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // The tooltip, also the title under which hosts list the icon.
  void SetTooltip(const std::string& text);
  // One image; hosts scale it.
  void SetIcon(GdkPixbuf* pixbuf);
  // Several sizes of one image (e.g. from LoadProgramIcons); each host gets
  // the sizes that suit it. The list and its images are not taken over.
  void SetIconList(GList* pixbufs);
  // Loads the image from a file; false (and the icon unchanged) when it
  // cannot be read.
  bool SetIconFromFile(const std::string& path);

  // The menu: fixed items, or a provider asked before every showing.
  void SetMenu(std::vector<TrayMenuItem> items);
  void SetMenuProvider(MenuProvider provider);
  // Asks the provider again and updates the menu that hosts hold.
  void RefreshMenu();

  void SetOnActivate(std::function<void()> handler);
  void SetOnMenuItem(std::function<void(int id)> handler);

  // Puts the icon into the tray. Further changes show at once.
  void Show();
  // Takes the icon out of the tray for good. Safe to call twice.
  void Remove();

  TrayBackend Backend() const;
  // True while a tray host really shows the icon: a StatusNotifierWatcher
  // accepted its registration, or an XEmbed tray embedded it. Without that the
  // user has no icon to bring a hidden window back with.
  bool IsShown() const;
  // Called on the main thread whenever IsShown() changes.
  void SetOnShownChanged(std::function<void(bool shown)> handler);
  // The status notifier's bus name (empty before Show or without a session
  // bus); what the watcher is given at registration.
  std::string BusName() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
