#pragma once
// The StatusNotifierItem object on the session bus: its properties, its
// methods, the dbusmenu export of the menu, and the registration with the
// StatusNotifierWatcher whenever one is present.
#include <gio/gio.h>
#include <libdbusmenu-glib/server.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/tray/tray_pixels.h"

namespace platform {

class SniItem {
 public:
  struct Handlers {
    std::function<void()> activate;     // Activate (primary click)
    std::function<void()> contextMenu;  // ContextMenu: pop the menu up here
    // The watcher accepted (true) or refused (false) the registration.
    std::function<void(bool)> registered;
  };

  static constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
  static constexpr const char* kItemPath = "/StatusNotifierItem";

  // Exports the item and `menuRoot` (the dbusmenu tree) on `bus` and takes a
  // bus name of its own; registration waits for SetWatcherPresent(true).
  SniItem(GDBusConnection* bus, std::string id, DbusmenuMenuitem* menuRoot, Handlers handlers);
  ~SniItem();
  SniItem(const SniItem&) = delete;
  SniItem& operator=(const SniItem&) = delete;

  void SetTooltip(const std::string& text);
  void SetIcon(std::vector<ArgbImage> pixmaps);
  // A watcher appeared (register with it) or went away.
  void SetWatcherPresent(bool present);

  const std::string& BusName() const { return busName_; }
  // Where the menu is exported (the Menu property).
  const std::string& MenuPath() const { return menuPath_; }

 private:
  static void OnMethodCall(GDBusConnection*, const char* sender, const char* path, const char* interface,
                           const char* method, GVariant* params, GDBusMethodInvocation* invocation,
                           gpointer self);
  static GVariant* OnGetProperty(GDBusConnection*, const char* sender, const char* path,
                                 const char* interface, const char* property, GError** error, gpointer self);
  static void OnNameAcquired(GDBusConnection*, const char* name, gpointer self);
  static void OnNameLost(GDBusConnection*, const char* name, gpointer self);
  static void OnRegisterReply(GObject* source, GAsyncResult* result, gpointer self);

  GVariant* PropertyValue(const std::string& name) const;
  GVariant* PixmapsValue() const;
  void Emit(const char* signal, GVariant* params = nullptr);
  void TryRegister();

  GDBusConnection* bus_;
  std::string id_;
  Handlers handlers_;
  std::string busName_;
  std::string menuPath_;
  std::string tooltip_;
  std::vector<ArgbImage> pixmaps_;
  DbusmenuServer* menuServer_ = nullptr;
  GCancellable* cancel_ = nullptr;
  guint objectId_ = 0;
  guint ownerId_ = 0;
  bool nameAcquired_ = false;
  bool watcherPresent_ = false;
  bool registrationPending_ = false;
};

}  // namespace platform
