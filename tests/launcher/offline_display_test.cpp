// What the launcher says when its tools server cannot be reached (the tests'
// tools port has nothing listening): "检查更新" from the drop-down says that
// it is checking, then that the server cannot be reached; the check at
// start-up stays silent. A link or the download banner with no browser to
// open it says so.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "common/ini_file.h"
#include "tests/launcher/display_fixture.h"
#include "tests/launcher/launcher_process.h"
#include "tests/launcher/page_driver.h"

namespace {

using launcher_test::LauncherProcess;
using launcher_test::PageDriver;
using launcher_test::Shell;
using launcher_test::WaitFor;
using namespace std::chrono_literals;

class OfflineDisplayTest : public launcher_test::DisplayFixture {};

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

}  // namespace
