// The tray icon on a private session bus: a test watcher in this process
// takes the item's registration and talks to it as a panel would.
#include "platform/tray/tray_icon.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <gdk/gdkx.h>
#include <gtk/gtkx.h>

#include <signal.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/private_bus.h"

namespace {

using platform::TrayBackend;
using platform::TrayIcon;
using platform::TrayMenuItem;

// The bus name. The interface has the same text, written out again in the XML of
// TestWatcher::Start, so the two must change together.
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";

// The watcher's name is free on a bus of the test's own, whatever panel the
// machine's session runs.
const auto* const kPrivateBus = ::testing::AddGlobalTestEnvironment(new testing_support::PrivateSessionBus);

// Runs the main loop until `done` holds. The bound only keeps a broken
// build from hanging; no test depends on timing.
template <typename Pred>
bool SpinUntil(Pred done, int maxMillis = 10000) {
  // The clock counts microseconds: the default of 10000 ms becomes 10,000,000. Widening before the
  // multiplication keeps a large bound from overflowing int.
  const gint64 end = g_get_monotonic_time() + gint64{maxMillis} * 1000;
  while (!done()) {
    if (g_get_monotonic_time() > end) return false;
    // FALSE means that the turn does not block; a blocking one could sleep past the deadline with
    // nothing pending. The 1 ms nap is taken only when no source was dispatched, so a busy loop
    // drains at full speed.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return true;
}

// For checks that nothing further happens, where there is no condition to wait for. 50 rounds of
// draining the loop and sleeping 2 ms take at least 100 ms.
void SpinBriefly() {
  for (int i = 0; i < 50; ++i) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(2000);
  }
}

// A method call that lets the main loop run while it waits: the item lives
// in this very process and answers from the main loop.
GVariant* Call(GDBusConnection* bus, const std::string& dest, const char* path, const char* iface,
               const char* method, GVariant* params, std::string* errorText = nullptr) {
  // The callback writes into this stack frame, so the frame must outlive the call. The call's own
  // timeout of 5000 ms is half of SpinUntil's default 10000 ms, so a peer that stays silent ends
  // in an error before the wait gives up. Keep the two in that order.
  struct State {
    bool done = false;
    GVariant* reply = nullptr;
    std::string error;
  } state;
  // A floating params, as g_variant_new returns it, is consumed here, so callers do not unref it.
  // The null reply type accepts a reply of whatever signature.
  g_dbus_connection_call(
      bus, dest.c_str(), path, iface, method, params, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto* s = static_cast<State*>(data);
        g_autoptr(GError) error = nullptr;
        s->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (error) s->error = error->message;
        s->done = true;
      },
      &state);
  SpinUntil([&] { return state.done; });
  if (errorText) *errorText = state.error;
  // The caller owns the reply and must unref it. Null means that the call failed, and errorText
  // then holds the message if the caller asked for it.
  return state.reply;
}

// The panel's side: owns org.kde.StatusNotifierWatcher on a connection of
// its own and records the items that register.
class TestWatcher {
 public:
  // Opens a connection of its own instead of the one g_bus_get_sync shares across the process, so
  // the watcher has a separate unique name on the bus. Without an address or a connection bus_
  // stays null, and Start returns false.
  TestWatcher() {
    g_autofree gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (address) {
      // MESSAGE_BUS_CONNECTION makes GDBus send the Hello message; the daemon gives no unique name
      // to a connection that has not sent it.
      bus_ = g_dbus_connection_new_for_address_sync(
          address,
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, nullptr);
    }
  }
  ~TestWatcher() {
    // The exported object and the name callbacks hold `this`, and unregistering needs bus_, so
    // this comes before the connection is released.
    Stop();
    g_clear_object(&bus_);
  }

  GDBusConnection* bus() const { return bus_; }

