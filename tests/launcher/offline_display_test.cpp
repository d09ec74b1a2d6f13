// What the launcher says when its tools server cannot be reached (the tests'
// tools port has nothing listening): "检查更新" from the drop-down says that
// it is checking, then that the server cannot be reached; the check at
// start-up stays silent. A link or the download banner with no browser to
// open it says so. A plug-in window whose page cannot be loaded shows the
// launcher's error page.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/ini_file.h"
#include "tests/launcher/display_fixture.h"
#include "tests/launcher/launcher_process.h"
#include "tests/launcher/page_driver.h"
#include "tests/services/http_test_server.h"

namespace {

using launcher_test::LauncherProcess;
using launcher_test::PageDriver;
using launcher_test::Shell;
using launcher_test::WaitFor;
using namespace std::chrono_literals;
using testing_support::HttpConnection;
using testing_support::HttpRequest;
using testing_support::HttpTestServer;

class OfflineDisplayTest : public launcher_test::DisplayFixture {};

// The screen's colour at a point of a window, "#RRGGBB".
std::string PixelAt(const std::string& window, int x, int y) {
  const auto at = launcher_test::WindowGeometry(window);
  const std::string out = Shell("import -window root -crop 1x1+" + std::to_string(at.x + x) + "+" +
                                std::to_string(at.y + y) + " -depth 8 txt:- 2>/dev/null");
  const size_t hash = out.rfind('#');
  return hash == std::string::npos ? "" : out.substr(hash, 7);
}

// What a "#RRGGBB" is on the error page: the orange of the first button,
// the grey of the second, the page's ground (#383646) or something else.
std::string ColourName(const std::string& rgb) {
  unsigned r = 0, g = 0, b = 0;
  if (std::sscanf(rgb.c_str(), "#%02x%02x%02x", &r, &g, &b) != 3) return "none";
  if (r > 200 && g > 100 && g < 190 && b < 80) return "orange";
  if (r == 0x38 && g == 0x36 && b == 0x46) return "ground";
  if (r > 0x38 && r < 0x60 && b > r && b < 0x70) return "grey";
  return "other";
}

// The error page's buttons' middles in the 860 x 600 plug-in window (the
// box in its middle).
constexpr int kRetryX = 382, kCloseX = 478, kButtonsY = 340;

// Both buttons of the error page are drawn: "重试" orange, "关闭" grey.
bool ErrorPageDrawn(const std::string& window, std::chrono::milliseconds limit, std::string* seen) {
  return WaitFor(
      [&] {
        // Left of their texts.
        const std::string retry = PixelAt(window, kRetryX - 32, kButtonsY);
        const std::string close = PixelAt(window, kCloseX - 32, kButtonsY);
        *seen = retry + " " + close;
        return ColourName(retry) == "orange" && ColourName(close) == "grey";
      },
      limit);
}

TEST_F(OfflineDisplayTest, CheckForUpdatesSaysItIsCheckingThenThatTheServerCannotBeReached) {
  LauncherProcess launcher(launcher_test::kPageDriverScript);
  const std::string dir = launcher.folder().path() + "/";
  common::WriteIniString("system", "setup", "false", dir + "config.ini");
  common::WriteIniString("system", "showAutoRun", "false", dir + "config.ini");
  launcher.Start();
  PageDriver page(launcher);
  // Every message the page shows, in order (the message box still shows).
  ASSERT_EQ(
      page.Do("var told = []; var shownAlert = AlertBox;"
              " window.AlertBox = function (m) { told.push(m); return shownAlert.apply(this, arguments); };"
              " 'recording'"),
      "recording");
  const std::string window = launcher_test::MainWindow(launcher.pid());
  ASSERT_FALSE(window.empty());
  const auto at = launcher_test::WindowGeometry(window);
  auto click = [&](const std::string& selector) {
    const std::string box =
        page.Do("var r = $('" + selector +
                "')[0].getBoundingClientRect();"
                " Math.round(r.left + r.width / 2) + ' ' + Math.round(r.top + r.height / 2)");
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(box.c_str(), "%d %d", &x, &y), 2) << box;
    Shell("xdotool mousemove " + std::to_string(at.x + x) + " " + std::to_string(at.y + y) +
          " sleep 0.2 click 1");
  };
  EXPECT_EQ(page.Do("told.length + '|' + $('#alertBox').is(':visible')"), "0|false")
      << "the start-up check says nothing";

