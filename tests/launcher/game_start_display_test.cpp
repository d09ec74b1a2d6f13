// Games started from the real launcher page. Windows games through the real
// Wine: a program built with mingw-w64 that leaves a marker in its working
// folder, with and without its execute bit, from folders with spaces and
// Chinese in their paths. Without Wine on PATH a Windows game is refused with
// a message naming Wine, never run otherwise, and not counted as played. A
// desktop entry is named by its entry and started through GIO. Each game's
// play time reaches its record when it and all it started have ended (also
// while the window is hidden), and the launch settings set in the game's
// dialog reach the started game: arguments, variables, working folder and,
// through Wine, the prefix.
//
// Wine runs in a prefix of the test's own (created on the first start, which
// takes a while: the waits are long but end as soon as the marker shows).
#include <glib.h>
#include <gtest/gtest.h>
#include <json-glib/json-glib.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/ini_file.h"
#include "tests/launcher/display_fixture.h"
#include "tests/launcher/launcher_process.h"

extern char** environ;

namespace {

using launcher_test::LauncherProcess;
using launcher_test::MainWindow;
using launcher_test::WaitFor;
using launcher_test::WindowState;
using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::WriteFile;
using namespace std::chrono_literals;

constexpr char kNeedsWine[] = "运行Windows程序需要Wine，请先安装Wine（sudo apt-get install wine wine64）。";

// Records the page's alerts into "alerts" and runs the test's statements
// "cmdN" one by one once the main page has loaded, reporting "rN".
constexpr char kDriver[] = R"JS(
if (T.page === '104') {
  var alerts = [];
  var shownAlert = AlertBox;
  window.AlertBox = function (m) {
    alerts.push(String(m));
    T.put('alerts', alerts.join(';'));
    return shownAlert.apply(this, arguments);
  };
  window.addEventListener('load', function () {
    var n = 1;
    setInterval(function () {
      var code = T.get('cmd' + n);
      if (code === '') return;
      var out;
      try { out = String((0, eval)(code)); } catch (e) { out = 'threw ' + e; }
      T.put('r' + n, out === '' ? '(empty)' : out);
      n++;
    }, 50);
  });
}
)JS";

class Page {
 public:
  Page() : launcher_(kDriver) {
    // No guide and no start-with-the-session offer in the way.
    common::WriteIniString("system", "setup", "false", folder() + "config.ini");
    common::WriteIniString("system", "showAutoRun", "false", folder() + "config.ini");
  }
  LauncherProcess& process() { return launcher_; }
  std::string folder() const { return launcher_.folder().path() + "/"; }
  std::string Do(const std::string& statement) {
    const std::string n = std::to_string(++count_);
    launcher_.Tell("cmd" + n, statement);
    return launcher_.WaitResult("r" + n, 60s);
  }
  // Adds the game (a name given: no rename dialog) and starts it as a click
  // does; its id.
  std::string AddAndRun(const std::string& path, const std::string& name) {
    const std::string id = Do("AddMethod('" + path + "', '1', '" + name + "'); GameIds()[0]");
    Do("CheckGameId = " + id + "; RunGame(); 'clicked'");
    return id;
  }
  std::string Recent() const { return common::ReadIniString("LastRunId", "ids", folder() + "GameData.ini"); }
  std::string Alerts() const { return launcher_.Result("alerts"); }
  // A string member of the game's record as stored in GameData.ini ("" when
  // missing); a member that is an object comes as its JSON text.
  std::string Stored(const std::string& id, const std::string& member) const {
    const std::string data = common::ReadIniString("GameData", "Data", folder() + "GameData.ini");
    g_autoptr(JsonParser) parser = json_parser_new();
    if (!json_parser_load_from_data(parser, data.c_str(), -1, nullptr)) return "";
    JsonNode* root = json_parser_get_root(parser);
    if (!JSON_NODE_HOLDS_OBJECT(root)) return "";
    JsonObject* games = json_node_get_object(root);
    JsonNode* rec = json_object_get_member(games, ("Game" + id).c_str());
    if (!rec || !JSON_NODE_HOLDS_OBJECT(rec)) return "";
    JsonNode* value = json_object_get_member(json_node_get_object(rec), member.c_str());
    if (!value) return "";
    if (JSON_NODE_HOLDS_VALUE(value) && json_node_get_value_type(value) == G_TYPE_STRING)
      return json_node_get_string(value);
    g_autofree gchar* text = json_to_string(value, FALSE);
    return text;
  }

