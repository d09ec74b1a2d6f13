// The real launcher under X with a window manager: its main window, the
// navigation guard and dropped files, the main-window and settings-window
// bridges as the pages see them, the plug-in windows and the update
// hand-off. Each test starts the launcher in a program folder of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtk/gtk.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "platform/ini_file.h"
#include "platform/registry.h"
#include "tests/launcher/display_fixture.h"
#include "tests/launcher/launcher_process.h"
#include "tests/services/http_test_server.h"
#include "tests/support/drag_source.h"

namespace {

using launcher_test::FindWindows;
using launcher_test::LauncherProcess;
using launcher_test::Shell;
using launcher_test::SpinUntil;
using launcher_test::WaitFor;
using launcher_test::WebProcesses;
using launcher_test::WindowGeometry;
using launcher_test::WindowState;
using testing_support::DragFileOnto;
using testing_support::Exists;
using testing_support::HttpConnection;
using testing_support::HttpRequest;
using testing_support::HttpTestServer;
using testing_support::WriteFile;
using namespace std::chrono_literals;

constexpr char kNotAGame[] = "文件格式不正确，请添加.exe文件。";

// The registry stand-in of a launcher's config folder.
struct ScopedConfig : testing_support::ScopedEnv {
  explicit ScopedConfig(const std::string& folder) : ScopedEnv("XDG_CONFIG_HOME", folder) {}
};

int PortOf(const std::string& url) {
  std::string rest = url.substr(url.rfind(':') + 1);
  return std::stoi(rest.substr(0, rest.find('/')));
}

// A closed window's view loads an empty page on the shelf; a window of its
// kind opened during that load makes a view of its own (view_shelf.h). The
// load takes milliseconds; a loaded machine gets a second.
void LetTheShelvedViewSettle() { std::this_thread::sleep_for(1s); }

// Records AddMethod and AlertBox calls of the launcher into T's "calls".
constexpr char kRecordPageCalls[] = R"JS(
var calls = [];
function record(text) { calls.push(text); T.put('calls', calls.join(';')); }
window.AddMethod = function (p, t, n) { record('AddMethod(' + [p, t, n].join('|') + ')'); };
window.AlertBox = function (m, c, k) { record('AlertBox(' + [m, c, k].join('|') + ')'); };
)JS";

class LauncherDisplayTest : public launcher_test::DisplayFixture {
 protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    if (IsSkipped()) return;
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display for the drag source";
  }
  static std::string MainWindow(LauncherProcess& launcher) {
    return launcher_test::MainWindow(launcher.pid());
  }
};