  // Takes the watcher's name; false when the bus is missing or the name is
  // held by someone else (a real desktop's bus).
  bool Start() {
    if (!bus_) return false;
    static const char* xml = R"(<node>
      <interface name="org.kde.StatusNotifierWatcher">
        <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
        <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
      </interface></node>)";
    // Parsed once and shared by later calls, since a test may stop the watcher and start it again.
    static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml, nullptr);
    static const GDBusInterfaceVTable kVtable = {
        +[](GDBusConnection*, const char* sender, const char*, const char*, const char*, GVariant* params,
            GDBusMethodInvocation* invocation, gpointer self) {
          const char* service = nullptr;
          // "&s" borrows the string from params, so the vectors take copies. Both grow by one
          // entry per call, and the same index in each belongs to the same registration.
          g_variant_get(params, "(&s)", &service);
          auto* w = static_cast<TestWatcher*>(self);
          w->registered.push_back(service);
          w->senders.push_back(sender);
          // A null value sends an empty reply. Without one the registering side would wait until
          // its call timed out.
          g_dbus_method_invocation_return_value(invocation, nullptr);
        },
        +[](GDBusConnection*, const char*, const char*, const char*, const char*, GError**,
            gpointer) -> GVariant* { return g_variant_new_boolean(TRUE); },
        nullptr,
        {}};
    // The object is exported before the name is requested, so a client that reacts to the name's
    // appearance finds the object already there. Its one property reads TRUE: a host is present to
    // show items.
    object_ = g_dbus_connection_register_object(bus_, "/StatusNotifierWatcher", info->interfaces[0], &kVtable,
                                                this, nullptr, nullptr);
    // 0 is undecided, 1 owned, -1 refused or lost. The reset makes a second Start wait for its own
    // answer instead of reading the one left by the first.
    state_ = 0;
    // DO_NOT_QUEUE keeps the request from waiting behind another owner and getting the name later,
    // after Start has returned false.
    owner_ = g_bus_own_name_on_connection(
        bus_, kWatcherName, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
        +[](GDBusConnection*, const char*, gpointer self) { static_cast<TestWatcher*>(self)->state_ = 1; },
        +[](GDBusConnection*, const char*, gpointer self) { static_cast<TestWatcher*>(self)->state_ = -1; },
        this, nullptr);
    SpinUntil([&] { return state_ != 0; });
    return state_ == 1;
  }

  void Stop() {
    if (owner_) g_bus_unown_name(owner_);
    if (object_) g_dbus_connection_unregister_object(bus_, object_);
    // Zeroed ids make a second Stop do nothing, as when the destructor follows a test's own call.
    // The recorded registrations are kept, so after a restart they count on from the earlier ones.
    owner_ = object_ = 0;
  }

  // Asks the bus daemon itself. A failed call gives false, the same as a name without an owner.
  bool NameHasOwner(const std::string& name) {
    GVariant* reply = Call(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", g_variant_new("(s)", name.c_str()));
    gboolean owned = FALSE;
    if (reply) {
      g_variant_get(reply, "(b)", &owned);
      g_variant_unref(reply);
    }
    return owned;
  }

  std::vector<std::string> registered;
  std::vector<std::string> senders;

 private:
  GDBusConnection* bus_ = nullptr;
  guint owner_ = 0;
  guint object_ = 0;
  int state_ = 0;
};

// The defaults are those of the dbusmenu protocol, where a property that has its default value may
// be left out of the layout. An entry without "visible" or "enabled" therefore counts as both.
struct MenuEntry {
  int id = 0;
  std::string label;
  bool separator = false;
  bool visible = true;
  bool enabled = true;
};

