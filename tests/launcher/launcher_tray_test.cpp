// The launcher's tray icon as a panel sees it: this test owns the
// StatusNotifierWatcher name on the private session bus, takes the
// launcher's registration, clicks the icon and reads and uses its menu.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/ini_file.h"
#include "tests/launcher/launcher_process.h"
#include "tests/support/private_bus.h"

namespace {

using launcher_test::FindWindows;
using launcher_test::LauncherProcess;
using launcher_test::SpinUntil;
using launcher_test::WaitFor;
using launcher_test::WindowState;
using namespace std::chrono_literals;

// The watcher's name is free on a bus of the test's own, whatever panel the
// machine's session runs.
const auto* const kPrivateBus = ::testing::AddGlobalTestEnvironment(new testing_support::PrivateSessionBus);

// Owns org.kde.StatusNotifierWatcher and records the items that register.
class Watcher {
 public:
  // Again after Release: the name is taken anew.
  bool Start() {
    if (!bus_) bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus_) return false;
    static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(R"(<node>
      <interface name="org.kde.StatusNotifierWatcher">
        <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
        <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
      </interface></node>)",
                                                              nullptr);
    static const GDBusInterfaceVTable vtable = {
        +[](GDBusConnection*, const char* sender, const char*, const char*, const char*, GVariant*,
            GDBusMethodInvocation* invocation, gpointer self) {
          static_cast<Watcher*>(self)->item = sender;
          g_dbus_method_invocation_return_value(invocation, nullptr);
        },
        +[](GDBusConnection*, const char*, const char*, const char*, const char*, GError**,
            gpointer) -> GVariant* { return g_variant_new_boolean(TRUE); },
        nullptr,
        {}};
    if (!registered_)
      registered_ = g_dbus_connection_register_object(bus_, "/StatusNotifierWatcher", info->interfaces[0],
                                                      &vtable, this, nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u /* do not queue */), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    guint result = 0;
    if (reply) {
      g_variant_get(reply, "(u)", &result);
      g_variant_unref(reply);
    }
    return result == 1;  // primary owner
  }
  ~Watcher() {
    Release();
    if (registered_) g_dbus_connection_unregister_object(bus_, registered_);
    g_clear_object(&bus_);
  }
  // The panel goes away: the watcher's name is given up.
  void Release() {
    if (!bus_) return;
    GVariant* r = g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus", "ReleaseName",
                                              g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), nullptr,
                                              G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (r) g_variant_unref(r);
  }

  GVariant* Call(const char* path, const char* iface, const char* method, GVariant* args) {
    return g_dbus_connection_call_sync(bus_, item.c_str(), path, iface, method, args, nullptr,
                                       G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  }
  std::string ItemProperty(const char* name) {
    GVariant* reply = Call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
    if (!reply) return "";
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    std::string text = g_variant_get_string(value, nullptr);
    g_variant_unref(value);
    g_variant_unref(reply);
    return text;
  }
  std::string MenuPath() {
    std::string path = ItemProperty("Menu");
    return path.empty() ? "/" : path;
  }
  // The visible top-level entries of the menu: (id, label, "-" for separators).
  std::vector<std::pair<int, std::string>> Menu() {
    const std::string path = MenuPath();
    GVariant* shown = Call(path.c_str(), "com.canonical.dbusmenu", "AboutToShow", g_variant_new("(i)", 0));
    if (shown) g_variant_unref(shown);
    std::vector<std::pair<int, std::string>> entries;
    GVariant* reply = Call(path.c_str(), "com.canonical.dbusmenu", "GetLayout",
                           g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
    if (!reply) return entries;
    GVariant* root = g_variant_get_child_value(reply, 1);
    GVariant* children = g_variant_get_child_value(root, 2);
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
      GVariant* boxed = g_variant_get_child_value(children, i);
      GVariant* child = g_variant_get_variant(boxed);
      int id = 0;
      g_variant_get_child(child, 0, "i", &id);
      GVariant* values = g_variant_get_child_value(child, 1);
      GVariantDict props;
      g_variant_dict_init(&props, values);
      const char* text = "";
      gboolean visible = TRUE;
      g_variant_dict_lookup(&props, "visible", "b", &visible);
      std::string label = g_variant_dict_lookup(&props, "label", "&s", &text) ? text : "";
      if (g_variant_dict_lookup(&props, "type", "&s", &text) && std::string(text) == "separator") label = "-";
      if (visible) entries.emplace_back(id, label);
      g_variant_dict_clear(&props);
      for (GVariant* v : {values, child, boxed}) g_variant_unref(v);
    }
    for (GVariant* v : {children, root, reply}) g_variant_unref(v);
    return entries;
  }
  std::vector<std::string> Labels() {
    std::vector<std::string> labels;
    for (const auto& e : Menu()) labels.push_back(e.second);
    return labels;
  }
  void Click(const std::string& label) {
    for (const auto& [id, text] : Menu())
      if (text == label) {
        GVariant* r = Call(MenuPath().c_str(), "com.canonical.dbusmenu", "Event",
                           g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u));
        if (r) g_variant_unref(r);
      }
  }
  void Activate() {
    GVariant* r =
        Call("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", g_variant_new("(ii)", 0, 0));
    if (r) g_variant_unref(r);
  }

  std::string item;

 private:
  GDBusConnection* bus_ = nullptr;
  guint registered_ = 0;
};

