/*
 * Shows a tray icon over D-Bus as a StatusNotifierItem, with its menu exported by a dbusmenu
 * server. The constructor exports the object and asks for a bus name; registration waits until
 * SetWatcherPresent has reported a watcher and the name is acquired, in whichever order these
 * come. Hosts read title, icon and tooltip through OnGetProperty, and the setters store a new
 * value before they signal the change. Clicks and the outcome of a registration reach the owner
 * through its handlers, run inside GuardedCall.
 */
#include "platform/tray/sni_item.h"

#include <unistd.h>

#include <atomic>

#include "platform/tray/guarded_call.h"

namespace platform {
namespace {

// Emit sends its signals under this name, so it must stay equal to the interface name in the XML
// below.
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";

// GDBus turns away methods and properties that are not declared here before our callbacks see
// them. PropertyValue has to build its values in the types given here.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <method name="ContextMenu">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="Activate">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="SecondaryActivate">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="Scroll">
      <arg name="delta" type="i" direction="in"/>
      <arg name="orientation" type="s" direction="in"/>
    </method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus">
      <arg name="status" type="s"/>
    </signal>
  </interface>
</node>)xml";

GDBusInterfaceInfo* ItemInterfaceInfo() {
  // Parsed once and kept for the life of the process.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  // The interface belongs to the node, so the node must not be freed while an item is exported.
  return node ? node->interfaces[0] : nullptr;
}

// With no elements to infer a type from, the array needs its element type spelled out.
GVariant* EmptyPixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

}  // namespace

SniItem::SniItem(GDBusConnection* bus, std::string id, DbusmenuMenuitem* menuRoot, Handlers handlers)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))),
      id_(std::move(id)),
      handlers_(std::move(handlers)),
      cancel_(g_cancellable_new()) {
  static std::atomic<int> serial{0};
  // The second item of process 4321 gets the name org.kde.StatusNotifierItem-4321-2 and the menu
  // path /MenuBar/2.
  const int n = ++serial;
  busName_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(n);
  // Hosts look for the item itself at the fixed path; the menu's path is
  // ours to choose, and a fresh one per item never meets an earlier export
  // that is still being let go.
  menuPath_ = "/MenuBar/" + std::to_string(n);

  // The third entry, the property setter, is null because the properties are read-only.
  static const GDBusInterfaceVTable kVtable = {&SniItem::OnMethodCall, &SniItem::OnGetProperty, nullptr, {}};
  // The result is 0 when this path and interface are already exported on the connection;
  // TryRegister later reports that as a failed registration.
  objectId_ = g_dbus_connection_register_object(bus_, kItemPath, ItemInterfaceInfo(), &kVtable, this, nullptr,
                                                nullptr);
  menuServer_ = dbusmenu_server_new(menuPath_.c_str());
  dbusmenu_server_set_root(menuServer_, menuRoot);
  // The answer comes later through OnNameAcquired or OnNameLost, and TryRegister holds back until
  // then.
  ownerId_ = g_bus_own_name_on_connection(bus_, busName_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                          &SniItem::OnNameAcquired, &SniItem::OnNameLost, this, nullptr);
}

SniItem::~SniItem() {
  // A registration call still under way now ends as cancelled, which OnRegisterReply checks before
  // it touches the item.
  g_cancellable_cancel(cancel_);
  g_clear_object(&cancel_);
  // Giving the name up is what tells the watcher that the item is gone.
  if (ownerId_) g_bus_unown_name(ownerId_);
  // The export carries `this` as its user data, so it must end before the members do.
  if (objectId_) g_dbus_connection_unregister_object(bus_, objectId_);
  // The menu server may be the one dispatching the event whose handler
  // removes the item: let it go once that dispatch is over.
  if (menuServer_)
    g_idle_add(
        +[](gpointer server) -> gboolean {
          g_object_unref(server);
          return G_SOURCE_REMOVE;
        },
        menuServer_);
  // Starts writing out messages still queued, without waiting for the end.
  g_dbus_connection_flush(bus_, nullptr, nullptr, nullptr);
  g_clear_object(&bus_);
}

void SniItem::SetTooltip(const std::string& text) {
  tooltip_ = text;
  // One text serves both as the title and in the tooltip, so hosts are told to read both again.
  Emit("NewTitle");
  Emit("NewToolTip");
}

void SniItem::SetIcon(std::vector<ArgbImage> pixmaps) {
  pixmaps_ = std::move(pixmaps);
  Emit("NewIcon");
}

void SniItem::SetWatcherPresent(bool present) {
  watcherPresent_ = present;
  // A watcher that went away and came back gets a fresh registration of the same item; a report of
  // absence drops one still waiting.
  registrationPending_ = present;
  TryRegister();
}