TEST_F(LauncherDisplayTest, MinimisedUntilThePageCompletesThenCentredAndKeysNeverClose) {
  std::atomic<bool> release{false};
  HttpTestServer server([&](const HttpRequest&, HttpConnection& c) {
    WaitFor([&] { return release.load(); }, 60s);
    testing_support::SendAnswer(c, 404, "", "");
  });
  // A picture the page waits for holds its load until the test lets it go.
  LauncherProcess launcher(std::string(R"JS(
if (T.page === '104') {
  var img = new Image();
  img.src = 'http://127.0.0.1:)JS") +
                           std::to_string(PortOf(server.Url("/"))) + R"JS(/hold.png';
  document.body.appendChild(img);
  window.addEventListener('load', function () { T.put('loaded', '1'); });
  document.getElementById('nav_guide').addEventListener('click', function () { T.put('guide', 1); });
  window.addEventListener('mousedown', function (e) { T.put('pressed', e.target.id || e.target.className); }, true);
  var keys = [];
  window.addEventListener('keydown', function (e) { keys.push(e.key); T.put('keys', keys.join(',')); }, true);
  T.put('held', '1');
}
)JS");
  common::WriteIniString("system", "setup", "false", launcher.folder() / "config.ini");  // no guide
  launcher.Start();
  ASSERT_EQ(launcher.WaitResult("held"), "1");
  const std::string window = MainWindow(launcher);
  ASSERT_FALSE(window.empty());
  EXPECT_EQ(WindowState(window), "Iconic") << "minimised while the page loads";
  EXPECT_NE(Shell("xprop -id " + window + " WM_NAME").find("星岚"), std::string::npos);
  EXPECT_NE(Shell("xprop -id " + window + " _NET_WM_ICON").find("_NET_WM_ICON(CARDINAL)"), std::string::npos)
      << "the program's icon for the window and the taskbar";
  EXPECT_EQ(Shell("xprop -id " + window + " _NET_WM_STATE").find("SKIP_TASKBAR"), std::string::npos);

  release = true;
  ASSERT_EQ(launcher.WaitResult("loaded"), "1");
  // The window's process shows frames that web processes drew on the CPU: it
  // loads no OpenGL driver (with a software driver, some 25 MB).
  g_autofree char* maps = nullptr;
  ASSERT_TRUE(g_file_get_contents(("/proc/" + std::to_string(launcher.pid()) + "/maps").c_str(), &maps,
                                  nullptr, nullptr));
  for (const char* driver : {"/dri/", "libEGL_mesa", "libGLX_mesa", "libLLVM"})
    EXPECT_EQ(std::string(maps).find(driver), std::string::npos) << driver;
  // Nor, before its first download, libcurl and its TLS libraries.
  for (const char* library : {"libcurl", "libssl", "libcrypto.so", "libgnutls"})
    EXPECT_EQ(std::string(maps).find(library), std::string::npos) << library;
  ASSERT_TRUE(WaitFor([&] { return WindowState(window) == "Normal"; }));
  auto [screenW, screenH] = launcher_test::ScreenSize();
  auto g = WindowGeometry(window);
  EXPECT_EQ(g.width, 1000);
  EXPECT_EQ(g.height, 600);
  EXPECT_NEAR(g.x, (screenW - 1000) / 2, 1);
  EXPECT_NEAR(g.y, (screenH - 600) / 2, 1);

  Shell("xdotool windowactivate --sync " + window + " key --clearmodifiers Escape Return");
  ASSERT_TRUE(launcher.WaitResultContains("keys", "Escape"));
  ASSERT_TRUE(launcher.WaitResultContains("keys", "Enter"));
  EXPECT_TRUE(launcher.Running());
  EXPECT_EQ(WindowState(window), "Normal");

  // Pressing the header itself (here: through its logo) moves the window.
  const std::string press =
      "xdotool mousemove " + std::to_string(g.x + 100) + " " + std::to_string(g.y + 45) +
      " mousedown 1 sleep 0.4 mousemove_relative 30 20 sleep 0.2 mousemove_relative 30 20"
      " sleep 0.4 mouseup 1";
  Shell(press);
  EXPECT_TRUE(WaitFor(
      [&] {
        auto moved = WindowGeometry(window);
        return moved.x == g.x + 60 && moved.y == g.y + 40;
      },
      10s))
      << "moved to " << WindowGeometry(window).x << "," << WindowGeometry(window).y << " pressed "
      << launcher.Result("pressed");
  // A button inside the header is pressed, not dragged.
  const auto before = WindowGeometry(window);
  Shell("xdotool mousemove " + std::to_string(before.x + 688) + " " + std::to_string(before.y + 50) +
        " click 1");
  EXPECT_EQ(launcher.WaitResult("guide"), "1");
  EXPECT_EQ(WindowGeometry(window).x, before.x);
}

// The ad frame is the only part of the main page that comes from the
// network. An ad server that takes the request and never answers must not
// keep the window minimised: the window shows, and the frame still asks.
TEST_F(LauncherDisplayTest, AnAdServerThatNeverAnswersDoesNotHoldTheWindow) {
  std::atomic<bool> release{false};
  std::atomic<int> asked{0};
  HttpTestServer server([&](const HttpRequest& request, HttpConnection& c) {
    if (request.target.rfind("/www/delivery/ajs.php", 0) == 0) ++asked;
    WaitFor([&] { return release.load(); }, 60s);
    testing_support::SendAnswer(c, 404, "", "");
  });
  LauncherProcess launcher(R"JS(
if (T.page === '104') window.addEventListener('load', function () { T.put('loaded', '1'); });
)JS");
  launcher.AddEnv("VELTO_AD_HOST=127.0.0.1:" + std::to_string(PortOf(server.Url("/"))));
  common::WriteIniString("system", "setup", "false", launcher.folder() / "config.ini");  // no guide
  launcher.Start();
  EXPECT_EQ(launcher.WaitResult("loaded"), "1");
  const std::string window = MainWindow(launcher);
  ASSERT_FALSE(window.empty());
  EXPECT_TRUE(WaitFor([&] { return WindowState(window) == "Normal"; }, 10s)) << "shown without the ad";
  EXPECT_TRUE(WaitFor([&] { return asked.load() > 0; }, 10s)) << "the frame still asks for its ad";
  release = true;
}

TEST_F(LauncherDisplayTest, TheGuardRefusesOtherPagesAndDroppedFilesBecomeGames) {
  LauncherProcess launcher(std::string("if (T.page === '104') {") + kRecordPageCalls + R"JS(
  function press(id) { var e = document.createElement('div'); e.id = id; document.body.appendChild(e); e.click(); }
  window.addEventListener('load', function () {
    window.external.OpenPage('136');
    T.put('opened', '1');
    T.when('pressOK', function () { press('ButtonOK'); T.put('pressed', '1'); });
    T.when('where', function () { T.put('href', location.href); });
    T.when('where2', function () { T.put('href2', location.href); });
    T.when('cancel', function () { press('ButtonCancel'); });
  });
}
)JS");
  WriteFile(launcher.folder() / "readme.txt", "not a game");
  WriteFile(launcher.folder() / "my game.Exe", "MZ");
  launcher.Start();
  const std::string alert = std::string("AlertBox(") + kNotAGame + "||1)";
  ASSERT_EQ(launcher.WaitResult("opened"), "1");
  launcher.Tell("pressOK", "1");
  ASSERT_EQ(launcher.WaitResult("pressed"), "1");
  // Page 136 is refused, by the page's call and by ButtonOK alike: the page
  // stays, and an address that is no dropped file reaches no game rule.
  SpinUntil([] { return false; }, 1500ms);
  launcher.Tell("where", "1");
  EXPECT_EQ(launcher.WaitResult("href"), "res://" + launcher.folder() / "Velto/104");
  EXPECT_EQ(launcher.Result("calls"), "");

  // Files dropped on the window: the browser navigates to them, the guard
  // refuses and hands the decoded path on.
  const std::string window = MainWindow(launcher);
  ASSERT_TRUE(WaitFor([&] { return WindowState(window) == "Normal"; }));
  const auto g = WindowGeometry(window);
  // A synthetic drag now and then gets lost between the two programs (no
  // drop at all); only then is it made again.
  auto drop = [&](const std::string& file, const std::string& expected) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      DragFileOnto(launcher.folder() / file, g.x + 350, g.y + 400);
      if (launcher.WaitResultContains("calls", expected, 8s)) return true;
    }
    return false;
  };
  const std::string added = "AddMethod(" + launcher.folder() / "my game.Exe" + "|1|)";
  ASSERT_TRUE(drop("my game.Exe", added)) << launcher.Result("calls");
  ASSERT_TRUE(drop("readme.txt", added + ";" + alert)) << launcher.Result("calls");
  EXPECT_EQ(launcher.Result("calls"), added + ";" + alert);

  launcher.Tell("where", "");
  launcher.Tell("where2", "1");
  EXPECT_EQ(launcher.WaitResult("href2"), "res://" + launcher.folder() / "Velto/104") << "the page stays";
  launcher.Tell("cancel", "1");
  const int status = launcher.WaitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "ButtonCancel ends the launcher";
}

