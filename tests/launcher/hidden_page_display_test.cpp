// The main window's page while the window is hidden (minimised here: the
// test display has no tray): past the limit (VELTO_TEST_HIDDEN_SECONDS) its
// web processes go and the launcher trims itself, and showing the window
// brings the page back as it was left; a game that ends meanwhile gets its
// time once; showing the window at any moment around the limit and the trim
// brings back a working page.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/ini_file.h"
#include "tests/launcher/display_fixture.h"
#include "tests/launcher/launcher_process.h"

namespace {

using launcher_test::EngineLibraryResidentKb;
using launcher_test::LauncherProcess;
using launcher_test::Shell;
using launcher_test::WaitFor;
using launcher_test::WebProcesses;
using launcher_test::WindowState;
using namespace std::chrono_literals;

// Once the page has loaded (and been given its state back), answers what it
// shows: the page state the launcher keeps, where the grid really is, and
// its document (a random id of its own).
// Every request key is cleared by the test once answered: a page loaded
// again would otherwise take it anew.
constexpr char kScript[] = R"JS(
if (T.page === '104') window.addEventListener('load', function () { setTimeout(function () {
  var doc = String(Math.random()).slice(2);
  T.when('arrange', function () {
    $('#category-filter').val('动作').trigger('change');
    $('#SearchGame').val('游戏').trigger('input');
    gridTop = -190;
    layoutGrid();
    T.put('arranged', JSON.stringify(VeltoPageState().state));
  });
  ['before', 'after'].forEach(function (when) {
    T.when(when, function () {
      T.put(when + '-report', JSON.stringify(VeltoPageState().state) + ' grid ' + $('#sortable2').css('top') +
            ' doc ' + doc);
    });
  });
  T.when('size', function () { T.put('size-report', window.innerWidth + 'x' + window.innerHeight + ' doc ' + doc); });
  T.when('playtime', function () { T.put('page-playtime', gameData['Game4'].PlayTime || ''); });
  T.when('running', function () {
    T.put('page-running', Object.keys(runningGames).join(',') + ' marked ' + $('#sortable2 > li.running').length);
  });
}, 0); });
)JS";

class HiddenPageDisplayTest : public launcher_test::DisplayFixture {
 protected:
  // A library of 60 games, the first 50 of them in the category "动作".
  void MakeLibrary(LauncherProcess& launcher, const std::string& gamePath = "/opt/games/game.sh") {
    const std::string folder = launcher.folder().path() + "/";
    std::string data = "{", ids;
    for (int i = 1; i <= 60; ++i) {
      const std::string n = std::to_string(i);
      data += (i > 1 ? "," : "") + std::string("\"Game") + n + "\":{\"Name\":\"游戏" + n + "\",\"Path\":\"" +
              (i == 4 ? gamePath : "/opt/games/game" + n + ".sh") + "\"" +
              (i <= 50 ? ",\"Tags\":[\"动作\"]" : "") + "}";
      ids += (i > 1 ? "," : "") + n;
    }
    data += "}";
    common::WriteIniString("GameData", "Data", data, folder + "GameData.ini");
    common::WriteIniString("GameId", "ids", ids, folder + "GameData.ini");
    common::WriteIniString("system", "setup", "false", folder + "config.ini");
    common::WriteIniString("system", "showAutoRun", "false", folder + "config.ini");
    common::WriteIniString("system", "update", "2", folder + "config.ini");
  }
  // Asks the page for `key` and waits for its answer in `result`; the
  // request is cleared then.
  static std::string Ask(LauncherProcess& launcher, const std::string& key, const std::string& result) {
    launcher.Tell(key, "1");
    const std::string answer = launcher.WaitResult(result, 20s);
    launcher.Tell(key, "");
    return answer;
  }
};

// The state part of a report (before " grid ").
std::string StateOf(const std::string& reported) { return reported.substr(0, reported.find(" grid ")); }
std::string DocOf(const std::string& reported) { return reported.substr(reported.rfind(" doc ") + 5); }