// The top level of the item's menu as com.canonical.dbusmenu lays it out.
std::optional<std::vector<MenuEntry>> ReadLayout(GDBusConnection* bus, const std::string& item,
                                                 const std::string& menuPath) {
  // Parent 0 is the root, depth -1 asks for the whole tree, and an empty list of names asks for
  // all properties.
  GVariant* reply = Call(bus, item, menuPath.c_str(), "com.canonical.dbusmenu", "GetLayout",
                         g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
  // An error is an expected answer while the menu is not exported yet; Layout() tries again on
  // nullopt.
  if (!reply) return std::nullopt;
  guint revision = 0;
  GVariant* root = nullptr;
  // The "@" takes the root as one value of its own instead of unpacking it. Its fields are id,
  // properties and children, so index 2 is the list of children.
  g_variant_get(reply, "(u@(ia{sv}av))", &revision, &root);
  GVariant* children = g_variant_get_child_value(root, 2);
  std::vector<MenuEntry> entries;
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    // The children are an "av", so each one sits in a variant that must be opened to reach its
    // (ia{sv}av). Both getters return new references, released at the end of the round.
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    MenuEntry entry;
    GVariant* props = nullptr;
    g_variant_get_child(child, 0, "i", &entry.id);
    props = g_variant_get_child_value(child, 1);
    GVariantDict dict;
    g_variant_dict_init(&dict, props);
    // Borrowed from props, which must stay alive until the label has been copied.
    const char* text = nullptr;
    if (g_variant_dict_lookup(&dict, "label", "&s", &text)) entry.label = text;
    if (g_variant_dict_lookup(&dict, "type", "&s", &text)) entry.separator = std::string(text) == "separator";
    // "b" writes a gboolean, which is as wide as an int, so the address of a bool member must not
    // be passed. A lookup that finds nothing leaves flag alone, hence the return to TRUE before
    // the second one.
    gboolean flag = TRUE;
    if (g_variant_dict_lookup(&dict, "visible", "b", &flag)) entry.visible = flag;
    flag = TRUE;
    if (g_variant_dict_lookup(&dict, "enabled", "b", &flag)) entry.enabled = flag;
    g_variant_dict_clear(&dict);
    g_variant_unref(props);
    g_variant_unref(child);
    g_variant_unref(boxed);
    // Hidden entries are dropped, so positions in the result are those a user sees; tests rely on
    // this when they take the first or the last entry.
    if (entry.visible) entries.push_back(entry);
  }
  g_variant_unref(children);
  g_variant_unref(root);
  g_variant_unref(reply);
  return entries;
}

// A separator becomes "-", so one comparison checks texts, order and separators together.
std::vector<std::string> Labels(const std::vector<MenuEntry>& entries) {
  std::vector<std::string> out;
  for (const MenuEntry& e : entries) out.push_back(e.separator ? "-" : e.label);
  return out;
}

// The colour reads 0xRRGGBBAA: 0x11223380 is red 11, green 22, blue 33 with alpha 80. The caller
// owns the result.
GdkPixbuf* SolidPixbuf(int size, guint32 rgba) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size);
  gdk_pixbuf_fill(pixbuf, rgba);
  return pixbuf;
}

// The pop-up menu on the screen, if any.
GtkWidget* ShownMenu() {
  // GTK puts a pop-up menu into a toplevel window of its own, as that window's child. The mapped
  // check tells an open menu from one that exists but is hidden. The result is borrowed, and the
  // list holds no references, so only the list is freed.
  GtkWidget* shown = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next) {
    GtkWidget* child = GTK_IS_BIN(w->data) ? gtk_bin_get_child(GTK_BIN(w->data)) : nullptr;
    if (child && GTK_IS_MENU(child) && gtk_widget_get_mapped(child)) shown = child;
  }
  g_list_free(windows);
  return shown;
}

bool OnX11() {
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display);
}

// The launcher's menu, driven by a stand-in for the window's visibility.
class TrayTest : public ::testing::Test {
 protected:
  // A skip in SetUp also keeps the test's body from running.
  void SetUp() override {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no private session bus";
    tray_.SetTooltip("星岚");
    GdkPixbuf* small = SolidPixbuf(16, 0x11223380);
    GdkPixbuf* large = SolidPixbuf(256, 0xff9000ff);
    // The large image comes first, so an item that simply took the first one would fail the
    // IconPixmap check.
    GList* icons = g_list_append(g_list_append(nullptr, large), small);
    tray_.SetIconList(icons);
    g_list_free_full(icons, g_object_unref);
    // The first label is worked out from windowVisible_ at each request, so a test changes the
    // flag and then sees whether the menu was asked for again or an old copy was shown.
    tray_.SetMenuProvider([this] {
      ++menuRequests_;
      return std::vector<TrayMenuItem>{{32774, windowVisible_ ? "隐藏窗口" : "显示窗口"},
                                       TrayMenuItem::Separator(),
                                       {32775, "官方网站"},
                                       {32776, "退出"}};
    });
    tray_.SetOnActivate([this] { ++activations_; });
    tray_.SetOnMenuItem([this](int id) { chosen_.push_back(id); });
  }

