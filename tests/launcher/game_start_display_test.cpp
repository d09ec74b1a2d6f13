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
#include <gtk/gtk.h>
#include <json-glib/json-glib.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/ini_file.h"
#include "tests/launcher/display_fixture.h"
#include "tests/launcher/driven_page.h"
#include "tests/launcher/launcher_process.h"
#include "tests/support/drag_source.h"

extern char** environ;

namespace {

using launcher_test::kDrivenPageScript;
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

// The main page driven statement by statement, its alerts recorded
// (driven_page.h's script).
class Page {
 public:
  Page() : launcher_(kDrivenPageScript) {
    // No guide and no start-with-the-session offer in the way.
    common::WriteIniString("system", "setup", "false", folder() + "config.ini");
    common::WriteIniString("system", "showAutoRun", "false", folder() + "config.ini");
    // Windows games added here share the test's prefix (Settings' "共用一个
    // 前缀"): one prefix to create, not one per game; WindowsGamePrefixTest
    // covers a prefix per game.
    common::WriteIniString("wine", "prefix", "shared", folder() + "config.ini");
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
  // Its first start has ended: a game still running would be asked about.
  ASSERT_TRUE(
      WaitFor([&] { return page.Do("window.external.web_GameRunning('" + id + "') ? 'y' : 'n'") == "n"; }));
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

// A game's life in the real launcher: a running game is marked on its tiles,
// a second click asks before a second copy ("取消" the default: one session,
// counted once), "停止游戏" in its menu ends a game that ignores SIGTERM and
// keeps its time, and a start that fails at once is explained, with its log,
// and leaves the record and the recent row as they were. Screenshots go to
// VELTO_SCREENSHOT_DIR when it is set.
class GameLifeDisplayTest : public GameStartDisplayTest {
 protected:
  void Shot(const std::string& name) {
    if (const char* dir = std::getenv("VELTO_SCREENSHOT_DIR")) {
      std::this_thread::sleep_for(300ms);
      launcher_test::Shell(std::string("import -window root ") + dir + "/" + name + ".png");
    }
  }
  std::string Game(const std::string& name, const std::string& body) {
    const std::string game = Folder(work_ / "游戏") + "/" + name;
    WriteFile(game, "#!/bin/sh\n" + body);
    ::chmod(game.c_str(), 0755);
    return game;
  }
  // A started page with its log folder in the test's own.
  void Start(Page& page) {
    page.process().AddEnv("XDG_STATE_HOME=" + work_ / "state");
    page.process().Start();
    ASSERT_EQ(page.Do(std::string(kGameIds) + "; window.GameIds = GameIds; 'ready'"), "ready");
    launcher_test::Shell("xdotool mousemove 0 0");
  }
  static std::string Marked(const std::string& id) {
    return "[$('#sortable1 li[id=\"" + id + "\"]').hasClass('running'), $('#sortable2 li[id=\"" + id +
           "\"]').hasClass('running')].join('|')";
  }
};

TEST_F(GameLifeDisplayTest, ARunningGameIsMarkedAskedAboutAndCountedOnce) {
  const std::string game = Game("play.sh", "echo started >> starts\nsleep 4\n");
  Page page;
  Start(page);
  const std::string id = page.Do("AddMethod('" + game + "', '1', 'Play'); GameIds()[0]");
  EXPECT_EQ(page.Do(Marked(id)), "false|false");
  EXPECT_EQ(page.Do("CheckGameId = " + id + "; RunGame(); 'clicked'"), "clicked");
  ASSERT_TRUE(WaitFor([&] { return page.Do(Marked(id)) == "true|true"; })) << "the mark on both tiles";
  Shot("game-running-mark");
  // The second click asks; Enter answers "取消".
  EXPECT_EQ(page.Do("RunGame(); $('#alertBox .tx_ts').text() + '|' + (document.activeElement.id)"),
            "游戏正在运行，要再启动一个吗？|alert-cc");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(page.Do("$(document).trigger($.Event('keydown', {keyCode: 13})); $('#alertBox').is(':visible')"),
            "false");
  ASSERT_TRUE(WaitFor([&] { return page.Stored(id, "PlayTime") != ""; }, 30s));
  EXPECT_EQ(ReadFile(work_ / "游戏/starts"), "started\n") << "one session";
  const int64_t played = std::stoll(page.Stored(id, "PlayTime"));
  EXPECT_GE(played, 4);
  EXPECT_LE(played, 6);
  EXPECT_TRUE(WaitFor([&] { return page.Do(Marked(id)) == "false|false"; })) << "the mark goes at the end";
  EXPECT_EQ(page.Recent(), id);
}

TEST_F(GameLifeDisplayTest, StopGameEndsAGameThatIgnoresSigtermAndKeepsItsTime) {
  const std::string game = Game("stubborn.sh", "trap '' TERM\necho $$ > pid\nwhile :; do sleep 1; done\n");
  Page page;
  Start(page);
  const std::string id = page.Do("AddMethod('" + game + "', '1', 'Stubborn'); GameIds()[0]");
  const std::string stopShown = "$('#Btn_StopGame').is(':visible')";
  // The menu is fitted to its game once shown: asked in the next statement.
  page.Do("openGameMenuAt(document.getElementById('" + id + "')); 'opened'");
  EXPECT_EQ(page.Do(stopShown), "false") << "only while it runs";
  page.Do("$('#yjcd').hide(); 'closed'");
  page.Do("CheckGameId = " + id + "; RunGame(); 'clicked'");
  ASSERT_TRUE(WaitFor([&] { return Exists(work_ / "游戏/pid"); }));
  const pid_t pid = std::stoi(ReadFile(work_ / "游戏/pid"));
  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(WaitFor([&] { return page.Do(Marked(id)) == "true|true"; }));
  page.Do("openGameMenuAt(document.querySelector('#sortable1 li')); 'opened'");
  EXPECT_EQ(page.Do(stopShown), "true");
  Shot("game-stop-entry");
  const auto asked = std::chrono::steady_clock::now();
  page.Do("$('#Btn_StopGame').click(); 'stopped'");
  ASSERT_TRUE(WaitFor([&] { return page.Stored(id, "PlayTime") != ""; }, 15s));
  EXPECT_LE(std::chrono::steady_clock::now() - asked, 10s);
  EXPECT_NE(::kill(pid, 0), 0) << "nothing of the session is left";
  EXPECT_GE(std::stoll(page.Stored(id, "PlayTime")), 2) << "the time up to the stop";
  EXPECT_EQ(page.Alerts(), "") << "a stop is no failed start";
}

TEST_F(GameLifeDisplayTest, AFailedStartIsExplainedWithItsLogAndNotCounted) {
  const std::string game =
      Game("broken.sh", "echo 'loading data.pak'\necho 'data.pak: cannot open' >&2\nexit 1\n");
  const std::string fine = Game("fine.sh", "exit 0\n");
  Page page;
  Start(page);
  // One game in the recent row before: it stays where it was.
  const std::string before = page.AddAndRun(fine, "Fine");
  ASSERT_TRUE(WaitFor([&] { return page.Stored(before, "LastPlayed") != ""; }));
  const std::string id = page.AddAndRun(game, "Broken");
  // (Its line breaks keep the driver's "alerts" report from being written.)
  ASSERT_TRUE(WaitFor([&] { return page.Do("alerts.length") == "1"; }));
  // Results are INI values: line breaks come back as "|".
  EXPECT_EQ(page.Do("alerts[alerts.length - 1].replace(/\\n/g, '|')"),
            "游戏启动失败。|loading data.pak|data.pak: cannot open");
  EXPECT_EQ(page.Do("$('#alertBox .log_link').text()"), "查看日志");
  Shot("game-failed-start");
  EXPECT_EQ(page.Stored(id, "PlayTime") + page.Stored(id, "LastPlayed"), "");
  EXPECT_EQ(page.Recent(), before);
  EXPECT_EQ(page.Do("$('#sortable1 li').map(function () { return this.id; }).get().join(',')"), before);
  // The whole log, newest at the bottom, with its file's path.
  EXPECT_EQ(page.Do("$('#alertBox .log_link').click(); $('#gameLogBox').is(':visible') + '|' + "
                    "$('#gameLogBox .log_path').text()"),
            "true|" + work_ / "state/Tavoro/Velto/logs/Game" + id + ".log");
  const std::string shown = page.Do("$('#gameLogBox pre').text().replace(/\\n/g, '|')");
  EXPECT_NE(shown.find("loading data.pak|data.pak: cannot open"), std::string::npos) << shown;
  EXPECT_EQ(page.Do("var p = $('#gameLogBox pre')[0]; p.scrollTop + p.clientHeight >= p.scrollHeight - 1"),
            "true");
  Shot("game-log-window");
  // "复制启动命令" puts the command on the clipboard and says so.
  EXPECT_EQ(page.Do("$('#gameLogBox').hide(); CheckGameId = " + id +
                    "; $('#Btn_CopyCommand').click(); alerts[alerts.length - 1]"),
            "启动命令已复制。");
}

// Windows games through the real Wine. A 32-bit program (mingw's i686
// build of the marker game) runs when Wine has its 32-bit part and is
// refused, before anything starts, with the apt commands when it has not:
// the machine's Wine decides the first case, a fake Wine first on PATH (in
// Debian's layout, wine64 only) the second.
TEST_F(GameLifeDisplayTest, A32BitWindowsGameRunsOnlyWhereWineHasIts32BitPart) {
  if (std::string(VELTO_WINE_GAME32).empty())
    GTEST_SKIP() << "mingw-w64 (i686) was not found at configure time";
  if (!WineInstalled()) GTEST_SKIP() << "Wine is not installed (scripts/setup installs it)";
  const std::string needs32 =
      "这是32位Windows程序，需要32位Wine。请在终端中运行：|sudo dpkg --add-architecture i386 && sudo apt-get "
      "update && sudo apt-get install wine32:i386";
  Install(VELTO_WINE_GAME32, work_ / "games/old/old.exe", 0644);
  // Debian's wine32 is /usr/lib/wine/wine beside wine64. Where the kernel
  // cannot run 32-bit programs, it is there but no Wine program runs.
  const bool machineHas32 = Exists("/usr/lib/wine/wine") || !Exists("/usr/lib/wine/wine64");
  const bool machineRuns32 =
      !Exists("/usr/lib/wine/wine") || std::system("/usr/lib/wine/wine --version >/dev/null 2>&1") == 0;
  if (!machineRuns32)
    std::fprintf(stderr, "wine32 is installed, but this kernel cannot run it: the real Wine is not tried\n");
  if (machineRuns32) {
    Page page;
    Start(page);
    const std::string id = page.AddAndRun(work_ / "games/old/old.exe", "Old");
    if (machineHas32) {
      EXPECT_TRUE(WaitFor([&] { return Exists(work_ / "games/old/ran.txt"); }, 300s));
      EXPECT_EQ(page.Do("alerts.length"), "0");
    } else {
      ASSERT_TRUE(WaitFor([&] { return page.Do("alerts.length") == "1"; }));
      EXPECT_EQ(page.Do("alerts[0].replace(/\\n/g, '|')"), needs32);
      Shot("game-needs-wine32");
      EXPECT_EQ(page.Recent(), "");
    }
    StopWineServer();
  }
  // A fake Wine without the 32-bit part, first on PATH: refused, never run.
  const std::string fake = work_ / "fake-wine";
  for (const char* sub : {"", "/bin", "/lib", "/lib/wine"}) ::mkdir((fake + sub).c_str(), 0755);
  WriteFile(fake + "/bin/wine", "#!/bin/sh\necho ran > " + work_ / "fake-ran" + "\n");
  ::chmod((fake + "/bin/wine").c_str(), 0755);
  WriteFile(fake + "/lib/wine/wine64", "");
  Page page;
  {
    ScopedEnv path("PATH", fake + "/bin:" + g_getenv("PATH"));
    Start(page);
  }
  page.AddAndRun(work_ / "games/old/old.exe", "Old");
  ASSERT_TRUE(WaitFor([&] { return page.Do("alerts.length") == "1"; }));
  EXPECT_EQ(page.Do("alerts[0].replace(/\\n/g, '|')"), needs32);
  EXPECT_EQ(page.Recent(), "");
  EXPECT_FALSE(Exists(work_ / "fake-ran"));
}

// The live wineservers of the prefix at `prefix`: Wine's server works in a
// folder "server-<device>-<inode>" of its prefix (below /tmp/.wine-<uid> or
// a folder of its own in /tmp).
std::vector<pid_t> WineServersOf(const std::string& prefix) {
  struct stat st {};
  if (::stat(prefix.c_str(), &st) != 0) return {};
  char folder[128];
  std::snprintf(folder, sizeof folder, "/server-%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  const std::string suffix = folder;
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    const std::string cwd = std::filesystem::read_symlink(entry.path() / "cwd", error);
    if (cwd.size() > suffix.size() && cwd.compare(cwd.size() - suffix.size(), suffix.size(), suffix) == 0)
      found.push_back(std::stoi(name));
  }
  return found;
}

// "停止游戏" of a Wine game whose window ignores WM_CLOSE: nothing of its
// session is left within 10 s, the time up to the stop counts, and the
// server of another prefix goes on.
TEST_F(GameLifeDisplayTest, StopEndsAWineGameThatIgnoresWmCloseAndNoOtherPrefixsServer) {
  if (!HaveWindowsGame()) GTEST_SKIP() << "mingw-w64 was not found at configure time";
  if (!WineInstalled()) GTEST_SKIP() << "Wine is not installed (scripts/setup installs it)";
  const std::string built = std::filesystem::path(VELTO_WINE_GAME).parent_path();
  Install(built + "/stubborn_game.exe", work_ / "games/stubborn/stubborn.exe", 0644);
  const std::string other = Folder(work_ / "other-prefix");
  {
    ScopedEnv prefix("WINEPREFIX", other);
    ASSERT_EQ(std::system("wineserver -p"), 0);
  }
  ASSERT_TRUE(WaitFor([&] { return !WineServersOf(other).empty(); }));
  Page page;
  Start(page);
  const std::string id = page.AddAndRun(work_ / "games/stubborn/stubborn.exe", "Stubborn");
  ASSERT_TRUE(WaitFor([&] { return Exists(work_ / "games/stubborn/running.txt"); }, 300s));
  std::this_thread::sleep_for(2s);
  const auto asked = std::chrono::steady_clock::now();
  page.Do("CheckGameId = " + id + "; $('#Btn_StopGame').click(); 'stopped'");
  ASSERT_TRUE(WaitFor([&] { return page.Stored(id, "PlayTime") != ""; }, 15s));
  EXPECT_LE(std::chrono::steady_clock::now() - asked, 10s);
  EXPECT_GE(std::stoll(page.Stored(id, "PlayTime")), 2);
  EXPECT_EQ(page.Do("alerts.length"), "0") << "a stop is no failed start";
  EXPECT_FALSE(WineServersOf(other).empty()) << "the other prefix's server was left alone";
  {
    ScopedEnv prefix("WINEPREFIX", other);
    StopWineServer();
  }
  StopWineServer();
}

// A Windows game that needs a DLL that is not there: Wine refuses it at
// once; the player is told the cause, and nothing is counted.
TEST_F(GameLifeDisplayTest, AWindowsGameWithoutItsDllIsAFailedStartWithThatCause) {
  if (!HaveWindowsGame()) GTEST_SKIP() << "mingw-w64 was not found at configure time";
  if (!WineInstalled()) GTEST_SKIP() << "Wine is not installed (scripts/setup installs it)";
  const std::string built = std::filesystem::path(VELTO_WINE_GAME).parent_path();
  Install(built + "/needs_dll.exe", work_ / "games/broken/needs.exe", 0644);
  Page page;
  page.process().AddEnv("WINEDEBUG=");  // Wine's errors, which the fixture silences elsewhere
  Start(page);
  const std::string id = page.AddAndRun(work_ / "games/broken/needs.exe", "Needs");
  ASSERT_TRUE(WaitFor([&] { return page.Do("alerts.length") == "1"; }, 300s));
  EXPECT_EQ(page.Do("alerts[0]"), "游戏缺少运行所需的DLL文件，请重新安装游戏或它需要的运行库。");
  EXPECT_EQ(page.Stored(id, "PlayTime") + page.Stored(id, "LastPlayed"), "");
  EXPECT_EQ(page.Recent(), "");
  const std::string log = ReadFile(work_ / ("state/Tavoro/Velto/logs/Game" + id + ".log"));
  EXPECT_NE(log.find("velto_absent.dll"), std::string::npos) << log;
  StopWineServer();
}

// Windows games' own prefixes in the real launcher with the real Wine: two
// games dropped on the window get a prefix each, created in the background
// before anyone clicks, while their tiles say so; a start clicked during a
// preparation waits for it and Wine creates nothing a second time; a game
// of an older library keeps the shared prefix; removing a game deletes only
// a prefix the launcher made that no other game uses, and asks first.
class WindowsGamePrefixTest : public GameLifeDisplayTest {
 protected:
  void SetUp() override {
    GameLifeDisplayTest::SetUp();
    if (IsSkipped()) return;
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display for the drag source";
  }
  // The records' own prefixes (per-game default, not the fixture's shared one).
  static void PerGame(Page& page) {
    common::WriteIniString("wine", "prefix", "own", page.folder() + "config.ini");
  }
  static std::string Prefixes(Page& page) { return page.process().config() / "data/Tavoro/Velto/prefixes"; }
  static std::string PrefixOf(Page& page, const std::string& id) {
    const std::string launch = page.Stored(id, "Launch");
    const size_t at = launch.find("\"WinePrefix\":\"");
    if (at == std::string::npos) return "";
    return launch.substr(at + 14, launch.find('"', at + 14) - at - 14);
  }
  std::string Log(const std::string& id, const std::string& which = "") {
    const std::string path = work_ / ("state/Tavoro/Velto/logs/Game" + id + which + ".log");
    return Exists(path) ? ReadFile(path) : "";
  }
};

TEST_F(WindowsGamePrefixTest, DroppedGamesGetPreparedPrefixesOfTheirOwnAndAnOldRecordKeepsTheShared) {
  if (!HaveWindowsGame()) GTEST_SKIP() << "mingw-w64 was not found at configure time";
  if (!WineInstalled()) GTEST_SKIP() << "Wine is not installed (scripts/setup installs it)";
  const std::string star = work_ / "games/star/star.exe";
  const std::string chinese = work_ / "我的 游戏/星际 远征/Star Game.exe";
  const std::string later = work_ / "games/later/later.exe";
  const std::string old = work_ / "games/old/old.exe";
  for (const std::string& g : {star, chinese, later, old}) Install(VELTO_WINE_GAME, g, 0644);
  Page page;
  PerGame(page);
  // A library from before: its Windows game has no prefix of its own.
  common::WriteIniString(
      "GameData", "Data",
      R"({"Game1":{"Name":"Old","Type":"1","Path":")" + old + R"(","Img":"GamePic/x.png"}})",
      page.folder() + "GameData.ini");
  common::WriteIniString("GameId", "ids", "1", page.folder() + "GameData.ini");
  Start(page);
  const std::string window = MainWindow(page.process().pid());
  ASSERT_TRUE(WaitFor([&] { return WindowState(window) == "Normal"; }));
  const auto g = launcher_test::WindowGeometry(window);
  // A synthetic drag now and then gets lost between two programs: only then
  // is it made again.
  auto drop = [&](const std::string& file, size_t games) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      testing_support::DragFileOnto(file, g.x + 350, g.y + 400);
      if (launcher_test::SpinUntil([&] { return page.Do("GameIds().length") == std::to_string(games); }, 8s))
        return true;
    }
    return false;
  };
  ASSERT_TRUE(drop(star, 2));
  ASSERT_TRUE(drop(chinese, 3));
  const std::string starId = page.Do("GameIds()[1]"), chineseId = page.Do("GameIds()[0]");
  const std::string starPrefix = PrefixOf(page, starId), chinesePrefix = PrefixOf(page, chineseId);
  EXPECT_EQ(starPrefix, Prefixes(page) + "/star");
  EXPECT_EQ(chinesePrefix, Prefixes(page) + "/Star-Game");
  // The second waits for the first: it is marked while prepared.
  EXPECT_EQ(page.Do("$('#sortable2 li[id=\"" + chineseId + "\"]').attr('data-preparing')"), "准备中");
  Shot("prefix-preparing");
  for (const std::string& prefix : {starPrefix, chinesePrefix})
    EXPECT_TRUE(WaitFor([&] { return Exists(prefix + "/system.reg"); }, 300s))
        << prefix << " before any click";
  EXPECT_TRUE(WaitFor([&] { return page.Do("$('#sortable2 li.preparing').length") == "0"; }, 10s));
  EXPECT_EQ(page.Stored("1", "Launch"), "") << "the old record is left as it was";