TEST(LauncherTray, ClicksToggleTheWindowAndTheMenuFollowsAndEnds) {
  if (!getenv("DISPLAY") || !getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no display or session bus";
  launcher_test::WindowManager wm;
  VELTO_REQUIRE_WINDOW_MANAGER(wm);
  Watcher watcher;
  if (!watcher.Start()) GTEST_SKIP() << "the watcher's name is taken: not a private bus";

  LauncherProcess launcher("");
  launcher.Start();
  ASSERT_TRUE(SpinUntil([&] { return !watcher.item.empty(); })) << "the launcher registers its icon";
  std::vector<std::string> found;
  ASSERT_TRUE(WaitFor([&] { return !(found = FindWindows(launcher.pid(), "星岚", 1000, 600)).empty(); }));
  const std::string window = found.front();
  ASSERT_TRUE(WaitFor([&] { return WindowState(window) == "Normal"; }));
  EXPECT_EQ(watcher.ItemProperty("Title"), "星岚");
  EXPECT_EQ(watcher.Labels(), (std::vector<std::string>{"隐藏窗口", "-", "官方网站", "退出"}));

  watcher.Activate();  // a left click hides the shown window
  EXPECT_TRUE(WaitFor([&] { return WindowState(window) == "Withdrawn"; }));
  EXPECT_EQ(watcher.Labels().front(), "显示窗口");
  watcher.Activate();  // and shows it again
  EXPECT_TRUE(WaitFor([&] { return WindowState(window) == "Normal"; }));

  // A minimised window counts as visible: the click hides it.
  launcher_test::Shell("xdotool windowminimize --sync " + window);
  ASSERT_TRUE(WaitFor([&] { return WindowState(window) == "Iconic"; }));
  EXPECT_EQ(watcher.Labels().front(), "隐藏窗口");
  watcher.Activate();
  EXPECT_TRUE(WaitFor([&] { return WindowState(window) == "Withdrawn"; }));
  watcher.Click("显示窗口");
  EXPECT_TRUE(WaitFor([&] { return WindowState(window) == "Normal"; }));

  watcher.Click("退出");
  const int status = launcher.WaitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "退出 ends the launcher";
}

// The page's hide operation (the close dialog's "隐藏到托盘", a stored exit
// choice of 1) when asked by the test.
constexpr char kHideOnRequest[] = R"JS(
if (T.page === '104') T.when('hide', function () { window.external.web_HideWindow(); T.put('hidden', 1); });
)JS";