 private:
  LauncherProcess launcher_;
  int count_ = 0;
};

// The page's id list of all games, newest first (defined for the driver).
constexpr char kGameIds[] =
    "function GameIds() { return window.external.GetConfigString('GameId', 'ids', '').split(','); }";

std::string PeWithShellLine(const std::string& nativeMark) {
  // "MZ", the PE offset at 0x3C, "PE\0\0" there; its first line is a shell
  // command, so a start through a shell would leave `nativeMark`.
  std::string image = "MZ=1; echo native > '" + nativeMark + "'\n";
  image.resize(std::max<size_t>(image.size(), 0x3c), '#');
  const uint32_t offset = static_cast<uint32_t>(image.size()) + 4;
  for (int i = 0; i < 4; ++i) image += static_cast<char>(offset >> (8 * i) & 0xff);
  return image + std::string("PE\0\0", 4) + std::string(64, '\0');
}

void Install(const std::string& from, const std::string& to, mode_t mode) {
  std::filesystem::create_directories(std::filesystem::path(to).parent_path());
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  ::chmod(to.c_str(), mode);
}

std::string Folder(const std::string& path) {
  ::mkdir(path.c_str(), 0700);
  return path;
}

bool WineInstalled() {
  g_autofree gchar* wine = g_find_program_in_path("wine");
  g_autofree gchar* wine64 = g_find_program_in_path("wine64");
  return wine || wine64;
}

// Ends the wineserver of the test's prefix (it would linger for a while).
void StopWineServer() {
  pid_t pid = -1;
  char* argv[] = {const_cast<char*>("wineserver"), const_cast<char*>("-k"), nullptr};
  if (::posix_spawnp(&pid, "wineserver", nullptr, nullptr, argv, environ) == 0) ::waitpid(pid, nullptr, 0);
}

class GameStartDisplayTest : public launcher_test::DisplayFixture {
 protected:
  static bool HaveWindowsGame() { return !std::string(VELTO_WINE_GAME).empty(); }
  // Wine's own state stays in the test's folder.
  TempDir work_;
  ScopedEnv prefix_{"WINEPREFIX", work_ / "prefix"};
  ScopedEnv home_{"HOME", Folder(work_ / "home")};
  ScopedEnv quiet_{"WINEDEBUG", "-all"};
  // No Mono or Gecko prompts, no menu entries written for the user.
  ScopedEnv dlls_{"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"};
};

TEST_F(GameStartDisplayTest, WindowsGamesStartThroughWineFromThePage) {
  if (!HaveWindowsGame()) GTEST_SKIP() << "mingw-w64 was not found at configure time";
  if (!WineInstalled()) GTEST_SKIP() << "Wine is not installed (scripts/setup installs it)";
  struct Game {
    std::string path;
    mode_t mode;
  };
  const std::vector<Game> games{
      {work_ / "games/star/star.exe", 0755},
      {work_ / "我的 游戏/星际 远征/Star Game.exe", 0644},
      {work_ / "我的 游戏/星际 远征 2/星际.EXE", 0755},
  };
  for (const Game& g : games) Install(VELTO_WINE_GAME, g.path, g.mode);

  Page page;
  page.process().Start();
  ASSERT_EQ(page.Do(std::string(kGameIds) + "; window.GameIds = GameIds; 'ready'"), "ready");
  std::string recent;
  for (const Game& g : games) {
    SCOPED_TRACE(g.path);
    const std::string folder = std::filesystem::path(g.path).parent_path();
    const std::string id = page.AddAndRun(g.path, std::filesystem::path(g.path).stem());
    // The first start creates the prefix: seconds, more on a busy machine.
    ASSERT_TRUE(WaitFor([&] { return Exists(folder + "/ran.txt"); }, 300s)) << "no marker from the game";
    const std::string marker = ReadFile(folder + "/ran.txt");
    const std::string name = std::filesystem::path(g.path).filename();
    EXPECT_NE(marker.find("\\" + name + "|"), std::string::npos) << marker;
    EXPECT_EQ(marker.substr(marker.size() - (folder.size() - folder.rfind('/') - 1)),
              folder.substr(folder.rfind('/') + 1))
        << "it ran in its own folder: " << marker;
    recent = id + (recent.empty() ? "" : "," + recent);
    EXPECT_EQ(page.Recent(), recent);
    struct stat st {};
    ::stat(g.path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, g.mode) << "the game's mode is left as it was";
  }
  EXPECT_EQ(page.Alerts(), "");
  StopWineServer();
}

