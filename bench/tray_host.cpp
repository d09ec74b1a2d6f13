// A tray host for the tray benchmark: owns the StatusNotifierWatcher name on
// the session bus, takes the icons that register, and clicks the last one
// registered on request, as a panel does on a left click.
//
//   bench_tray_host < commands > answers
//
// Prints "ready" once it owns the name and "item NAME" for each icon that
// registers; each "activate" line read clicks the icon ("activated" once the
// icon has taken the click, "no item" without one).
#include <gio/gio.h>

#include <cstdio>
#include <string>

namespace {

std::string g_item;
GDBusConnection* g_bus = nullptr;

constexpr char kWatcherXml[] = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface></node>)";

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void OnMethod(GDBusConnection*, const char* sender, const char*, const char*, const char*, GVariant*,
              GDBusMethodInvocation* invocation, gpointer) {
  g_item = sender;
  g_dbus_method_invocation_return_value(invocation, nullptr);
  Say("item " + g_item);
}

GVariant* OnProperty(GDBusConnection*, const char*, const char*, const char*, const char* name, GError**,
                     gpointer) {
  if (g_strcmp0(name, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
  if (g_strcmp0(name, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  const char* items[] = {g_item.c_str(), nullptr};
  return g_variant_new_strv(items, g_item.empty() ? 0 : 1);
}

gboolean OnCommand(GIOChannel* channel, GIOCondition, gpointer loop) {
  g_autofree char* line = nullptr;
  if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
  }
  if (g_str_has_prefix(line, "activate")) {
    if (g_item.empty()) {
      Say("no item");
    } else {
      g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
          g_bus, g_item.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
          g_variant_new("(ii)", 0, 0), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
      Say(reply ? "activated" : "not activated");
    }
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main() {
  g_bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!g_bus) {
    std::fprintf(stderr, "no session bus\n");
    return 1;
  }
  g_autoptr(GDBusNodeInfo) info = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
  static const GDBusInterfaceVTable vtable = {OnMethod, OnProperty, nullptr, {}};
  g_dbus_connection_register_object(g_bus, "/StatusNotifierWatcher", info->interfaces[0], &vtable, nullptr,
                                    nullptr, nullptr);
  g_autoptr(GVariant) owned = g_dbus_connection_call_sync(
      g_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  guint result = 0;
  if (owned) g_variant_get(owned, "(u)", &result);
  if (result != 1) {
    std::fprintf(stderr, "the watcher's name is taken\n");
    return 1;
  }
  Say("ready");
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, GIOCondition(G_IO_IN | G_IO_HUP), OnCommand, loop);
  g_main_loop_run(loop);
  g_io_channel_unref(input);
  g_main_loop_unref(loop);
  g_object_unref(g_bus);
  return 0;
}