void SniItem::TryRegister() {
  if (!registrationPending_) return;
  if (!objectId_) {
    // Another item of this process holds the path: nothing to register.
    registrationPending_ = false;
    if (handlers_.registered) GuardedCall([this] { handlers_.registered(false); });
    return;
  }
  // The pending flag stays set here, so OnNameAcquired can finish the job.
  if (!nameAcquired_) return;
  // Cleared before the call, so that acquiring the name again does not register twice for one
  // report of the watcher.
  registrationPending_ = false;
  // The watcher is given the bus name, not a path, which is why the item must sit at the fixed
  // kItemPath. The timeout of -1 means the GDBus default.
  g_dbus_connection_call(bus_, kWatcherName, "/StatusNotifierWatcher", kWatcherName,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", busName_.c_str()), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, cancel_, &SniItem::OnRegisterReply, this);
}

void SniItem::OnRegisterReply(GObject* source, GAsyncResult* result, gpointer self) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;  // the item is gone: `self` with it
  auto* item = static_cast<SniItem*>(self);
  // A reply from a watcher that has gone meanwhile means nothing.
  if (!item->watcherPresent_) return;
  if (item->handlers_.registered) {
    // The reply is null on errors, a timeout included, so those reach the owner as false.
    const bool ok = reply != nullptr;
    GuardedCall([&] { item->handlers_.registered(ok); });
  }
}

void SniItem::OnNameAcquired(GDBusConnection*, const char*, gpointer self) {
  auto* item = static_cast<SniItem*>(self);
  item->nameAcquired_ = true;
  item->TryRegister();
}

void SniItem::OnNameLost(GDBusConnection*, const char*, gpointer self) {
  auto* item = static_cast<SniItem*>(self);
  // GDBus calls this both when the name could not be had and when it is lost later. The owner is
  // told in the first case; in the second, TryRegister just waits for the name again.
  const bool had = item->nameAcquired_;
  item->nameAcquired_ = false;
  // Without its name the item cannot be registered: let the owner fall back.
  if (!had && item->handlers_.registered) GuardedCall([item] { item->handlers_.registered(false); });
}

void SniItem::OnMethodCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
                           GVariant*, GDBusMethodInvocation* invocation, gpointer self) {
  auto* item = static_cast<SniItem*>(self);
  // Copied because the reply below gives up our hold on the invocation, and `method` need not
  // outlive it.
  const std::string name = method;
  // Answer first: a handler may end the program or remove the item.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (name == "Activate") GuardedCall(item->handlers_.activate);
  else if (name == "ContextMenu") GuardedCall(item->handlers_.contextMenu);
  // SecondaryActivate and Scroll: nothing to do.
}

GVariant* SniItem::OnGetProperty(GDBusConnection*, const char*, const char*, const char*,
                                 const char* property, GError** error, gpointer self) {
  GVariant* value = nullptr;
  try {
    value = static_cast<SniItem*>(self)->PropertyValue(property);
  } catch (...) {
  }
  // GDBus expects an error with a null value; an unknown name and an exception both end here.
  if (!value) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
  return value;
}

GVariant* SniItem::PropertyValue(const std::string& name) const {
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string(id_.c_str());
  if (name == "Title") return g_variant_new_string(tooltip_.c_str());
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "WindowId") return g_variant_new_int32(0);
  if (name == "Menu") return g_variant_new_object_path(menuPath_.c_str());
  // FALSE tells hosts that the item answers Activate and is more than a menu.
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (name == "IconPixmap") return PixmapsValue();
  if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return EmptyPixmaps();
  // With the icon name empty, hosts draw the icon from IconPixmap.
  if (name == "IconThemePath" || name == "IconName" || name == "OverlayIconName" ||
      name == "AttentionIconName" || name == "AttentionMovieName")
    return g_variant_new_string("");
  // The fields are icon name, pixmaps, title and text; ours goes in as the title. The @ takes a
  // ready-made value as it is.
  if (name == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", EmptyPixmaps(), tooltip_.c_str(), "");
  return nullptr;
}

GVariant* SniItem::PixmapsValue() const {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  for (const ArgbImage& image : pixmaps_) {
    // The bytes are copied, so the value stays valid when SetIcon replaces the images.
    GVariant* bytes =
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, image.bytes.data(), image.bytes.size(), 1);
    g_variant_builder_add(&builder, "(ii@ay)", image.width, image.height, bytes);
  }
  // The builder knows its full type, so having no images gives a valid empty array.
  return g_variant_builder_end(&builder);
}

void SniItem::Emit(const char* signal, GVariant* params) {
  // A null destination broadcasts the signal instead of sending it to one host.
  g_dbus_connection_emit_signal(bus_, nullptr, kItemPath, kItemInterface, signal, params, nullptr);
}

}  // namespace platform