TEST_F(GameStartDisplayTest, WithoutWineAWindowsGameIsRefusedAndNotCounted) {
  if (!HaveWindowsGame()) GTEST_SKIP() << "mingw-w64 was not found at configure time";
  const std::string nativeMark = work_ / "ran-natively";
  Install(VELTO_WINE_GAME, work_ / "游戏/real.exe", 0644);
  WriteFile(work_ / "游戏/shell-line.exe", PeWithShellLine(nativeMark));
  ::chmod((work_ / "游戏/shell-line.exe").c_str(), 0755);
  WriteFile(work_ / "游戏/sentinel", "#!/bin/sh\necho done > ran-sentinel\n");
  ::chmod((work_ / "游戏/sentinel").c_str(), 0755);
  ::mkdir((work_ / "empty-bin").c_str(), 0755);

  Page page;
  {
    ScopedEnv path("PATH", work_ / "empty-bin");  // what the launcher gets
    page.process().Start();
  }
  ASSERT_EQ(page.Do(std::string(kGameIds) + "; window.GameIds = GameIds; 'ready'"), "ready");
  // Each failed start is told once: the game's click, then the bridge call.
  std::string told;
  auto toldAgain = [&] { told += (told.empty() ? "" : ";") + std::string(kNeedsWine); };
  for (const std::string& game : {work_ / "游戏/real.exe", work_ / "游戏/shell-line.exe"}) {
    SCOPED_TRACE(game);
    page.AddAndRun(game, "G");
    toldAgain();
    EXPECT_EQ(page.Alerts(), told);
    EXPECT_EQ(page.Do("$('#alertBox').is(':visible') + '|' + $('#alertBox .tx_ts').text()"),
              std::string("true|") + kNeedsWine);
    EXPECT_EQ(page.Recent(), "") << "a start that did not happen is not counted";
    EXPECT_EQ(page.Do("window.external.RunExe('" + game + "')"), "false");
    toldAgain();
    EXPECT_EQ(page.Alerts(), told);
  }
  // A start that happens after them has left its marker: nothing of theirs
  // ran in any other way.
  const std::string sentinel = page.AddAndRun(work_ / "游戏/sentinel", "S");
  EXPECT_TRUE(WaitFor([&] { return Exists(work_ / "游戏/ran-sentinel"); }));
  EXPECT_EQ(page.Recent(), sentinel);
  EXPECT_FALSE(Exists(nativeMark));
}

// A desktop entry is named by its Name= (the page asks the launcher when it
// derives a name, as for a dropped or picked file) and starts through GIO.
TEST_F(GameStartDisplayTest, DesktopEntriesAreNamedByTheirEntryAndStart) {
  const std::string entry = work_ / "桌面/xeyes-game.desktop";
  std::filesystem::create_directories(work_ / "桌面");
  WriteFile(entry, "[Desktop Entry]\nType=Application\nName=Eyes Game\nPath=" + work_ / "桌面" +
                       "\nExec=sh -c 'echo started > ran-entry'\n");
  Page page;
  page.process().Start();
  ASSERT_EQ(page.Do(std::string(kGameIds) + "; window.GameIds = GameIds; 'ready'"), "ready");
  EXPECT_EQ(page.Do("AddMethod('" + entry + "', '1', ''); $('#NewGameName').val()"), "Eyes Game");
  EXPECT_EQ(page.Do("$('#button-rename').click(); gameRecord(GameIds()[0]).Name"), "Eyes Game");
  EXPECT_EQ(page.Do("CheckGameId = GameIds()[0]; RunGame(); 'clicked'"), "clicked");
  EXPECT_TRUE(WaitFor([&] { return Exists(work_ / "桌面/ran-entry"); }));
  EXPECT_EQ(page.Recent(), "1");
  EXPECT_EQ(page.Alerts(), "");
}