  // Starts the watcher, shows the icon and waits for its registration.
  void ShowRegistered() {
    if (!watcher_.Start()) GTEST_SKIP() << "the watcher's name is taken: not a private bus";
    tray_.Show();
    // No wait is needed for the backend, because the watcher owns its name before Show() is
    // called. The registration itself is a bus call answered from this process's main loop, so
    // that one has to be spun for.
    ASSERT_EQ(tray_.Backend(), TrayBackend::StatusNotifier);
    ASSERT_TRUE(SpinUntil([&] { return !watcher_.registered.empty(); }));
    ASSERT_EQ(watcher_.registered.back(), tray_.BusName());
  }

  std::optional<std::vector<MenuEntry>> Layout() {
    // One try makes two calls, for the Menu property and then for GetLayout, and a failure of
    // either leads to another try. The result is empty only after SpinUntil has given up.
    std::optional<std::vector<MenuEntry>> layout;
    // The menu's export follows the item's by a turn of the main loop.
    SpinUntil([&] { return (layout = ReadLayout(watcher_.bus(), tray_.BusName(), MenuPath())).has_value(); });
    return layout;
  }

  // Where the item says its menu is.
  std::string MenuPath() {
    GVariant* path = Property("Menu");
    // "/" is a well-formed object path, so GetLayout can still be sent; its error makes Layout()
    // try again.
    if (!path) return "/";
    std::string out = g_variant_get_string(path, nullptr);
    g_variant_unref(path);
    return out;
  }