bool NoXEmbedTray() {
  // A tray manager owns _NET_SYSTEM_TRAY_S0; the test display has none.
  return launcher_test::Shell("xprop -root _NET_SUPPORTED").find("_NET_SYSTEM_TRAY") == std::string::npos &&
         launcher_test::Shell("xdotool search --class '^trayer$'").empty();
}

// Hiding the window is only offered with an icon that can bring it back:
// with a panel that took the icon the window goes to the tray; without any
// tray (no watcher, no XEmbed tray) it is minimised instead.
TEST(LauncherTray, HideGoesToTheTrayOnlyWhenATrayShowsTheIcon) {
  if (!getenv("DISPLAY") || !getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no display or session bus";
  launcher_test::WindowManager wm;
  VELTO_REQUIRE_WINDOW_MANAGER(wm);
  if (!NoXEmbedTray()) GTEST_SKIP() << "an XEmbed tray runs on this display";

  struct Case {
    bool panel;
    const char* state;
  };
  for (const Case c : {Case{true, "Withdrawn"}, Case{false, "Iconic"}}) {
    SCOPED_TRACE(c.panel ? "with a panel" : "without a tray");
    Watcher watcher;
    if (c.panel && !watcher.Start()) GTEST_SKIP() << "the watcher's name is taken: not a private bus";
    LauncherProcess launcher(kHideOnRequest);
    launcher.Start();
    if (c.panel) {
      ASSERT_TRUE(SpinUntil([&] { return !watcher.item.empty(); })) << "the icon registers";
    }
    const std::string window = launcher_test::MainWindow(launcher.pid());
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(WaitFor([&] { return WindowState(window) == "Normal"; }));
    // The registration's answer reaches the launcher's main loop first.
    SpinUntil([] { return false; }, 500ms);
    launcher.Tell("hide", "1");
    ASSERT_FALSE(launcher.WaitResult("hidden").empty());
    EXPECT_TRUE(WaitFor([&] { return WindowState(window) == c.state; }, 10s)) << WindowState(window);
  }
}

// One case of the test below, with the watcher's name taken.
void SecondStartShowsTheWindow(Watcher& watcher, bool trimmed) {
  LauncherProcess launcher(kHideOnRequest);
  if (trimmed) {
    launcher.AddEnv("VELTO_TEST_HIDDEN_SECONDS=1");
    // No first-run guide: an open dialog keeps the page.
    const std::string config = launcher.folder() / "config.ini";
    common::WriteIniString("system", "setup", "false", config);
    common::WriteIniString("system", "showAutoRun", "false", config);
  }
  launcher.Start();
  ASSERT_TRUE(SpinUntil([&] { return !watcher.item.empty(); }));
  const std::string window = launcher_test::MainWindow(launcher.pid());
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(WaitFor([&] { return WindowState(window) == "Normal"; }));
  const size_t engineShownKb = launcher_test::EngineLibraryResidentKb(launcher.pid());
  SpinUntil([] { return false; }, 500ms);
  launcher.Tell("hide", "1");
  ASSERT_TRUE(WaitFor([&] { return WindowState(window) == "Withdrawn"; }));
  launcher.Tell("hide", "");  // a page that comes back must not hide again
  if (trimmed) {
    ASSERT_TRUE(SpinUntil(
        [&] { return launcher_test::EngineLibraryResidentKb(launcher.pid()) < engineShownKb / 4; }, 20s))
        << "the page is let go and the launcher trims itself";
  }

  // With the panel there, a second start leaves the window in the tray.
  pid_t second = launcher.StartAnother();
  ASSERT_TRUE(WaitFor([&] { return ::waitpid(second, nullptr, WNOHANG) == second; }));
  SpinUntil([] { return false; }, 1s);
  EXPECT_EQ(WindowState(window), "Withdrawn");

  watcher.Release();
  SpinUntil([] { return false; }, 1s);
  EXPECT_EQ(WindowState(window), "Withdrawn") << "not at once: a panel that restarts takes the icon again";
  const std::string token = "velto-test_TIME" + std::to_string(static_cast<unsigned>(time(nullptr)));
  second = launcher.StartAnother({"DESKTOP_STARTUP_ID=" + token});
  int status = -1;
  ASSERT_TRUE(WaitFor([&] { return ::waitpid(second, &status, WNOHANG) == second; }));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second start gives way";
  EXPECT_TRUE(WaitFor([&] { return WindowState(window) == "Normal"; }, 10s));
  EXPECT_NE(launcher_test::Shell("xprop -id " + window + " _NET_STARTUP_ID").find(token), std::string::npos)
      << "the first presents with the second's startup id";
}

// A window hidden in the tray, then the panel goes away: a second start is
// the only way back, so it shows the window, with the second start's
// activation token (the startup id that the window manager is told). The
// same for a window whose page was let go and whose launcher trimmed itself.
TEST(LauncherTray, SecondStartShowsAHiddenWindowWhenNoTrayIsLeft) {
  if (!getenv("DISPLAY") || !getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no display or session bus";
  launcher_test::WindowManager wm;
  VELTO_REQUIRE_WINDOW_MANAGER(wm);
  if (!NoXEmbedTray()) GTEST_SKIP() << "an XEmbed tray runs on this display";
  Watcher watcher;
  for (const bool trimmed : {false, true}) {
    SCOPED_TRACE(trimmed ? "page let go, launcher trimmed" : "page kept");
    watcher.item.clear();
    if (!watcher.Start()) GTEST_SKIP() << "the watcher's name is taken: not a private bus";
    SecondStartShowsTheWindow(watcher, trimmed);
  }
}

// A window hidden in the tray whose page was let go, then the panel goes
// away for good: with no icon left to bring it back, the window comes back
// by itself, its page with it.
TEST(LauncherTray, AHiddenWindowComesBackWhenTheTrayGoesAway) {
  if (!getenv("DISPLAY") || !getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no display or session bus";
  launcher_test::WindowManager wm;
  VELTO_REQUIRE_WINDOW_MANAGER(wm);
  if (!NoXEmbedTray()) GTEST_SKIP() << "an XEmbed tray runs on this display";
  Watcher watcher;
  if (!watcher.Start()) GTEST_SKIP() << "the watcher's name is taken: not a private bus";

  LauncherProcess launcher(std::string(kHideOnRequest) +
                           "if (T.page === '104') window.addEventListener('load', function () {"
                           " T.put('loaded', String(Math.random())); });");
  launcher.AddEnv("VELTO_TEST_HIDDEN_SECONDS=1");
  // No first-run guide: an open dialog keeps the page.
  const std::string config = launcher.folder() / "config.ini";
  common::WriteIniString("system", "setup", "false", config);
  common::WriteIniString("system", "showAutoRun", "false", config);
  launcher.Start();
  ASSERT_TRUE(SpinUntil([&] { return !watcher.item.empty(); }));
  const std::string window = launcher_test::MainWindow(launcher.pid());
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(WaitFor([&] { return WindowState(window) == "Normal"; }));
  const std::string firstPage = launcher.WaitResult("loaded");
  const size_t engineShownKb = launcher_test::EngineLibraryResidentKb(launcher.pid());
  SpinUntil([] { return false; }, 500ms);
  launcher.Tell("hide", "1");
  ASSERT_TRUE(WaitFor([&] { return WindowState(window) == "Withdrawn"; }));
  launcher.Tell("hide", "");  // the page that comes back must not hide again
  ASSERT_TRUE(SpinUntil([&] { return launcher_test::WebProcesses(launcher.pid()).empty(); }, 20s))
      << "the hidden window's page is let go";
  ASSERT_TRUE(SpinUntil(
      [&] { return launcher_test::EngineLibraryResidentKb(launcher.pid()) < engineShownKb / 4; }, 20s))
      << "and the launcher trims itself";

  watcher.Release();
  EXPECT_TRUE(SpinUntil([&] { return WindowState(window) == "Normal"; }, 20s));
  EXPECT_TRUE(SpinUntil([&] { return launcher.Result("loaded") != firstPage; }, 20s)) << "with its page";
}

}  // namespace

namespace {

// Starts the game the test names (T.get('game')) once asked, as a click does.
constexpr char kRunOnRequest[] = R"JS(
if (T.page === '104') T.when('game', function () {
  AddMethod(T.get('game'), '1', 'Stubborn');
  CheckGameId = window.external.GetConfigString('GameId', 'ids', '').split(',')[0];
  RunGame();
  T.put('ran', CheckGameId);
});
if (T.page === '104') T.when('again', function () {
  RunGameX(true);
  T.put('again-ran', 1);
});
)JS";

// The seconds of "PlayTime" in the library file's text, -1 when missing.
long PlayTimeIn(const std::string& library) {
  const size_t at = library.find("\"PlayTime\":\"");
  return at == std::string::npos ? -1 : std::stol(library.substr(at + 12));
}

// A running game has a "停止游戏" entry in the tray's menu, which ends it;
// ending the launcher while a game runs keeps the game's time up to then.
TEST(LauncherTray, RunningGamesCanBeStoppedFromTheMenuAndAQuitKeepsTheirTime) {
  if (!getenv("DISPLAY") || !getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no display or session bus";
  launcher_test::WindowManager wm;
  VELTO_REQUIRE_WINDOW_MANAGER(wm);
  Watcher watcher;
  if (!watcher.Start()) GTEST_SKIP() << "the watcher's name is taken: not a private bus";
  testing_support::TempDir games;
  const std::string game = games / "stubborn.sh";
  testing_support::WriteFile(
      game, "#!/bin/sh\ntrap '' TERM\necho $$ > " + games / "pid" + "\nwhile :; do sleep 1; done\n");
  ::chmod(game.c_str(), 0755);

  LauncherProcess launcher(kRunOnRequest);
  launcher.AddEnv("XDG_STATE_HOME=" + games / "state");
  launcher.Start();
  ASSERT_TRUE(SpinUntil([&] { return !watcher.item.empty(); }));
  launcher.Tell("game", game);
  const std::string id = launcher.WaitResult("ran");
  ASSERT_FALSE(id.empty());
  const std::vector<std::string> playing{"隐藏窗口", "-", "停止游戏 Stubborn", "-", "官方网站", "退出"};
  ASSERT_TRUE(WaitFor([&] { return watcher.Labels() == playing; })) << watcher.Labels().size();
  ASSERT_TRUE(WaitFor([&] { return testing_support::Exists(games / "pid"); }));
  const pid_t first = std::stoi(testing_support::ReadFile(games / "pid"));
  watcher.Click("停止游戏 Stubborn");
  EXPECT_TRUE(WaitFor([&] { return ::kill(first, 0) != 0; }, 10s)) << "SIGKILL after 5 s";
  EXPECT_TRUE(WaitFor([&] { return watcher.Labels().size() == 4; }));
  const std::string library = launcher.folder() / "GameData.ini";
  EXPECT_TRUE(
      WaitFor([&] { return testing_support::ReadFile(library).find("PlayTime") != std::string::npos; }));

  // Again, and the launcher ends meanwhile: the time up to the end is kept.
  const long played = PlayTimeIn(testing_support::ReadFile(library));
  ::unlink((games / "pid").c_str());
  launcher.Tell("again", "1");
  ASSERT_EQ(launcher.WaitResult("again-ran"), "1");
  ASSERT_TRUE(WaitFor([&] { return testing_support::Exists(games / "pid"); }));
  const pid_t second = std::stoi(testing_support::ReadFile(games / "pid"));
  SpinUntil([] { return false; }, 3s);
  watcher.Click("退出");
  const int status = launcher.WaitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_GE(PlayTimeIn(testing_support::ReadFile(library)), played + 3);
  EXPECT_EQ(::kill(second, 0), 0) << "the game goes on";
  ::kill(second, SIGKILL);
}

}  // namespace