TEST_F(LauncherDisplayTest, BridgeMethodsAndTheSettingsWindow) {
  LauncherProcess launcher(R"JS(
var x = window.external;
if (T.page === '104') window.addEventListener('load', function () {
  var folder = x.GetAppPath(0);
  T.put('appFile', x.GetAppPath(1));
  T.put('appFolder', folder + '|' + x.GetAppPath(2));
  T.put('name', x.GetAppName());
  T.put('res', x.GetResPath('JPG/#153'));
  T.put('version', x.web_GetClientVersion());
  T.put('run', x.GetConfigString('system', 'run', ''));
  x.SetConfigString('probe', 'k', 'written', '');
  T.put('copy', x.CopyFile(folder + 'a.txt', folder + 'b.txt') !== 0);
  T.put('delete', x.DeleteFile(folder + 'b.txt') !== 0);
  T.put('runMissing', x.RunExe(folder + 'missing.exe'));
  try { x.RunExe('nofolder'); T.put('runNoFolder', 'returned'); } catch (e) { T.put('runNoFolder', 'threw'); }
  T.put('autorun', x.web_SetAutoRun('1'));
  x.web_SaveIcon('/no/such/game.exe', 'Pic001');
  T.put('openSet', 'waiting');
  T.put('openSet', x.web_OpenSetWnd());
  T.when('again', function () { T.put('openSetAgain', x.web_OpenSetWnd()); });
});
if (T.page === '103') window.addEventListener('load', function () {
  T.put('settingsRun', x.GetConfigString('system', 'run', ''));
  T.put('settingsName', x.GetAppName());
  T.put('settingsOpening', T.get('again') || 'first');
  T.when('closeSettings', function () { x.CloseWindow(); });
});
)JS");
  common::WriteIniString("system", "run", "game-data", launcher.folder() / "GameData.ini");
  common::WriteIniString("system", "run", "config", launcher.folder() / "config.ini");
  WriteFile(launcher.folder() / "a.txt", "a");
  launcher.Start();

  ASSERT_EQ(launcher.WaitResult("openSet"), "waiting");
  EXPECT_EQ(launcher.Result("autorun"), "true");
  const std::string folder = launcher.folder().path() + "/";
  EXPECT_EQ(launcher.Result("appFile"), folder + "Velto");
  EXPECT_EQ(launcher.Result("appFolder"), folder + "|" + folder);
  EXPECT_EQ(launcher.Result("name"), "Velto");
  EXPECT_EQ(launcher.Result("res"), "res://Velto/JPG/#153");
  EXPECT_EQ(launcher.Result("version"), "V1.0.5");
  EXPECT_EQ(launcher.Result("run"), "game-data");
  EXPECT_EQ(common::ReadIniString("probe", "k", folder + "GameData.ini"), "written");
  EXPECT_EQ(launcher.Result("copy"), "true");
  EXPECT_EQ(launcher.Result("delete"), "true");
  EXPECT_EQ(launcher.Result("runMissing"), "false");
  EXPECT_EQ(launcher.Result("runNoFolder"), "threw");
  EXPECT_TRUE(Exists(launcher.config() / "autostart/Velto.desktop"));
  EXPECT_TRUE(Exists(folder + "GamePic/Pic001.png"));

  // The settings window: modal above the main window, its own default file.
  ASSERT_EQ(launcher.WaitResult("settingsName"), "Velto");
  EXPECT_EQ(launcher.Result("settingsRun"), "config");
  EXPECT_EQ(launcher.Result("openSet"), "waiting");
  std::vector<std::string> settings;
  ASSERT_TRUE(
      WaitFor([&] { return !(settings = FindWindows(launcher.pid(), "系统设置", 462, 312)).empty(); }));
  const auto main = WindowGeometry(MainWindow(launcher));
  const auto g = WindowGeometry(settings.front());
  EXPECT_NEAR(g.x, main.x + (1000 - 462) / 2, 1);
  EXPECT_NEAR(g.y, main.y + (600 - 312) / 2, 1);
  // Its top strip drags it; the page's close button lies right of the strip.
  Shell("xdotool mousemove " + std::to_string(g.x + 100) + " " + std::to_string(g.y + 20) +
        " mousedown 1 sleep 0.4 mousemove_relative 10 10 sleep 0.2 mousemove_relative 10 10 sleep 0.4 "
        "mouseup 1");
  EXPECT_TRUE(WaitFor(
      [&] {
        auto moved = WindowGeometry(settings.front());
        return moved.x == g.x + 20 && moved.y == g.y + 20;
      },
      10s))
      << "the drag strip moves the settings window";
  launcher.Tell("closeSettings", "1");
  EXPECT_TRUE(launcher.WaitResultContains("openSet", "true")) << "web_OpenSetWnd returns once it closed";
  EXPECT_TRUE(WaitFor([&] { return FindWindows(launcher.pid(), "系统设置", 462, 312).empty(); }));

  // Opened again (it closes itself at once this time), the window takes the
  // closed one's view back: its page and bridge work, and no web process
  // was started for it.
  LetTheShelvedViewSettle();
  const auto processes = WebProcesses(launcher.pid());
  launcher.Tell("again", "1");
  EXPECT_TRUE(launcher.WaitResultContains("openSetAgain", "true"));
  EXPECT_EQ(launcher.Result("settingsOpening"), "1");
  EXPECT_EQ(launcher.Result("settingsName"), "Velto");
  EXPECT_EQ(WebProcesses(launcher.pid()), processes);
}