  GVariant* Property(const char* name) {
    // Properties.Get wraps its answer in a variant. The "(v)" below opens it, and the caller owns
    // the inner value.
    GVariant* reply =
        Call(watcher_.bus(), tray_.BusName(), "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
             g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
    if (!reply) return nullptr;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
  }

  void CallItem(const char* method, GVariant* params) {
    std::string error;
    GVariant* reply = Call(watcher_.bus(), tray_.BusName(), "/StatusNotifierItem",
                           "org.kde.StatusNotifierItem", method, params, &error);
    ASSERT_NE(reply, nullptr) << method << ": " << error;
    g_variant_unref(reply);
  }

  // Declared before tray_, so it is destroyed after it: the watcher's side of the bus is still
  // there while the icon goes.
  TestWatcher watcher_;
  TrayIcon tray_{"VeltoTest"};
  bool windowVisible_ = false;
  int menuRequests_ = 0;
  int activations_ = 0;
  std::vector<int> chosen_;
};

TEST_F(TrayTest, RegistersWithTheWatcherAndServesItsProperties) {
  ShowRegistered();
  struct {
    const char* name;
    const char* type;
    std::string expected;
  } cases[] = {
      {"Category", "s", "ApplicationStatus"},
      {"Id", "s", "VeltoTest"},
      {"Title", "s", "星岚"},
      {"Status", "s", "Active"},
  };
  // Id is the name given to the constructor, and Title is the tooltip text from SetUp.
  for (const auto& c : cases) {
    GVariant* value = Property(c.name);
    ASSERT_NE(value, nullptr) << c.name;
    EXPECT_STREQ(g_variant_get_type_string(value), c.type) << c.name;
    EXPECT_EQ(g_variant_get_string(value, nullptr), c.expected) << c.name;
    g_variant_unref(value);
  }

  GVariant* menu = Property("Menu");
  ASSERT_NE(menu, nullptr);
  // "o" is the D-Bus type for an object path; a plain string would be "s".
  EXPECT_STREQ(g_variant_get_type_string(menu), "o");
  g_variant_unref(menu);
  EXPECT_TRUE(Layout().has_value()) << "the Menu property names the exported menu";

  // False tells the host to call Activate on a primary click instead of opening the menu.
  GVariant* isMenu = Property("ItemIsMenu");
  ASSERT_NE(isMenu, nullptr);
  EXPECT_FALSE(g_variant_get_boolean(isMenu));
  g_variant_unref(isMenu);

  GVariant* tip = Property("ToolTip");
  ASSERT_NE(tip, nullptr);
  const char* tipTitle = nullptr;
  // The fields are icon name, icon pixmaps, title and description, so 2 is the title. It is
  // borrowed from tip and has to be compared before the unref.
  g_variant_get_child(tip, 2, "&s", &tipTitle);
  EXPECT_STREQ(tipTitle, "星岚");
  g_variant_unref(tip);

  // The panel-sized image goes out as ARGB in network order; the 256-pixel
  // one stays home.
  GVariant* pixmaps = Property("IconPixmap");
  ASSERT_NE(pixmaps, nullptr);
  ASSERT_EQ(g_variant_n_children(pixmaps), 1u);
  gint32 width = 0, height = 0;
  GVariant* bytes = nullptr;
  g_variant_get_child(pixmaps, 0, "(ii@ay)", &width, &height, &bytes);
  EXPECT_EQ(width, 16);
  EXPECT_EQ(height, 16);
  gsize n = 0;
  const auto* data = static_cast<const guint8*>(g_variant_get_fixed_array(bytes, &n, 1));
  ASSERT_EQ(n, 16u * 16u * 4u);
  // The fill 0x11223380 is RGBA; with alpha moved to the front the bytes are 80 11 22 33.
  EXPECT_EQ(data[0], 0x80);
  EXPECT_EQ(data[1], 0x11);
  EXPECT_EQ(data[2], 0x22);
  EXPECT_EQ(data[3], 0x33);
  g_variant_unref(bytes);
  g_variant_unref(pixmaps);

  // A later tooltip reaches the host.
  tray_.SetTooltip("星岚 2");
  GVariant* title = Property("Title");
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(g_variant_get_string(title, nullptr), "星岚 2");
  g_variant_unref(title);
}

TEST_F(TrayTest, ActivateCallsTheHandlerAndContextMenuPopsTheMenu) {
  ShowRegistered();
  CallItem("Activate", g_variant_new("(ii)", 10, 10));
  // Waits for the count, so the test does not depend on whether the handler runs before or after
  // the reply.
  ASSERT_TRUE(SpinUntil([&] { return activations_ == 1; }));
  // Middle clicks and scrolling do nothing.
  CallItem("SecondaryActivate", g_variant_new("(ii)", 10, 10));
  CallItem("Scroll", g_variant_new("(is)", 1, "vertical"));
  EXPECT_EQ(activations_, 1);
  EXPECT_TRUE(chosen_.empty());

  // Changed before the request, so a menu built earlier would still offer to show the window.
  windowVisible_ = true;
  CallItem("ContextMenu", g_variant_new("(ii)", 10, 10));
  GtkWidget* shown = nullptr;
  ASSERT_TRUE(SpinUntil([&] { return (shown = ShownMenu()) != nullptr; }));
  // The menu was asked for afresh: it offers to hide the shown window.
  GList* items = gtk_container_get_children(GTK_CONTAINER(shown));
  ASSERT_NE(items, nullptr);
  EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(items->data)), "隐藏窗口");
  g_list_free(items);
  // Closed again, because ShownMenu() searches all toplevels of the process and would find this
  // menu in a later test.
  gtk_menu_popdown(GTK_MENU(shown));
}