  // Settings' default runner (a wrapper of the real wine here) is written
  // into the records of games added from now on, and prepares and runs them.
  const std::string runner = work_ / "runner/bin/wine";
  std::filesystem::create_directories(work_ / "runner/bin");
  WriteFile(runner, "#!/bin/sh\necho \"$*\" >> '" + work_ / "runner/used" + "'\nexec wine \"$@\"\n");
  ::chmod(runner.c_str(), 0755);
  common::WriteIniString("wine", "runner", runner, page.folder() + "config.ini");
  // Clicked while its prefix is still being prepared: the start waits, and
  // Wine finds the prefix made (it says so when it has to make it itself).
  const std::string laterId = page.Do("AddMethod('" + later + "', '1', 'Later'); GameIds()[0]");
  page.Do("CheckGameId = " + laterId + "; RunGame(); 'clicked'");
  ASSERT_TRUE(WaitFor([&] { return Exists(work_ / "games/later/ran.txt"); }, 300s)) << "no marker";
  EXPECT_TRUE(Exists(PrefixOf(page, laterId) + "/system.reg"));
  EXPECT_NE(Log(laterId, ".1").find("wineboot"), std::string::npos) << "the preparation's own log";
  EXPECT_EQ(Log(laterId).find("has been updated"), std::string::npos) << Log(laterId);
  EXPECT_NE(page.Stored(laterId, "Launch").find("\"Wine\":\"" + runner + "\""), std::string::npos);
  EXPECT_EQ(ReadFile(work_ / "runner/used"), "wineboot --init\n" + later + "\n");