// A desktop entry starts as its own Exec and Path lines say: its launch
// dialog offers only the environment, and arguments stored for it (by an
// older launcher) are refused at a start with a message, not ignored.
TEST_F(GameStartDisplayTest, ADesktopEntrysLaunchSettingsAreOnlyItsEnvironment) {
  const std::string entry = work_ / "桌面/env-game.desktop";
  std::filesystem::create_directories(work_ / "桌面");
  WriteFile(entry, "[Desktop Entry]\nType=Application\nName=Env Game\nPath=" + work_ / "桌面" +
                       "\nExec=sh -c 'echo $VELTO_GAME_MODE > ran-entry'\n");
  Page page;
  page.process().Start();
  ASSERT_EQ(page.Do(std::string(kGameIds) + "; window.GameIds = GameIds; 'ready'"), "ready");
  const std::string id =
      page.Do("AddMethod('" + entry + "', '1', ''); $('#button-rename').click(); GameIds()[0]");
  EXPECT_EQ(
      page.Do("CheckGameId = '" + id +
              "'; $('#Btn_LaunchSet').click(); "
              "['#LaunchArgs', '#LaunchEnv', '#LaunchWorkDir', '#LaunchWinePrefix', '#launchBox .ck_hint']"
              ".map(function (s) { return $(s).is(':visible'); }).join(' ')"),
      "false true false false false");
  const std::string shots = std::getenv("VELTO_SCREENSHOT_DIR") ? std::getenv("VELTO_SCREENSHOT_DIR") : "";
  if (!shots.empty())
    launcher_test::Shell("import -window root " + shots + "/launch-settings-desktop-entry.png");
  EXPECT_EQ(page.Do("$('#LaunchEnv').val('VELTO_GAME_MODE=fast'); $('#launch-ok').click(); "
                    "$('#launchBox').is(':visible')"),
            "false");
  EXPECT_EQ(page.Stored(id, "Launch"), "{\"Env\":\"VELTO_GAME_MODE=fast\"}");
  page.Do("CheckGameId = " + id + "; RunGame(); 'clicked'");
  ASSERT_TRUE(WaitFor([&] { return ReadFile(work_ / "桌面/ran-entry") == "fast\n"; }));

  ::unlink((work_ / "桌面/ran-entry").c_str());
  page.Do("gameRecord(" + id + ").Launch = {Env: 'VELTO_GAME_MODE=fast', Args: '-w'}; 'stored'");
  page.Do("CheckGameId = " + id + "; RunGame(); 'clicked'");
  EXPECT_TRUE(WaitFor([&] { return page.Alerts() != ""; }));
  EXPECT_EQ(page.Alerts(),
            "桌面快捷方式（.desktop）只使用环境变量，启动参数、工作目录和 Wine "
            "设置对它无效，请在“启动设置”中修改。");
  EXPECT_FALSE(Exists(work_ / "桌面/ran-entry")) << "not started";
}