TEST_F(LauncherDisplayTest, PluginWindowsAndTheMainWindowsOperations) {
  std::atomic<bool> release{false};
  std::atomic<int> served{0};
  std::string results;  // set before the first plug-in page is asked for
  HttpTestServer server([&](const HttpRequest& r, HttpConnection& c) {
    if (r.target != "/Velto/GamePlugin/index.html") return testing_support::SendAnswer(c, 404, "", "");
    WaitFor([&] { return release.load(); }, 60s);
    // The page has the web control's bridge: it reports and shows its window.
    testing_support::SendAnswer(c, 200, "Content-Type: text/html; charset=utf-8\r\n",
                                "<html><body>plug-in<script>var x = window.external;"
                                "x.SetConfigString('t', 'pluginBridge" +
                                    std::to_string(++served) +
                                    "', [x.GetVersion(), typeof x.DownloadFile].join(','), '" + results +
                                    "');"
                                    "x.ShowParentWindow();</script></body></html>");
  });
  LauncherProcess launcher(R"JS(
var x = window.external;
if (T.page === '104') window.addEventListener('load', function () {
  T.put('plugins', [x.OpenGamePlugin(), x.OpenGamePlugin()].join(','));
  T.when('again', function () { T.put('reopened', x.OpenGamePlugin()); });
  T.when('min', function () { x.web_MinWindow(); T.put('minimised', 1); });
  T.when('hide', function () { x.web_HideWindow(); T.put('hidden', 1); });
  T.when('close', function () { x.web_CloseWindow(); });
});
)JS",
                           PortOf(server.Url("/")));
  results = launcher.ResultsFile();
  launcher.Start();
  ASSERT_EQ(launcher.WaitResult("plugins"), "true,true");
  std::vector<std::string> plugins;
  ASSERT_TRUE(
      WaitFor([&] { return (plugins = FindWindows(launcher.pid(), "游戏插件", 860, 600)).size() == 2; }));
  for (const auto& w : plugins) EXPECT_EQ(WindowState(w), "Iconic") << "minimised until the page shows it";

  release = true;
  for (const auto& w : plugins) EXPECT_TRUE(WaitFor([&] { return WindowState(w) == "Normal"; })) << w;
  EXPECT_EQ(launcher.Result("pluginBridge1"), "1,function");
  EXPECT_EQ(launcher.Result("pluginBridge2"), "1,function");
  auto [screenW, screenH] = launcher_test::ScreenSize();
  auto g = WindowGeometry(plugins.front());
  EXPECT_NEAR(g.x, (screenW - 860) / 2, 1);
  EXPECT_NEAR(g.y, (screenH - 600) / 2, 1);

  // Closing a plug-in window leaves the launcher running.
  Shell("xdotool windowactivate --sync " + plugins.front() + " key --clearmodifiers alt+F4");
  ASSERT_TRUE(WaitFor([&] { return FindWindows(launcher.pid(), "游戏插件", 860, 600).size() == 1; }));
  EXPECT_TRUE(launcher.Running());
  // Opened again, a window takes the closed one's view back: the same page,
  // bridge and first show, and no web process started for it.
  LetTheShelvedViewSettle();
  const auto processes = WebProcesses(launcher.pid());
  launcher.Tell("again", "1");
  ASSERT_EQ(launcher.WaitResult("reopened"), "true");
  ASSERT_TRUE(WaitFor([&] { return !launcher.Result("pluginBridge3").empty(); }));
  EXPECT_EQ(launcher.Result("pluginBridge3"), "1,function");
  ASSERT_TRUE(
      WaitFor([&] { return (plugins = FindWindows(launcher.pid(), "游戏插件", 860, 600)).size() == 2; }));
  for (const auto& w : plugins) EXPECT_TRUE(WaitFor([&] { return WindowState(w) == "Normal"; })) << w;
  EXPECT_EQ(WebProcesses(launcher.pid()), processes);

  const std::string main = MainWindow(launcher);
  ASSERT_TRUE(WaitFor([&] { return WindowState(main) == "Normal"; }));
  launcher.Tell("min", "1");
  EXPECT_TRUE(WaitFor([&] { return WindowState(main) == "Iconic"; }));
  // No tray shows the icon on this display: hiding keeps the window
  // minimised, where the taskbar can bring it back (LauncherTray has the
  // case with a tray).
  launcher.Tell("hide", "1");
  ASSERT_FALSE(launcher.WaitResult("hidden").empty());
  EXPECT_EQ(WindowState(main), "Iconic");
  launcher.Tell("close", "1");
  const int status = launcher.WaitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(LauncherDisplayTest, RegistryGamesAreImportedIntoTheRealPageOnce) {
  LauncherProcess launcher(R"JS(
if (T.page === '104') window.addEventListener('load', function () {
  setTimeout(function () {
    T.put('renameShown', $('#cmm').is(':visible'));
    T.put('games', window.external.GetConfigString('GameData', 'Data', ''));
  }, 0);
});
)JS");
  {
    ScopedConfig config(launcher.config().path());
    platform::Registry registry;
    ASSERT_TRUE(registry.CreateKey(platform::LocalMachine, "Software\\Tavoro\\Velto\\addnew"));
    registry.SetString(platform::LocalMachine, "Software\\Tavoro\\Velto\\addnew", "太空射击", "/g/space.exe");
    registry.SetString(platform::LocalMachine, "Software\\Tavoro\\Velto\\addnew", "Race", "/g/race.exe");
  }
  launcher.Start();
  const std::string games = launcher.WaitResult("games");
  EXPECT_NE(games.find("\"Name\":\"太空射击\""), std::string::npos) << games;
  EXPECT_NE(games.find("\"Path\":\"/g/space.exe\""), std::string::npos) << games;
  EXPECT_NE(games.find("\"Name\":\"Race\""), std::string::npos) << games;
  EXPECT_EQ(launcher.Result("renameShown"), "false") << "named games need no rename";
  ScopedConfig config(launcher.config().path());
  EXPECT_FALSE(platform::Registry().KeyExists(platform::LocalMachine, "Software\\Tavoro\\Velto\\addnew"));
}