  page.Do("CheckGameId = 1; RunGame(); 'clicked'");
  ASSERT_TRUE(WaitFor([&] { return Exists(work_ / "games/old/ran.txt"); }, 300s)) << "no marker";
  EXPECT_TRUE(Exists(work_ / "prefix/drive_c")) << "the old record's game ran in the shared prefix";
  std::vector<std::string> made;
  for (const auto& entry : std::filesystem::directory_iterator(Prefixes(page))) made.push_back(entry.path());
  std::sort(made.begin(), made.end());
  EXPECT_EQ(made, (std::vector<std::string>{Prefixes(page) + "/Later", Prefixes(page) + "/Star-Game",
                                            Prefixes(page) + "/star"}));
  EXPECT_EQ(page.Alerts(), "");
  for (const std::string& prefix : {work_ / "prefix", starPrefix, chinesePrefix, PrefixOf(page, laterId)}) {
    ScopedEnv own("WINEPREFIX", prefix);
    StopWineServer();
  }
}

TEST_F(WindowsGamePrefixTest, RemovingAGameDeletesOnlyAPrefixTheLauncherMadeForItAlone) {
  Page page;
  const std::string own = Prefixes(page);
  for (const char* f : {"/alone/drive_c", "/shared/drive_c"}) std::filesystem::create_directories(own + f);
  const std::string chosen = Folder(work_ / "my prefix");
  auto rec = [](int n, const std::string& prefix) {
    return "\"Game" + std::to_string(n) + R"(":{"Name":"G)" + std::to_string(n) +
           R"(","Type":"1","Path":"/games/g.exe","Img":"GamePic/x.png","Launch":{"WinePrefix":")" + prefix +
           "\"}}";
  };
  common::WriteIniString("GameData", "Data",
                         "{" + rec(1, own + "/alone") + "," + rec(2, own + "/shared") + "," +
                             rec(3, own + "/shared") + "," + rec(4, chosen) + "}",
                         page.folder() + "GameData.ini");
  common::WriteIniString("GameId", "ids", "1,2,3,4", page.folder() + "GameData.ini");
  Start(page);
  // "删除图标", confirmed; then the answer to a question about the prefix, if asked.
  auto remove = [&](const std::string& id, const std::string& answer) {
    page.Do("CheckGameId = '" + id +
            "'; CheckTableId = 'sortable2'; $('#Btn_DelGame').click(); $('#alert-ok').click(); 'removed'");
    const std::string asked =
        page.Do("$('#alertBox').is(':visible') ? $('#alertBox .tx_ts').text().replace(/\\n/g, '|') : ''");
    if (asked != "(empty)") page.Do("$('" + answer + "').click(); 'answered'");
    return asked;
  };
  EXPECT_EQ(remove("4", "#alert-ok"), "(empty)") << "a prefix the user chose";
  EXPECT_EQ(remove("2", "#alert-ok"), "(empty)") << "a prefix game 3 still uses";
  EXPECT_EQ(remove("3", "#alert-cc"), "是否同时删除这个游戏的 Wine 前缀？|" + own + "/shared");
  EXPECT_EQ(remove("1", "#alert-ok"), "是否同时删除这个游戏的 Wine 前缀？|" + own + "/alone");
  EXPECT_TRUE(WaitFor([&] { return !Exists(own + "/alone"); }, 10s)) << "deleted when asked to";
  EXPECT_TRUE(Exists(own + "/shared/drive_c")) << "kept when the player said no";
  EXPECT_TRUE(Exists(chosen));
  EXPECT_EQ(page.Do("GameIds().join(',')"), "(empty)");
  EXPECT_EQ(page.Do("$('#alertBox').is(':visible')"), "false") << "no failure told";
}