TEST_F(HiddenPageDisplayTest, ThePageComesBackAsItWasLeft) {
  struct Case {
    const char* limit;  // VELTO_TEST_HIDDEN_SECONDS
    bool letGo;
    bool trimmed;  // shown only once the launcher has let go of the engine's pages
  };
  for (const Case c : {Case{"1", true, false}, Case{"1", true, true}, Case{"600", false, false}}) {
    SCOPED_TRACE(std::string("limit ") + c.limit + (c.trimmed ? ", trimmed" : ""));
    LauncherProcess launcher(kScript);
    MakeLibrary(launcher);
    launcher.AddEnv(std::string("VELTO_TEST_HIDDEN_SECONDS=") + c.limit);
    launcher.Start();
    const std::string window = launcher_test::MainWindow(launcher.pid());
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(WaitFor([&] { return WindowState(window) == "Normal"; }));
    const std::string arranged = Ask(launcher, "arrange", "arranged");
    ASSERT_NE(arranged.find("\"search\":\"游戏\""), std::string::npos) << arranged;
    ASSERT_NE(arranged.find("\"top\":-190"), std::string::npos) << arranged;
    const std::string before = Ask(launcher, "before", "before-report");
    ASSERT_FALSE(before.empty());
    const auto webBefore = WebProcesses(launcher.pid());
    ASSERT_FALSE(webBefore.empty());
    const size_t engineShownKb = EngineLibraryResidentKb(launcher.pid());

    Shell("xdotool windowminimize --sync " + window);
    ASSERT_TRUE(WaitFor([&] { return WindowState(window) == "Iconic"; }));
    if (c.letGo) {
      EXPECT_TRUE(WaitFor([&] { return WebProcesses(launcher.pid()).empty(); }, 20s))
          << "the web process goes";
      if (c.trimmed) {
        ASSERT_TRUE(WaitFor([&] { return EngineLibraryResidentKb(launcher.pid()) < engineShownKb / 4; }, 20s))
            << "the launcher trims itself: " << EngineLibraryResidentKb(launcher.pid()) << " of "
            << engineShownKb << " KiB left";
      }
    } else {
      ::sleep(3);
      EXPECT_EQ(WebProcesses(launcher.pid()), webBefore) << "a page hidden for less than the limit stays";
    }

    Shell("xdotool windowactivate " + window);
    ASSERT_TRUE(WaitFor([&] { return WindowState(window) == "Normal"; }, 20s));
    const std::string after = Ask(launcher, "after", "after-report");
    ASSERT_FALSE(after.empty()) << "the shown page answers";
    EXPECT_EQ(StateOf(after), arranged) << "search text, category and scroll place";
    EXPECT_NE(after.find(" grid -190px "), std::string::npos) << after;
    if (c.letGo) EXPECT_NE(DocOf(after), DocOf(before)) << "a new page";
    else EXPECT_EQ(DocOf(after), DocOf(before)) << "the same page";
  }
}

// A window shown smaller than its page (a scale of 2 on a small screen) has
// its page zoomed: a page brought back is zoomed the same, not cut.
TEST_F(HiddenPageDisplayTest, AZoomedWindowsPageComesBackZoomed) {
  const auto [screenWidth, screenHeight] = launcher_test::ScreenSize();
  if (screenWidth != 1600 || screenHeight != 1000) GTEST_SKIP() << "needs a 1600x1000 screen";
  LauncherProcess launcher(kScript);
  MakeLibrary(launcher);
  launcher.AddEnv("VELTO_TEST_HIDDEN_SECONDS=1");
  launcher.AddEnv("GDK_SCALE=2");
  launcher.Start();
  // 2000 x 1200 would run off the screen: 800 x 480 at scale 2, zoom 0.8.
  std::vector<std::string> windows;
  ASSERT_TRUE(WaitFor(
      [&] { return !(windows = launcher_test::FindWindows(launcher.pid(), "星岚", 1600, 960)).empty(); }));
  const std::string window = windows.front();
  ASSERT_TRUE(WaitFor([&] { return WindowState(window) == "Normal"; }));
  const std::string before = Ask(launcher, "size", "size-report");
  ASSERT_EQ(before.substr(0, before.find(" doc ")), "1000x600") << "the whole page in the smaller window";

  Shell("xdotool windowminimize --sync " + window);
  ASSERT_TRUE(WaitFor([&] { return WebProcesses(launcher.pid()).empty(); }, 20s)) << "the web process goes";
  Shell("xdotool windowactivate " + window);
  ASSERT_TRUE(WaitFor([&] { return WindowState(window) == "Normal"; }, 20s));
  std::string after;
  ASSERT_TRUE(WaitFor(
      [&] {
        after = Ask(launcher, "size", "size-report");
        return DocOf(after) != DocOf(before);
      },
      30s))
      << "a new page: " << after;
  EXPECT_EQ(after.substr(0, after.find(" doc ")), "1000x600") << "zoomed as before";
}