TEST_F(TrayTest, MenuLayoutFollowsTheWindowAndItemsReachTheHandler) {
  ShowRegistered();
  auto layout = Layout();
  ASSERT_TRUE(layout);
  EXPECT_EQ(Labels(*layout), (std::vector<std::string>{"显示窗口", "-", "官方网站", "退出"}));
  for (const MenuEntry& e : *layout) EXPECT_TRUE(e.enabled) << e.label;

  // A host about to show the menu gets the current text.
  windowVisible_ = true;
  // Id 0 is the root menu. The reply says whether an update is needed; the test ignores that and
  // reads the layout again.
  GVariant* reply = Call(watcher_.bus(), tray_.BusName(), MenuPath().c_str(), "com.canonical.dbusmenu",
                         "AboutToShow", g_variant_new("(i)", 0));
  ASSERT_NE(reply, nullptr);
  g_variant_unref(reply);
  layout = Layout();
  ASSERT_TRUE(layout);
  EXPECT_EQ(Labels(*layout), (std::vector<std::string>{"隐藏窗口", "-", "官方网站", "退出"}));

  // So does one that shows its copy without asking, after RefreshMenu.
  windowVisible_ = false;
  tray_.RefreshMenu();
  layout = Layout();
  ASSERT_TRUE(layout);
  EXPECT_EQ((*layout)[0].label, "显示窗口");

  // Items keep their ids across updates; clicks arrive with the item's own id.
  for (const auto& [label, expectedId] :
       std::vector<std::pair<std::string, int>>{{"显示窗口", 32774}, {"官方网站", 32775}}) {
    // The bus id is looked up by label, since it is the menu's own number and need not equal the
    // 32774 or 32775 that the handler must receive. -1 stands for a label not found.
    int dbusId = -1;
    for (const MenuEntry& e : *layout)
      if (e.label == label) dbusId = e.id;
    ASSERT_GE(dbusId, 0) << label;
    // Otherwise the click of the round before would already satisfy the wait below.
    chosen_.clear();
    reply = Call(watcher_.bus(), tray_.BusName(), MenuPath().c_str(), "com.canonical.dbusmenu", "Event",
                 g_variant_new("(isvu)", dbusId, "clicked", g_variant_new_int32(0), 0u));
    ASSERT_NE(reply, nullptr) << label;
    g_variant_unref(reply);
    ASSERT_TRUE(SpinUntil([&] { return !chosen_.empty(); })) << label;
    EXPECT_EQ(chosen_, std::vector<int>{expectedId});
  }
}

TEST_F(TrayTest, QuitItemMayRemoveTheIconFromItsHandler) {
  // Replaces the handler from SetUp with one that takes the icon down while its own menu event is
  // still being handled.
  tray_.SetOnMenuItem([this](int id) {
    chosen_.push_back(id);
    if (id == 32776) tray_.Remove();
  });
  ShowRegistered();
  // Copied now, because the name is still needed after Remove() to ask the bus about it.
  const std::string name = tray_.BusName();
  auto layout = Layout();
  ASSERT_TRUE(layout);
  const int quitId = layout->back().id;
  GVariant* reply = Call(watcher_.bus(), name, MenuPath().c_str(), "com.canonical.dbusmenu", "Event",
                         g_variant_new("(isvu)", quitId, "clicked", g_variant_new_int32(0), 0u));
  ASSERT_NE(reply, nullptr);
  g_variant_unref(reply);
  ASSERT_TRUE(SpinUntil([&] { return !chosen_.empty(); }));
  EXPECT_EQ(chosen_, std::vector<int>{32776});
  EXPECT_EQ(tray_.Backend(), TrayBackend::NotShown);
  // The item leaves the bus, which is how the watcher learns it is gone.
  EXPECT_TRUE(SpinUntil([&] { return !watcher_.NameHasOwner(name); }));
  // Gives callbacks still queued from before the removal a chance to run while the icon object
  // exists.
  SpinBriefly();
  tray_.Remove();  // twice is harmless
}

TEST_F(TrayTest, WithoutWatcherFallsBackToXEmbedAndFollowsTheWatcher) {
  if (!OnX11()) GTEST_SKIP() << "the XEmbed tray exists only on X11";
  std::vector<bool> shownChanges;
  tray_.SetOnShownChanged([&](bool shown) { shownChanges.push_back(shown); });
  tray_.Show();
  EXPECT_EQ(tray_.Backend(), TrayBackend::XEmbed);
  // A fallback that held only for a moment would show up in the second check.
  SpinBriefly();
  EXPECT_EQ(tray_.Backend(), TrayBackend::XEmbed);
  EXPECT_FALSE(tray_.IsShown()) << "no X tray took the icon";

  // A panel with a watcher starts: the item registers with it.
  if (!watcher_.Start()) GTEST_SKIP() << "the watcher's name is taken: not a private bus";
  ASSERT_TRUE(SpinUntil([&] { return !watcher_.registered.empty(); }));
  EXPECT_EQ(tray_.Backend(), TrayBackend::StatusNotifier);
  EXPECT_EQ(watcher_.registered.back(), tray_.BusName());
  EXPECT_TRUE(SpinUntil([&] { return tray_.IsShown(); })) << "the watcher accepted the item";

  // It ends: back to XEmbed; it comes back: registered again.
  watcher_.Stop();
  ASSERT_TRUE(SpinUntil([&] { return tray_.Backend() == TrayBackend::XEmbed; }));
  EXPECT_FALSE(tray_.IsShown());
  ASSERT_TRUE(watcher_.Start());
  // Two, because Stop() keeps the first registration in the list.
  ASSERT_TRUE(SpinUntil([&] { return watcher_.registered.size() == 2; }));
  EXPECT_EQ(tray_.Backend(), TrayBackend::StatusNotifier);
  EXPECT_TRUE(SpinUntil([&] { return tray_.IsShown(); }));
  // True for the first watcher, false when it stopped, true for its return. The start without any
  // tray is not reported, as the icon was not shown before either.
  EXPECT_EQ(shownChanges, (std::vector<bool>{true, false, true})) << "each change reported once";
}