// Play time: the game's first process ends at once and leaves a child that
// plays for 3 s; the record gets the whole session when the child has
// ended, also while the window is hidden, and adds up over sessions. The
// tile's tooltip says so.
TEST_F(GameStartDisplayTest, PlayTimeReachesTheRecordWhenTheWholeGameEnded) {
  const std::string game = Folder(work_ / "游戏") + "/play.sh";
  WriteFile(game, "#!/bin/sh\n(/bin/sleep 3; echo done >> played) &\nexit 0\n");
  ::chmod(game.c_str(), 0755);
  Page page;
  page.process().Start();
  ASSERT_EQ(page.Do(std::string(kGameIds) + "; window.GameIds = GameIds; 'ready'"), "ready");
  const std::string id = page.Do("AddMethod('" + game + "', '1', 'Play'); GameIds()[0]");
  EXPECT_EQ(page.Stored(id, "PlayTime") + page.Stored(id, "LastPlayed"), "") << "never played";
  // Tooltips come back with "|" for their line break (results are INI values).
  EXPECT_EQ(page.Do("$('#sortable2 li').attr('title').replace('\\n', '|')"), "Play|还没有玩过");

  const std::string window = MainWindow(page.process().pid());
  ASSERT_FALSE(window.empty());
  page.Do("window.external.web_HideWindow(); 'hidden'");
  ASSERT_TRUE(WaitFor([&] { return WindowState(window) != "Normal"; }));
  const int64_t before = ::time(nullptr);
  EXPECT_EQ(page.Do("CheckGameId = " + id + "; RunGame(); 'clicked'"), "clicked");
  ASSERT_TRUE(WaitFor([&] { return page.Stored(id, "PlayTime") != ""; }, 60s)) << "no play time";
  EXPECT_TRUE(Exists(work_ / "游戏/played")) << "written once the child ended";
  EXPECT_NE(WindowState(window), "Normal") << "the window stayed hidden";
  const int64_t first = std::stoll(page.Stored(id, "PlayTime"));
  EXPECT_GE(first, 3);
  EXPECT_LE(first, 3 + (::time(nullptr) - before));
  const int64_t last = std::stoll(page.Stored(id, "LastPlayed"));
  EXPECT_GE(last, before + 3);
  EXPECT_LE(last, ::time(nullptr));
  EXPECT_EQ(page.Stored(id, "Name"), "Play") << "the rest of the record is kept";
  EXPECT_EQ(page.Stored(id, "Path"), game);

  // A second session adds to the first; the recent tile's tooltip shows both.
  EXPECT_EQ(page.Do("CheckGameId = " + id + "; RunGame(); 'clicked'"), "clicked");
  ASSERT_TRUE(WaitFor([&] { return page.Stored(id, "PlayTime") != std::to_string(first); }, 60s));
  EXPECT_GE(std::stoll(page.Stored(id, "PlayTime")), first + 3);
  char day[16];
  const time_t lastTime = std::stoll(page.Stored(id, "LastPlayed"));
  std::strftime(day, sizeof day, "%Y-%m-%d", std::localtime(&lastTime));
  EXPECT_EQ(page.Do("$('#sortable1 li').attr('title').replace('\\n', '|')"),
            "Play|已玩不到 1 分钟，上次 " + std::string(day));
  EXPECT_EQ(page.Alerts(), "");
}

// Launch settings set in the game's dialog reach the started game; settings
// that cannot be used are told in the dialog and never saved.
TEST_F(GameStartDisplayTest, LaunchSettingsFromTheDialogReachTheGame) {
  const std::string game = Folder(work_ / "游戏") + "/args.sh";
  const std::string marker = work_ / "args-marker";
  WriteFile(game,
            "#!/bin/sh\necho \"$PWD|$#|$1|$2|$3|$VELTO_GAME_MODE|${GDK_GL-unset}\" > '" + marker + "'\n");
  ::chmod(game.c_str(), 0755);
  const std::string runIn = Folder(work_ / "运行 目录");
  Page page;
  page.process().Start();
  ASSERT_EQ(page.Do(std::string(kGameIds) + "; window.GameIds = GameIds; 'ready'"), "ready");
  const std::string id = page.Do("AddMethod('" + game + "', '1', 'Args'); GameIds()[0]");
  // The menu entry opens the dialog; a native game has no Wine rows.
  EXPECT_EQ(page.Do("CheckGameId = '" + id +
                    "'; $('#Btn_LaunchSet').click(); "
                    "$('#launchBox').is(':visible') + ' ' + $('#launchBox .wine-row').is(':visible')"),
            "true false");

  // An unclosed quote: told, the dialog stays, nothing is stored.
  EXPECT_EQ(page.Do("$('#LaunchArgs').val('-w \"open'); $('#launch-ok').click(); "
                    "$('#launchBox').is(':visible')"),
            "true");
  EXPECT_EQ(page.Alerts(), "启动参数无法识别（引号是否成对？），请在“启动设置”中修改。");
  EXPECT_EQ(page.Stored(id, "Launch"), "");
  page.Do("$('#alertBox .btn_close').click(); 'closed'");

  const std::string set =
      "$('#LaunchArgs').val('-w \"two words\" $HOME;id'); "
      "$('#LaunchEnv').val('VELTO_GAME_MODE=fast 1\\n# note'); "
      "$('#LaunchWorkDir').val('" +
      runIn + "'); $('#launch-ok').click(); $('#launchBox').is(':visible')";
  EXPECT_EQ(page.Do(set), "false");
  EXPECT_EQ(page.Stored(id, "Launch"),
            "{\"Args\":\"-w \\\"two words\\\" $HOME;id\",\"Env\":\"VELTO_GAME_MODE=fast 1\\n# note\","
            "\"WorkDir\":\"" +
                runIn + "\"}");
  EXPECT_EQ(page.Do("CheckGameId = " + id + "; RunGame(); 'clicked'"), "clicked");
  ASSERT_TRUE(WaitFor([&] { return ReadFile(marker).find('\n') != std::string::npos; }));
  EXPECT_EQ(ReadFile(marker), runIn + "|3|-w|two words|$HOME;id|fast 1|unset\n");

  // Opened again, the dialog shows what is stored; emptied, the record has
  // no settings and the game starts as before.
  EXPECT_EQ(page.Do("$('#Btn_LaunchSet').click(); $('#LaunchWorkDir').val()"), runIn);
  EXPECT_EQ(page.Do("$('#launchBox input, #launchBox textarea').val(''); $('#launch-ok').click(); "
                    "'Launch' in gameRecord(" +
                    id + ")"),
            "false");
  EXPECT_EQ(page.Stored(id, "Launch"), "");
  ::unlink(marker.c_str());
  page.Do("CheckGameId = " + id + "; RunGame(); 'clicked'");
  ASSERT_TRUE(WaitFor([&] { return ReadFile(marker).find('\n') != std::string::npos; }));
  EXPECT_EQ(ReadFile(marker), work_ / "游戏" + "|0|||||unset\n");
}