  click("#MenuBtn");
  ASSERT_TRUE(WaitFor([&] { return page.Do("$('#xla').is(':visible')") == "true"; }));
  click("#xla_update");
  EXPECT_TRUE(WaitFor([&] { return page.Do("told.join('|')").find("无法连接") != std::string::npos; }, 30s));
  EXPECT_EQ(page.Do("told.join('|')"), "正在检查更新，请稍候……|无法连接更新服务器，请检查网络后再试。");
  EXPECT_EQ(page.Do("$('#alertBox').is(':visible') && $('#alertBox .tx_ts').text()"),
            "无法连接更新服务器，请检查网络后再试。");
  if (const char* shots = std::getenv("VELTO_SCREENSHOT_DIR"))
    Shell("import -window root -crop 1000x600+" + std::to_string(at.x) + "+" + std::to_string(at.y) + " " +
          shots + "/launcher-update-unreachable.png");
}

// No desktop entry anywhere: no browser. The feedback link and the
// download banner each say that none was found.
TEST_F(OfflineDisplayTest, ALinkWithNoBrowserInstalledIsTold) {
  LauncherProcess launcher(launcher_test::kPageDriverScript);
  const std::string dir = launcher.folder().path() + "/";
  common::WriteIniString("system", "setup", "false", dir + "config.ini");
  common::WriteIniString("system", "showAutoRun", "false", dir + "config.ini");
  launcher.AddEnv("XDG_DATA_DIRS=" + launcher.config().path() + "/no-applications");
  launcher.AddEnv("BROWSER=");
  launcher.Start();
  PageDriver page(launcher);
  const std::string window = launcher_test::MainWindow(launcher.pid());
  ASSERT_FALSE(window.empty());
  const auto at = launcher_test::WindowGeometry(window);
  for (const char* link : {"#link_feedback", "#link_download"}) {
    SCOPED_TRACE(link);
    const std::string box =
        page.Do("$('#alertBox').hide(); var r = $('" + std::string(link) +
                "')[0].getBoundingClientRect();"
                " Math.round(r.left + r.width / 2) + ' ' + Math.round(r.top + r.height / 2)");
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(box.c_str(), "%d %d", &x, &y), 2) << box;
    Shell("xdotool mousemove " + std::to_string(at.x + x) + " " + std::to_string(at.y + y) +
          " sleep 0.2 click 1");
    EXPECT_TRUE(WaitFor(
        [&] {
          return page.Do("$('#alertBox').is(':visible') && $('#alertBox .tx_ts').text()") ==
                 "没有找到可以打开网页的浏览器，请安装浏览器后再试。";
        },
        15s))
        << page.Do("$('#alertBox .tx_ts').text()");
  }
}