// A game started while the page was there: a page that comes back while it
// runs marks it running; when it ends while the page is gone, the launcher
// writes its time to the library itself, once, and the page that comes back
// shows that time and adds nothing.
TEST_F(HiddenPageDisplayTest, AGameEndingWhileThePageIsGoneIsRecordedOnce) {
  testing_support::TempDir games;
  const std::string game = games / "game.sh";
  testing_support::WriteFile(game, "#!/bin/sh\nwhile [ ! -e '" + games / "end" + "' ]; do sleep 0.2; done\n");
  ::chmod(game.c_str(), 0755);
  LauncherProcess launcher(kScript);
  MakeLibrary(launcher, game);
  launcher.AddEnv("VELTO_TEST_HIDDEN_SECONDS=1");
  launcher.AddEnv("XDG_STATE_HOME=" + games / "state");
  launcher.Start();
  const std::string window = launcher_test::MainWindow(launcher.pid());
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(WaitFor([&] { return WindowState(window) == "Normal"; }));
  const size_t engineShownKb = EngineLibraryResidentKb(launcher.pid());
  ASSERT_EQ(launcher.RunCommand({"--run", "4"}).status, 0);

  // Still running when the page comes back: the new page marks it.
  Shell("xdotool windowminimize --sync " + window);
  ASSERT_TRUE(WaitFor([&] { return WebProcesses(launcher.pid()).empty(); }, 20s));
  Shell("xdotool windowactivate " + window);
  EXPECT_EQ(Ask(launcher, "running", "page-running"), "4 marked 1");

  // It ends once the launcher has trimmed itself.
  Shell("xdotool windowminimize --sync " + window);
  ASSERT_TRUE(WaitFor([&] { return WebProcesses(launcher.pid()).empty(); }, 20s));
  ::sleep(2);
  ASSERT_TRUE(WaitFor([&] { return EngineLibraryResidentKb(launcher.pid()) < engineShownKb / 4; }, 20s));
  testing_support::WriteFile(games / "end", "");
  const std::string library = launcher.folder() / "GameData.ini";
  auto playTime = [&] {
    const std::string data = common::ReadIniString("GameData", "Data", library);
    const size_t at = data.find("\"PlayTime\":\"");
    return at == std::string::npos ? std::string() : data.substr(at + 12, data.find('"', at + 12) - at - 12);
  };
  ASSERT_TRUE(WaitFor([&] { return !playTime().empty(); }, 20s)) << "the launcher writes the time";
  const std::string written = playTime();
  EXPECT_GE(std::stol(written), 2);

  Shell("xdotool windowactivate " + window);
  ASSERT_TRUE(WaitFor([&] { return WindowState(window) == "Normal"; }, 20s));
  EXPECT_EQ(Ask(launcher, "playtime", "page-playtime"), written) << "the page shows it";
  ::sleep(2);
  EXPECT_EQ(playTime(), written) << "and adds nothing";
}

// Shown at moments around the limit (before it, while the page is asked or
// let go, while the launcher trims itself a second later, after it): the
// window always comes back with a working page, and no more than one web
// process is left.
TEST_F(HiddenPageDisplayTest, ShowingWhileThePageIsBeingLetGoBringsAWorkingPage) {
  LauncherProcess launcher(kScript);
  MakeLibrary(launcher);
  launcher.AddEnv("VELTO_TEST_HIDDEN_SECONDS=1");
  launcher.Start();
  const std::string window = launcher_test::MainWindow(launcher.pid());
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(WaitFor([&] { return WindowState(window) == "Normal"; }));
  for (const auto wait : {600ms, 900ms, 1000ms, 1100ms, 1300ms, 2000ms, 2500ms, 3000ms, 4000ms}) {
    SCOPED_TRACE(std::to_string(wait.count()) + " ms hidden");
    Shell("xdotool windowminimize --sync " + window);
    ::usleep(static_cast<useconds_t>(std::chrono::microseconds(wait).count()));
    Shell("xdotool windowactivate " + window);
    ASSERT_TRUE(WaitFor([&] { return WindowState(window) == "Normal"; }, 20s));
  }
  EXPECT_FALSE(Ask(launcher, "after", "after-report").empty()) << "the page answers";
  EXPECT_EQ(WebProcesses(launcher.pid()).size(), 1u);
}

}  // namespace