// web_UpdateBegin from the page: the launcher ends either way.
TEST_F(LauncherDisplayTest, UpdateBeginWithTheUpdaterPresentFetchesNothingAndEnds) {
  HttpTestServer server(
      [](const HttpRequest&, HttpConnection& c) { testing_support::SendAnswer(c, 404, "", ""); });
  LauncherProcess launcher(std::string("if (T.page === '104') {") + kRecordPageCalls + R"JS(
  window.addEventListener('load', function () { window.external.web_UpdateBegin(); T.put('returned', 1); });
}
)JS",
                           PortOf(server.Url("/")));
  WriteFile(launcher.folder() / "Update", "#!/bin/sh\ntouch \"$(dirname \"$0\")/updater-started\"\n");
  ::chmod((launcher.folder() / "Update").c_str(), 0755);
  launcher.Start();
  const int status = launcher.WaitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(WaitFor([&] { return Exists(launcher.folder() / "updater-started"); }));
  for (const auto& r : server.Requests()) EXPECT_NE(r.target, "/VeltoToolWeb/Update.exe");
  EXPECT_EQ(launcher.Result("calls"), "");
}

// A missing updater served at 2 bytes a second, or as a body without end:
// the main page goes on drawing while it downloads, and the partial file
// that a killed launcher leaves is gone after the next start.
TEST_F(LauncherDisplayTest, AFetchOfTheUpdaterLeavesThePageDrawingAndNoPartialFile) {
  struct Case {
    const char* why;
    size_t chunk;
    useconds_t pause;
  };
  const Case cases[] = {{"a trickle of 2 bytes a second", 2, 1000000}, {"an endless body", 65536, 50000}};
  for (const Case& c : cases) {
    std::atomic<bool> stop{false};
    HttpTestServer server([&c, &stop](const HttpRequest& request, HttpConnection& connection) {
      if (request.target != "/VeltoToolWeb/Update.exe")
        return testing_support::SendAnswer(connection, 404, "", "");
      if (!connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000000000000\r\n\r\n")) return;
      while (!stop && connection.Send(std::string(c.chunk, 'u'))) ::usleep(c.pause);
    });
    LauncherProcess launcher(R"JS(
if (T.page === '104') window.addEventListener('load', function () {
  // Once the page has settled: the fetch starts, and the frames are timed.
  setTimeout(function () {
    var last = performance.now(), start = last, longest = 0;
    window.external.web_UpdateBegin();
    (function frame(now) {
      longest = Math.max(longest, now - last);
      last = now;
      if (now - start < 4000) return requestAnimationFrame(frame);
      var line = document.getElementById('updaterProgress');
      T.put('progressLine', line ? line.textContent : 'none');
      T.put('longestFrameGap', Math.round(longest));
    })(last);
  }, 1000);
});
)JS",
                             PortOf(server.Url("/")));
    ::unlink((launcher.folder() / "Update").c_str());  // the build's updater
    launcher.Start();
    const std::string gap = launcher.WaitResult("longestFrameGap", 60s);
    ASSERT_FALSE(gap.empty()) << c.why;
    EXPECT_LT(std::stoi(gap), 200) << c.why << ": the page stood still while the updater came";
    // The page shows how far the fetch is (of a billion bytes: 0%).
    EXPECT_EQ(launcher.Result("progressLine"), "正在下载更新工具… 0%") << c.why;
    if (const char* shots = std::getenv("VELTO_SCREENSHOT_DIR"); shots && c.chunk > 2) {
      const std::string command = std::string("import -window root ") + shots + "/launcher-updater-fetch.png";
      EXPECT_EQ(std::system(command.c_str()), 0);
    }
    auto partials = [&launcher] {
      int count = 0;
      for (const auto& entry : std::filesystem::directory_iterator(launcher.folder().path()))
        count += entry.path().filename().string().starts_with("Update.part");
      return count;
    };
    EXPECT_EQ(partials(), 1) << c.why << ": still downloading";
    EXPECT_TRUE(launcher.Running()) << c.why;
    ::kill(launcher.pid(), SIGKILL);
    launcher.WaitExit();
    stop = true;
    const pid_t again = launcher.StartAnother();
    EXPECT_TRUE(WaitFor([&] { return partials() == 0; })) << c.why << ": the partial file survived a start";
    ::kill(again, SIGTERM);
    ::waitpid(again, nullptr, 0);
  }
}

TEST_F(LauncherDisplayTest, UpdateBeginWithTheServerUnreachableAlertsAndStillEnds) {
  LauncherProcess launcher(std::string("if (T.page === '104') {") + kRecordPageCalls + R"JS(
  window.addEventListener('load', function () { window.external.web_UpdateBegin(); });
}
)JS");
  ::unlink((launcher.folder() / "Update").c_str());  // the build's updater
  launcher.Start();
  const int status = launcher.WaitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(launcher.Result("calls"), "AlertBox(更新工具下载失败!||1)");
  EXPECT_FALSE(Exists(launcher.folder() / "Update"));
}

}  // namespace