// Nothing listens at the tools server's port: the plug-in window shows the
// launcher's error page and shows itself (it waited minimised for a page
// that never came); Escape closes it. Opened again, "重试" loads the page
// once a server listens there, and the page has its bridge; a page the
// server answers with an error shows the error page too, whose "关闭"
// closes the window.
TEST_F(OfflineDisplayTest, PluginWindowWhosePageCannotLoadShowsTheErrorPage) {
  int port = 0;
  {
    HttpTestServer probe([](const HttpRequest&, HttpConnection&) {});
    const std::string url = probe.Url("/");
    port = std::stoi(url.substr(url.rfind(':') + 1));
  }
  LauncherProcess launcher(R"JS(
var x = window.external;
if (T.page === '104') window.addEventListener('load', function () {
  T.when('open1', function () { T.put('opened1', x.OpenGamePlugin()); });
  T.when('open2', function () { T.put('opened2', x.OpenGamePlugin()); });
  T.when('open3', function () { T.put('opened3', x.OpenGamePlugin()); });
});
)JS",
                           port);
  const std::string dir = launcher.folder().path() + "/";
  common::WriteIniString("system", "setup", "false", dir + "config.ini");
  common::WriteIniString("system", "showAutoRun", "false", dir + "config.ini");
  launcher.Start();
  ASSERT_FALSE(launcher_test::MainWindow(launcher.pid()).empty());

  auto openPlugin = [&](const std::string& key) {
    launcher.Tell(key, "1");
    EXPECT_EQ(launcher.WaitResult("opened" + key.substr(4)), "true");
    std::vector<std::string> windows;
    EXPECT_TRUE(WaitFor([&] {
      return (windows = launcher_test::FindWindows(launcher.pid(), "游戏插件", 860, 600)).size() == 1;
    }));
    if (windows.empty()) return std::string();
    EXPECT_TRUE(WaitFor([&] { return launcher_test::WindowState(windows.front()) == "Normal"; }))
        << "the window shows with the error page";
    std::string seen;
    EXPECT_TRUE(ErrorPageDrawn(windows.front(), 20s, &seen)) << seen;
    return windows.front();
  };
  auto gone = [&] { return launcher_test::FindWindows(launcher.pid(), "游戏插件", 860, 600).empty(); };
  auto click = [&](const std::string& window, int x, int y) {
    const auto at = launcher_test::WindowGeometry(window);
    Shell("xdotool mousemove " + std::to_string(at.x + x) + " " + std::to_string(at.y + y) +
          " sleep 0.2 click 1");
  };

  std::string window = openPlugin("open1");
  ASSERT_FALSE(window.empty());
  if (const char* shots = std::getenv("VELTO_SCREENSHOT_DIR")) {
    const auto at = launcher_test::WindowGeometry(window);
    Shell("import -window root -crop 860x600+" + std::to_string(at.x) + "+" + std::to_string(at.y) + " " +
          shots + "/plugin-load-error.png");
  }
  Shell("xdotool windowactivate --sync " + window + " sleep 0.3 key --clearmodifiers Escape");
  EXPECT_TRUE(WaitFor(gone, 10s)) << "Escape closes the window";
  EXPECT_TRUE(launcher.Running());

  // Opened again while nothing listens: the error page; then the server
  // comes up. It serves the first plug-in page asked for and answers the
  // next with an error.
  window = openPlugin("open2");
  ASSERT_FALSE(window.empty());
  std::atomic<int> served{0};
  const std::string results = launcher.ResultsFile();
  // The served page then asks the error page's "关闭" itself, and for the
  // error page: neither may come from a page other than the error page.
  const std::string errorPage = "res://" + launcher.folder().path() + "/Velto/230";
  HttpTestServer server(
      [&](const HttpRequest& r, HttpConnection& c) {
        if (r.target != "/Velto/GamePlugin/index.html") return testing_support::SendAnswer(c, 404, "", "");
        if (++served > 1) return testing_support::SendAnswer(c, 503, "", "busy");
        testing_support::SendAnswer(
            c, 200, "Content-Type: text/html; charset=utf-8\r\n",
            "<html><body>plug-in<script>var x = window.external;"
            "x.SetConfigString('t', 'pluginBridge', [x.GetVersion(), typeof x.DownloadFile]"
            ".join(','), '" +
                results +
                "');"
                "setTimeout(function () { location.href = '" +
                errorPage +
                "?do=close'; }, 100);"
                "setTimeout(function () { location.href = '" +
                errorPage +
                "'; }, 400);"
                "setTimeout(function () { x.SetConfigString('t', 'stayed', location.pathname, '" +
                results + "'); }, 1500);</script></body></html>");
      },
      port);
  click(window, kRetryX, kButtonsY);
  EXPECT_EQ(launcher.WaitResult("pluginBridge", 20s), "1,function") << "重试 loads the page, with its bridge";
  EXPECT_EQ(served.load(), 1);
  EXPECT_EQ(launcher.WaitResult("stayed", 20s), "/Velto/GamePlugin/index.html")
      << "the server's page neither closed the window through the error page nor showed it";
  EXPECT_FALSE(gone());
  Shell("xdotool windowactivate --sync " + window + " key --clearmodifiers alt+F4");
  ASSERT_TRUE(WaitFor(gone, 10s));

  window = openPlugin("open3");
  ASSERT_FALSE(window.empty());
  EXPECT_EQ(served.load(), 2) << "the error status, not a page, showed the error page";
  click(window, kCloseX, kButtonsY);
  EXPECT_TRUE(WaitFor(gone, 10s)) << "关闭 closes the window";
  EXPECT_TRUE(launcher.Running());
}

// A server that takes the connection and never answers: after the plug-in
// page's time-out the error page shows, rather than a window that waits
// minimised for ever.
TEST_F(OfflineDisplayTest, PluginWindowOfASilentServerShowsTheErrorPage) {
  const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(silent, 8), 0);  // connections wait in the backlog, never served
  ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &size), 0);
  LauncherProcess launcher(R"JS(
if (T.page === '104') window.addEventListener('load', function () {
  T.when('open', function () { T.put('opened', window.external.OpenGamePlugin()); });
});
)JS",
                           ntohs(address.sin_port));
  const std::string dir = launcher.folder().path() + "/";
  common::WriteIniString("system", "setup", "false", dir + "config.ini");
  common::WriteIniString("system", "showAutoRun", "false", dir + "config.ini");
  launcher.Start();
  ASSERT_FALSE(launcher_test::MainWindow(launcher.pid()).empty());

  launcher.Tell("open", "1");
  EXPECT_EQ(launcher.WaitResult("opened"), "true");
  std::vector<std::string> windows;
  ASSERT_TRUE(WaitFor([&] {
    return (windows = launcher_test::FindWindows(launcher.pid(), "游戏插件", 860, 600)).size() == 1;
  }));
  EXPECT_TRUE(WaitFor([&] { return launcher_test::WindowState(windows.front()) == "Normal"; }, 45s))
      << "the window shows once the page's time is up";
  std::string seen;
  EXPECT_TRUE(ErrorPageDrawn(windows.front(), 20s, &seen)) << seen;
  ::close(silent);
}

}  // namespace