// A Windows game with its own Wine prefix, arguments, variable and working
// folder: Wine creates and uses that prefix (the user's stays untouched),
// the game sees the rest, and its session is followed through Wine.
TEST_F(GameStartDisplayTest, AWindowsGameRunsInItsOwnPrefixWithItsSettings) {
  if (!HaveWindowsGame()) GTEST_SKIP() << "mingw-w64 was not found at configure time";
  if (!WineInstalled()) GTEST_SKIP() << "Wine is not installed (scripts/setup installs it)";
  const std::string game = work_ / "games/star/star.exe";
  Install(VELTO_WINE_GAME, game, 0644);
  const std::string runIn = Folder(work_ / "run here");
  const std::string prefix = work_ / "星际 prefix";
  Page page;
  page.process().Start();
  ASSERT_EQ(page.Do(std::string(kGameIds) + "; window.GameIds = GameIds; 'ready'"), "ready");
  const std::string id = page.Do("AddMethod('" + game + "', '1', 'Star'); GameIds()[0]");
  EXPECT_EQ(
      page.Do("CheckGameId = '" + id +
              "'; $('#Btn_LaunchSet').click(); "
              "$('#launchBox .wine-row').is(':visible') + ' ' + $('#LaunchWinePrefix').attr('placeholder')"),
      "true 默认：" + work_ / "prefix");
  EXPECT_EQ(
      page.Do("$('#LaunchArgs').val('-level \"2 b\"'); $('#LaunchEnv').val('VELTO_GAME_MODE=wine mode'); "
              "$('#LaunchWorkDir').val('" +
              runIn + "'); $('#LaunchWinePrefix').val('" + prefix +
              "'); "
              "$('#launch-ok').click(); $('#launchBox').is(':visible')"),
      "false");
  const int64_t before = ::time(nullptr);
  page.Do("CheckGameId = " + id + "; RunGame(); 'clicked'");
  // The prefix is created on this first start: seconds, more on a busy machine.
  ASSERT_TRUE(WaitFor([&] { return Exists(runIn + "/ran.txt"); }, 300s)) << "no marker from the game";
  EXPECT_EQ(ReadFile(runIn + "/args.txt").substr(ReadFile(runIn + "/args.txt").find("star.exe")),
            "star.exe\" -level \"2 b\"|wine mode");
  EXPECT_TRUE(Exists(prefix + "/drive_c/windows")) << "Wine ran in the game's prefix";
  EXPECT_FALSE(Exists(work_ / "prefix")) << "the user's prefix was not used";
  ASSERT_TRUE(WaitFor([&] { return page.Stored(id, "LastPlayed") != ""; }, 120s)) << "no play time";
  EXPECT_GE(std::stoll(page.Stored(id, "LastPlayed")), before);
  EXPECT_EQ(page.Alerts(), "");
  ScopedEnv own("WINEPREFIX", prefix);
  StopWineServer();
}

}  // namespace