// The window of the XEmbed icon once a tray has taken it in.
GtkWidget* EmbeddedPlug() {
  // A GtkPlug is a toplevel too, so it appears in the same list as the menus. It counts as
  // embedded only once a tray's socket has taken it.
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next)
    if (GTK_IS_PLUG(w->data) && gtk_plug_get_embedded(GTK_PLUG(w->data)) &&
        gtk_widget_get_mapped(GTK_WIDGET(w->data)))
      found = GTK_WIDGET(w->data);
  g_list_free(windows);
  return found;
}

// A click as the X server would deliver it to the icon's window.
void Click(GtkWidget* widget, guint button) {
  GdkWindow* window = gtk_widget_get_window(widget);
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  // Both halves are sent, so it does not matter which of them the icon reacts to.
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    // gdk_event_free drops a reference to the window, so the event needs one of its own.
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.button = button;
    event->button.time = GDK_CURRENT_TIME;
    event->button.x = event->button.y = 4;
    gdk_event_set_device(event, gdk_seat_get_pointer(seat));
    // Handed straight to GTK, so the real pointer need not be over the icon.
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
}

TEST_F(TrayTest, XEmbedIconSitsInAnXTrayAndAnswersClicks) {
  if (!OnX11()) GTEST_SKIP() << "the XEmbed tray exists only on X11";
  g_autofree gchar* trayer = g_find_program_in_path("trayer");
  if (!trayer) GTEST_SKIP() << "no X tray program (trayer) installed";
  const char* argv[] = {trayer, "--edge", "top", "--align", "right", "--widthtype", "request", nullptr};
  GPid pid = 0;
  ASSERT_TRUE(g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr,
                            &pid, nullptr));
  // A destructor ends the tray program even when a failed ASSERT leaves the test early.
  struct Reaper {
    GPid pid;
    ~Reaper() {
      kill(pid, SIGTERM);
      g_spawn_close_pid(pid);
    }
  } reaper{pid};

  tray_.Show();
  ASSERT_EQ(tray_.Backend(), TrayBackend::XEmbed);
  GtkWidget* plug = nullptr;
  // Covers both the start of the tray program and its taking in of the icon, neither of which has
  // happened when Show() returns.
  ASSERT_TRUE(SpinUntil([&] { return (plug = EmbeddedPlug()) != nullptr; }));
  EXPECT_TRUE(SpinUntil([&] { return tray_.IsShown(); })) << "embedded in the X tray";

  Click(plug, 1);
  ASSERT_TRUE(SpinUntil([&] { return activations_ == 1; }));

  windowVisible_ = true;
  // Button 3 is the secondary one and opens the menu; button 1 above activates.
  Click(plug, 3);
  GtkWidget* shown = nullptr;
  ASSERT_TRUE(SpinUntil([&] { return (shown = ShownMenu()) != nullptr; }));
  GList* items = gtk_container_get_children(GTK_CONTAINER(shown));
  ASSERT_NE(items, nullptr);
  EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(items->data)), "隐藏窗口");
  // Choosing an item reports its id.
  gtk_menu_shell_activate_item(GTK_MENU_SHELL(shown), GTK_WIDGET(g_list_last(items)->data), TRUE);
  g_list_free(items);
  ASSERT_TRUE(SpinUntil([&] { return !chosen_.empty(); }));
  EXPECT_EQ(chosen_, std::vector<int>{32776});

  tray_.Remove();
  EXPECT_TRUE(SpinUntil([] { return EmbeddedPlug() == nullptr; }));
}

}  // namespace
