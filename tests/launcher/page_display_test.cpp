// The main page's own behaviour in the real launcher: the game library rules
// as its functions apply them to GameData.ini and GamePic, the close button
// and close dialog, and the start-up update check against the loopback tools
// server. Each test starts the launcher in a program folder of its own.
#include <atspi/atspi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ini_file.h"
#include "tests/game_entry/pe_builder.h"
#include "tests/launcher/display_fixture.h"
#include "tests/launcher/launcher_process.h"

extern char** environ;

// The accessibility library declares no cleanup of its own.
G_DEFINE_AUTOPTR_CLEANUP_FUNC(AtspiAccessible, g_object_unref)

namespace {

using launcher_test::LauncherProcess;
using launcher_test::Shell;
using launcher_test::WaitFor;
using launcher_test::WindowState;
using testing_support::Exists;
using testing_support::WriteFile;
using namespace std::chrono_literals;

constexpr char kGameExists[] = "游戏已存在，无法继续添加！";
constexpr char kEmptyName[] = "名称不能空，请填写游戏名称。";
constexpr char kRunFailed[] = "文件或目录不存在，请重新设置！";
constexpr char kUpdateFound[] = "发现新版本，是否立即升级？";
constexpr char kAutoRunOffer[] = "是否需要设置盒子为开机启动？";

// Records every AlertBox message into T's "alerts" (the dialog still shows)
// and a MesBoxAutoRun call as "autoRunChecked",
// and runs the test's statements one by one: "cmdN" is evaluated in the page
// once it has loaded, its value reported as "rN".
constexpr char kPageDriver[] = R"JS(
if (T.page === '104') {
  var alerts = [];
  var shownAlert = AlertBox;
  window.AlertBox = function (m) {
    alerts.push(String(m));
    T.put('alerts', alerts.join(';'));
    return shownAlert.apply(this, arguments);
  };
  var offerAutoRun = MesBoxAutoRun;
  window.MesBoxAutoRun = function () {
    T.put('autoRunChecked', '1');
    return offerAutoRun.apply(this, arguments);
  };
}
// "s" before the keys for the settings page.
if (T.page === '104' || T.page === '103') window.addEventListener('load', function () {
  var p = T.page === '104' ? '' : 's';
  var n = 1;
  setInterval(function () {
    var code = T.get(p + 'cmd' + n);
    if (code === '') return;
    var out;
    try { out = String((0, eval)(code)); } catch (e) { out = 'threw ' + e; }
    T.put(p + 'r' + n, out === '' ? '(empty)' : out);
    n++;
  }, 50);
});
)JS";

// A launcher whose main page is driven statement by statement.
class DrivenLauncher {
 public:
  explicit DrivenLauncher(int toolsPort = 9) : launcher_(kPageDriver, toolsPort) {}
  LauncherProcess& process() { return launcher_; }
  std::string folder() const { return launcher_.folder().path() + "/"; }

  // The page's value of `statement` ("(empty)" for ""; "" on time-out).
  std::string Do(const std::string& statement) { return DoOn("", statement); }
  // The same in the settings window's page.
  std::string DoInSettings(const std::string& statement) { return DoOn("s", statement); }
  // Runs `statement` without waiting for its value (it may close the page).
  void Send(const std::string& statement, const std::string& page = "") {
    launcher_.Tell(page + "cmd" + std::to_string(++count_[page]), statement);
  }
  std::string Games() const { return common::ReadIniString("GameData", "Data", folder() + "GameData.ini"); }
  std::string Ids(const std::string& section) const {
    return common::ReadIniString(section, "ids", folder() + "GameData.ini");
  }
  std::string Alerts() const { return launcher_.Result("alerts"); }

 private:
  std::string DoOn(const std::string& page, const std::string& statement) {
    const std::string n = std::to_string(++count_[page]);
    launcher_.Tell(page + "cmd" + n, statement);
    return launcher_.WaitResult(page + "r" + n, 60s);
  }

  LauncherProcess launcher_;
  std::map<std::string, int> count_;
};

// An executable stand-in for a game; `name` inside the program folder.
std::string MakeGame(const std::string& folder, const std::string& name) {
  const std::string path = folder + name;
  WriteFile(path, "#!/bin/sh\nexit 0\n");
  ::chmod(path.c_str(), 0755);
  return path;
}

// tests/tools_server/server.py on a free loopback port, logging requests.
class ToolsServer {
 public:
  explicit ToolsServer(const std::string& check) {
    const std::string script = std::string(VELTO_SOURCE_DIR) + "/tests/tools_server/server.py";
    const std::string out = folder_ / "out.txt";
    log_ = folder_ / "log.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {"python3", script, "0", "--log", log_, "--check", check};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (pid_ > 0)
      WaitFor([&] { return std::sscanf(testing_support::ReadFile(out).c_str(), "PORT %d", &port_) == 1; });
  }
  ~ToolsServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  int port() const { return port_; }
  std::string Log() const { return Exists(log_) ? testing_support::ReadFile(log_) : ""; }

 private:
  testing_support::TempDir folder_;
  std::string log_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// Names that assistive technologies see in the application of `pid` (AT-SPI,
// through the web view into the page): of every node, or of one role.
std::vector<std::string> AccessibleNames(pid_t pid, AtspiRole role = ATSPI_ROLE_INVALID) {
  static const bool ready = atspi_init() >= 0;
  std::vector<std::string> names;
  if (!ready) return names;
  std::function<void(AtspiAccessible*, int)> walk = [&](AtspiAccessible* node, int depth) {
    if (!node || depth > 40) return;
    if (role == ATSPI_ROLE_INVALID || atspi_accessible_get_role(node, nullptr) == role) {
      g_autofree gchar* name = atspi_accessible_get_name(node, nullptr);
      if (name && *name) names.push_back(name);
    }
    const int n = atspi_accessible_get_child_count(node, nullptr);
    for (int i = 0; i < n && i < 200; ++i) {
      g_autoptr(AtspiAccessible) child = atspi_accessible_get_child_at_index(node, i, nullptr);
      walk(child, depth + 1);
    }
  };
  g_autoptr(AtspiAccessible) desktop = atspi_get_desktop(0);
  const int apps = atspi_accessible_get_child_count(desktop, nullptr);
  for (int i = 0; i < apps; ++i) {
    g_autoptr(AtspiAccessible) app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
    if (app && static_cast<pid_t>(atspi_accessible_get_process_id(app, nullptr)) == pid) walk(app, 0);
  }
  return names;
}

std::vector<std::string> AccessibleButtonNames(pid_t pid) {
  return AccessibleNames(pid, ATSPI_ROLE_PUSH_BUTTON);
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class PageDisplayTest : public launcher_test::DisplayFixture {
 protected:
  // No guide, and the update check has been answered before (no offer).
  static void QuietStart(const std::string& folder) {
    common::WriteIniString("system", "setup", "false", folder + "config.ini");
    common::WriteIniString("system", "showAutoRun", "false", folder + "config.ini");
  }
  // Writes a library of games 1 to `games`, in that order, each with the
  // record members that `members` gives for its number; returns the ids.
  static std::string WriteLibrary(const std::string& folder, int games,
                                  const std::function<std::string(const std::string&)>& members) {
    std::string data, ids;
    for (int i = 1; i <= games; ++i) {
      const std::string n = std::to_string(i);
      data += (i > 1 ? ",\"Game" : "\"Game") + n + "\":{" + members(n) + "}";
      ids += (i > 1 ? "," : "") + n;
    }
    WriteFile(folder + "GameData.ini", "[GameData]\nData={" + data + "}\n[GameId]\nids=" + ids + "\n");
    return ids;
  }
};

TEST_F(PageDisplayTest, LibraryRulesOnAddRenameRunAndDelete) {
  DrivenLauncher page;
  const std::string dir = page.folder();
  QuietStart(dir);
  std::vector<std::string> games;
  for (int i = 1; i <= 8; ++i) games.push_back(MakeGame(dir, "g" + std::to_string(i)));
  page.process().Start();
  auto add = [&](const std::string& path, const std::string& name) {
    return page.Do("AddMethod('" + path + "', '1', '" + name + "'); $('#cmm').is(':visible')");
  };
  auto run = [&](int id) { return page.Do("CheckGameId = " + std::to_string(id) + "; RunGame(); 'ran'"); };
  // A game run again before its last start has ended would be asked about.
  auto ended = [&](int id) {
    const std::string call = "window.external.web_GameRunning('" + std::to_string(id) + "') ? 'yes' : 'no'";
    return WaitFor([&] { return page.Do(call) == "no"; });
  };

  // Adding: a named game needs no rename; the same path again is refused.
  ASSERT_EQ(add(games[0], "One"), "false");
  EXPECT_EQ(page.Ids("GameId"), "1");
  EXPECT_EQ(add(games[0], "Again"), "false");
  EXPECT_EQ(page.Alerts(), kGameExists);
  EXPECT_EQ(page.Ids("GameId"), "1");
  EXPECT_EQ(Count(page.Games(), "\"Path\":\"" + games[0] + "\""), 1u);
  // The same path in other letter case is another file here: added.
  const std::string upper = dir + "G1";
  EXPECT_EQ(add(upper, "Upper"), "false");
  EXPECT_EQ(page.Ids("GameId"), "2,1");
  EXPECT_NE(page.Games().find("\"Path\":\"" + upper + "\""), std::string::npos) << page.Games();

  // Without a name: the rename dialog shows the derived name; empty refused.
  EXPECT_EQ(add(games[1], ""), "true");
  EXPECT_EQ(page.Do("$('#NewGameName').val()"), "g2");
  EXPECT_EQ(page.Do("$('#NewGameName').val(''); $('#button-rename').click(); $('#cmm').is(':visible')"),
            "true");
  EXPECT_EQ(page.Alerts(), std::string(kGameExists) + ";" + kEmptyName);
  EXPECT_EQ(page.Do("$('#NewGameName').val('新名字'); $('#button-rename').click(); $('#cmm').is(':visible')"),
            "false");
  EXPECT_NE(page.Games().find("\"Name\":\"新名字\",\"Type\":\"1\",\"Path\":\"" + games[1] + "\""),
            std::string::npos)
      << page.Games();

  // Running: to the front of the recent list, once.
  for (int i = 2; i < 8; ++i) ASSERT_EQ(add(games[i], "G" + std::to_string(i + 1)), "false");
  ASSERT_EQ(page.Ids("GameId"), "9,8,7,6,5,4,3,2,1");
  EXPECT_EQ(run(1), "ran");
  EXPECT_EQ(page.Ids("LastRunId"), "1");
  EXPECT_EQ(run(3), "ran");
  EXPECT_EQ(page.Ids("LastRunId"), "3,1");
  ASSERT_TRUE(ended(1));
  EXPECT_EQ(run(1), "ran");
  EXPECT_EQ(page.Ids("LastRunId"), "1,3");
  // Seven are kept: the eighth game run pushes the oldest out.
  for (int id : {4, 5, 6, 7, 8, 9}) ASSERT_EQ(run(id), "ran");
  EXPECT_EQ(page.Ids("LastRunId"), "9,8,7,6,5,4,1");
  EXPECT_EQ(page.Do("$('#sortable1 li').length"), "7");

  // A game whose file has gone: the page's message, the list unchanged.
  ::unlink(games[1].c_str());
  ASSERT_TRUE(ended(3));
  EXPECT_EQ(run(3), "ran");
  EXPECT_EQ(page.Alerts(), std::string(kGameExists) + ";" + kEmptyName + ";" + kRunFailed);
  EXPECT_EQ(page.Ids("LastRunId"), "9,8,7,6,5,4,1");

  // Delete from the recent list: the game stays with its picture.
  const std::string picture9 = dir + page.Do("gameRecord(9).Img");
  ASSERT_TRUE(Exists(picture9)) << picture9;
  EXPECT_EQ(page.Do("CheckTableId = 'sortable1'; CheckGameId = 9; DelGame(); 'deleted'"), "deleted");
  EXPECT_EQ(page.Ids("LastRunId"), "8,7,6,5,4,1");
  EXPECT_EQ(page.Ids("GameId"), "9,8,7,6,5,4,3,2,1");
  EXPECT_NE(page.Games().find("\"Game9\""), std::string::npos);
  EXPECT_TRUE(Exists(picture9));

  // Delete from all: both list entries, the record and the picture go.
  const std::string picture8 = dir + page.Do("gameRecord(8).Img");
  ASSERT_TRUE(Exists(picture8)) << picture8;
  EXPECT_EQ(page.Do("CheckTableId = 'sortable2'; CheckGameId = 8; DelGame(); 'deleted'"), "deleted");
  EXPECT_EQ(page.Ids("LastRunId"), "7,6,5,4,1");
  EXPECT_EQ(page.Ids("GameId"), "9,7,6,5,4,3,2,1");
  EXPECT_EQ(page.Games().find("\"Game8\""), std::string::npos) << page.Games();
  EXPECT_NE(page.Games().find("\"Game9\""), std::string::npos);
  EXPECT_FALSE(Exists(picture8));
  EXPECT_TRUE(Exists(picture9));
}

// A game bound to a plug-in asks first: OK starts both, Cancel the game only.
// The wheel scrolls the grid between its top and its last row; the game menu
// stays above the window's bottom.
// The program folder made read-only or full for one test (root only: a
// read-only bind mount of the folder over itself, or a small tmpfs holding
// a copy of the folder, filled up, mounted over it).
class FolderFault {
 public:
  enum Kind { kNone, kReadOnly, kFull };
  FolderFault(const std::string& folder, Kind kind) : folder_(folder) {
    if (kind == kNone) return;
    if (::geteuid() != 0) {
      why_ = "needs root";
      return;
    }
    if (kind == kReadOnly) {
      mounted_ = ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0;
      if (mounted_ &&
          ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        why_ = "read-only remount failed";
    } else {
      const std::string size = "size=" + std::to_string(FolderBytes() / (1 << 20) + 4) + "m";
      if (::mount("tmpfs", disk_.path().c_str(), "tmpfs", 0, size.c_str()) != 0) {
        why_ = "tmpfs cannot be mounted";
        return;
      }
      diskMounted_ = true;
      std::filesystem::copy(folder, disk_.path(), std::filesystem::copy_options::recursive);
      // Fill what is left.
      const int fd = ::open((disk_ / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
      const std::string chunk(64 << 10, 'f');
      while (::write(fd, chunk.data(), chunk.size()) > 0) {
      }
      while (::write(fd, chunk.data(), 1) > 0) {
      }
      ::close(fd);
      mounted_ = ::mount(disk_.path().c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
    if (!mounted_ && why_.empty()) why_ = "bind mount failed";
  }
  ~FolderFault() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    if (diskMounted_) ::umount2(disk_.path().c_str(), MNT_DETACH);
  }
  const std::string& why() const { return why_; }

 private:
  uint64_t FolderBytes() const {
    uint64_t total = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder_))
      if (e.is_regular_file()) total += e.file_size();
    return total;
  }
  std::string folder_, why_;
  testing_support::TempDir disk_;
  bool mounted_ = false, diskMounted_ = false;
};

// A library that cannot be read, or a folder where it cannot be saved: the
// games queued in the registry stay queued, the user is told once, and
// nothing of the library, its lists or its pictures changes on disk.
TEST_F(PageDisplayTest, QueuedGamesStayWhenTheLibraryCannotBeReadOrSaved) {
  constexpr char kUnreadable[] = "游戏库文件已损坏，无法读取";
  constexpr char kNotSaved[] = "游戏库保存失败（磁盘已满或文件夹只读），本次更改未保存！";
  const std::string good =
      "[GameData]\nData={\"Game1\":{\"Name\":\"a\",\"Type\":\"1\",\"Path\":\"/g/a.exe\","
      "\"Img\":\"GamePic/AAAAAA.png\"}}\n[GameId]\nids=1\n";
  const std::string damaged = "[GameData]\nData={\"Game1\":{\"Name\":\"a\",\"Path\n[GameId]\nids=1\n";
  struct Case {
    const char* what;
    std::string library;
    FolderFault::Kind fault;
    const char* alert;
  } cases[] = {
      {"damaged Data", damaged, FolderFault::kNone, kUnreadable},
      {"read-only folder", good, FolderFault::kReadOnly, kNotSaved},
      {"full disk", good, FolderFault::kFull, kNotSaved},
  };
  const std::string queue =
      "[Software\\Tavoro\\Velto\\addnew]\n\"太空\"=\"/g/space.exe\"\n\"Race\"=\"/g/race.exe\"\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DrivenLauncher d;
    QuietStart(d.folder());
    WriteFile(d.folder() + "GameData.ini", c.library);
    const std::string registry = d.process().config() / "Tavoro/registry";
    std::filesystem::create_directories(registry);
    WriteFile(registry + "/HKEY_LOCAL_MACHINE.reg", queue);
    // A read-only program folder sends the state to the user's data folder;
    // here that one cannot be made either (it would lie inside the read-only
    // folder), so the library stays where it cannot be saved.
    if (c.fault == FolderFault::kReadOnly) d.process().AddEnv("XDG_DATA_HOME=" + d.folder() + "no-data-home");
    FolderFault fault(d.folder(), c.fault);
    if (!fault.why().empty()) {
      std::printf("[  SKIPPED ] %s: %s\n", c.what, fault.why().c_str());
      continue;
    }
    d.process().Start();
    // The driver runs after the load handler, so the import is done.
    ASSERT_EQ(d.Do("gameDataWritable"), c.fault == FolderFault::kNone ? "false" : "true");
    // Told at start (before the driver could watch AlertBox), shown still.
    EXPECT_EQ(d.Do("$('#alertBox').is(':visible') + ':' + $('#alertBox .tx_ts').text().indexOf('" +
                   std::string(c.alert) + "')"),
              "true:0");
    EXPECT_EQ(testing_support::ReadFile(registry + "/HKEY_LOCAL_MACHINE.reg"), queue) << "still queued";
    EXPECT_EQ(testing_support::ReadFile(d.folder() + "GameData.ini"), c.library);
    EXPECT_FALSE(Exists(d.folder() + "GamePic")) << "no picture for a game that was not saved";
    // A game added by the user is refused the same way, and still nothing
    // on disk changes (the damaged text stays byte for byte).
    EXPECT_EQ(d.Do("AddMethod('/g/new.exe', '1', 'New')"), "false");
    EXPECT_EQ(d.Alerts(), "") << "the alert still shown is not repeated";
    EXPECT_EQ(testing_support::ReadFile(d.folder() + "GameData.ini"), c.library);
    EXPECT_FALSE(Exists(d.folder() + "GamePic"));
    EXPECT_EQ(d.Do("$('#sortable2 li').length"), c.fault == FolderFault::kNone ? "0" : "1");
    if (c.fault == FolderFault::kNone) {
      std::vector<std::string> kept;
      for (const auto& e : std::filesystem::directory_iterator(d.folder()))
        if (e.path().filename().string().starts_with("GameData.ini.damaged-")) kept.push_back(e.path());
      ASSERT_EQ(kept.size(), 1u) << "the unreadable text is kept aside";
      EXPECT_EQ(testing_support::ReadFile(kept[0]), damaged);
    }
  }
}

// A path whose bytes are not UTF-8 (GBK) keeps them through a save of
// another game.
TEST_F(PageDisplayTest, PathBytesThatAreNotUtf8SurviveASave) {
  DrivenLauncher d;
  QuietStart(d.folder());
  const std::string gbk = "/g/\xd0\xc7\xbc\xca/star.exe";
  const std::string library = "[GameData]\nData={\"Game1\":{\"Name\":\"star\",\"Type\":\"1\",\"Path\":\"" +
                              gbk + "\",\"Img\":\"GamePic/AAAAAA.png\"}}\n[GameId]\nids=1\n";
  WriteFile(d.folder() + "GameData.ini", library);
  d.process().Start();
  EXPECT_EQ(d.Do("AddMethod('/g/other.exe', '1', 'Other')"), "true");
  const std::string data = d.Games();
  EXPECT_NE(data.find("\"Path\":\"" + gbk + "\""), std::string::npos) << data;
  EXPECT_NE(data.find("/g/other.exe"), std::string::npos);
  EXPECT_EQ(d.Do("gameRecord(1).Path.charCodeAt(3).toString(16)"), "dcd0");
}

TEST_F(PageDisplayTest, PluginPromptWheelBoundsAndMenuClamp) {
  DrivenLauncher page;
  const std::string dir = page.folder();
  QuietStart(dir);
  auto marking = [&](const std::string& name) {
    WriteFile(dir + name, "#!/bin/sh\ntouch \"$(dirname \"$0\")/" + name + "-ran\"\n");
    ::chmod((dir + name).c_str(), 0755);
  };
  marking("game");
  marking("plugin");
  common::WriteIniString("GamePluginBind", "Data",
                         "{\"Game1\":{\"path\":\"" + dir + "\",\"exe\":\"plugin\"}}", dir + "GameData.ini");
  page.process().Start();
  ASSERT_EQ(page.Do("AddMethod('" + dir + "game', '1', 'Game'); $('#sortable2 li').length"), "1");

  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    // The last round's start has ended: a game still running would be asked about.
    ASSERT_TRUE(
        WaitFor([&] { return page.Do("window.external.web_GameRunning('1') ? 'yes' : 'no'") == "no"; }));
    ::unlink((dir + "game-ran").c_str());
    ::unlink((dir + "plugin-ran").c_str());
    EXPECT_EQ(page.Do("CheckGameId = 1; RunGame(); $('#alertBox .tx_ts').text()"), "是否启动游戏插件？");
    EXPECT_EQ(page.Do(std::string(ok ? "$('#alert-ok')" : "$('#alert-cc')") + ".click(); 'answered'"),
              "answered");
    EXPECT_TRUE(WaitFor([&] { return Exists(dir + "game-ran"); }));
    if (ok) {
      EXPECT_TRUE(WaitFor([&] { return Exists(dir + "plugin-ran"); }));
    }
    EXPECT_EQ(page.Ids("LastRunId"), "1");
  }
  EXPECT_FALSE(Exists(dir + "plugin-ran")) << "Cancel starts no plug-in";

  // 5 rows of 7: 475 pixels in a view of 290, so the grid's top lies in [-185, 0].
  ASSERT_EQ(
      page.Do("for (var i = 2; i <= 30; i++) AddMethod('/g/' + i, '1', 'G' + i); $('#sortable2 li').length"),
      "30");
  const std::string wheel =
      "document.getElementById('game-all').dispatchEvent(new WheelEvent('wheel', {deltaY: STEP, bubbles: "
      "true,"
      " cancelable: true})); gridTop";
  auto turn = [&](int step) {
    std::string statement = wheel;
    statement.replace(statement.find("STEP"), 4, std::to_string(step));
    return page.Do(statement);
  };
  EXPECT_EQ(turn(-100), "0") << "the top is the upper bound";
  EXPECT_EQ(turn(100), "-50");
  EXPECT_EQ(turn(100), "-100");
  EXPECT_EQ(turn(100), "-150");
  EXPECT_EQ(turn(100), "-185") << "the last row is the lower bound";
  EXPECT_EQ(turn(100), "-185");
  EXPECT_EQ(turn(-100), "-135");
  EXPECT_TRUE(WaitFor([&] { return page.Do("$('#sortable2').css('top')") == "-135px"; }));

  // Below the pointer, but never lower than 425 px nor past the window's
  // bottom (the menu is longer than that placing allows for).
  for (const int clientY : {300, 420, 590}) {
    const std::string y = std::to_string(clientY);
    EXPECT_EQ(
        page.Do("$('#sortable2 li').first().trigger($.Event('contextmenu', {clientX: 100, clientY: " + y +
                "})); var menu = $('#yjcd');"
                " (parseInt(menu.css('top')) === Math.min(Math.min(" +
                y +
                ", 420) + 5,"
                " window.innerHeight - 4 - menu.outerHeight())) + ',' + menu.css('left') +"
                " ',' + menu.is(':visible')"),
        "true,112px,true")
        << "clientY " << clientY;
  }
}

// The settings window shows the stored choices (the markup's defaults for
// others), OK stores what is checked, Cancel nothing.
TEST_F(PageDisplayTest, SettingsPageShowsSavesAndCancels) {
  struct Case {
    const char *run, *exit, *update;  // stored before; nullptr: none
    const char* shown;                // start-with-system, exit, update
    const char* change;               // statement run in the page before the button
    bool ok;
    const char *runAfter, *exitAfter, *updateAfter;
  };
  const Case cases[] = {
      {"1", "2", "1", "true,2,1",
       "$('#checkbox_auto').prop('checked', false); $('#radio_tp').prop('checked', true);"
       " $('#radio_sd').prop('checked', true);",
       true, "0", "1", "2"},
      {nullptr, nullptr, nullptr, "false,0,0",
       "$('#checkbox_auto').prop('checked', true); $('#radio_tc').prop('checked', true);", false, "", "", ""},
      {"1", "7", "x", "true,0,0", "", true, "1", "0", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    DrivenLauncher page;
    const std::string config = page.folder() + "config.ini";
    QuietStart(page.folder());
    auto set = [&](const char* key, const char* value) {
      if (value) common::WriteIniString("system", key, value, config);
    };
    set("run", c.run);
    set("exit", c.exit);
    set("update", c.update);
    page.process().Start();
    ASSERT_EQ(page.Do("'loaded'"), "loaded");
    page.Send("window.external.web_OpenSetWnd()");  // returns once the window closed
    EXPECT_EQ(
        page.DoInSettings("[$('#checkbox_auto').prop('checked'), $('input[name=quit_set]:checked').val(),"
                          " $('input[name=update_set]:checked').val()].join(',')"),
        c.shown);
    page.Send(std::string(c.change) + (c.ok ? " $('#btn_ok').click();" : " $('#btn_cancel').click();"), "s");
    EXPECT_EQ(page.process().WaitResult("r2"), "true") << "the settings window closed";
    EXPECT_EQ(common::ReadIniString("system", "run", config), c.runAfter);
    EXPECT_EQ(common::ReadIniString("system", "exit", config), c.exitAfter);
    EXPECT_EQ(common::ReadIniString("system", "update", config), c.updateAfter);
    if (c.ok) {
      EXPECT_EQ(Exists(page.process().config() / "autostart/Velto.desktop"), std::string(c.runAfter) == "1");
    }
  }
}

// The default switches of games added later: a wrapper shows only when its
// program is installed (a stub gamemoderun on PATH here, no mangohud or
// gamescope), OK stores them, and a game added afterwards takes those that
// apply to it (no Wine variables for a native game).
TEST_F(PageDisplayTest, SettingsDefaultSwitchesGoIntoGamesAddedLater) {
  DrivenLauncher page;
  const std::string config = page.folder() + "config.ini";
  const std::string bin = page.folder() + "stub-bin";
  std::filesystem::create_directories(bin);
  MakeGame(bin + "/", "gamemoderun");
  page.process().AddEnv("PATH=" + bin + ":/usr/bin:/bin");
  QuietStart(page.folder());
  page.process().Start();
  ASSERT_EQ(page.Do("'loaded'"), "loaded");
  page.Send("window.external.web_OpenSetWnd()");
  EXPECT_EQ(page.DoInSettings("$('#switches_summary').text()"), "（无）");
  EXPECT_EQ(page.DoInSettings(
                "$('#switches_open').click(); ['gamemoderun', 'mangohud', 'gamescope'].map("
                "function (p) { return $('.set_switches .sw-' + p).first().is(':visible'); }).join(',')"),
            "true,false,false");
  EXPECT_EQ(
      page.DoInSettings("$('[data-key=GameMode], [data-key=Esync]').prop('checked', true).trigger('change');"
                        " $('[data-key=GamescopeWidth]').val('19x20').trigger('input');"
                        " $('#switches_summary').text()"),
      "GameMode, esync");
  if (const char* shots = std::getenv("VELTO_SCREENSHOT_DIR"))
    Shell(std::string("import -window root ") + shots + "/settings-default-switches.png");
  page.Send("$('#btn_ok').click();", "s");
  ASSERT_EQ(page.process().WaitResult("r2"), "true") << "the settings window closed";
  EXPECT_EQ(common::ReadIniString("switches", "GameMode", config), "1");
  EXPECT_EQ(common::ReadIniString("switches", "Esync", config), "1");
  EXPECT_EQ(common::ReadIniString("switches", "MangoHud", config), "0");
  EXPECT_EQ(common::ReadIniString("switches", "GamescopeWidth", config), "1920") << "digits only";

  const std::string game = MakeGame(page.folder(), "native-game");
  ASSERT_EQ(page.Do("AddMethod('" + game + "', '1', 'Native'); $('#sortable2 li').length"), "1");
  EXPECT_NE(page.Games().find(R"("Launch":{"GameMode":"1"})"), std::string::npos) << page.Games();
}

// The close button by system/exit, and the close dialog it asks with when
// exit is neither 1 nor 2; "不再提醒" stores the choice.
TEST_F(PageDisplayTest, CloseButtonByExitValueAndTheCloseDialog) {
  struct Case {
    const char* exit;    // nullptr: not set
    const char* choice;  // the dialog's answer, nullptr: no dialog expected
    bool noMore;
    const char* storedExit;  // nullptr: still not set
    bool quits;              // else hidden (minimised: no tray here), still running
  };
  const Case cases[] = {
      {"1", nullptr, false, "1", false}, {"2", nullptr, false, "2", true},
      {"0", "1", true, "1", false},      {"0", "2", false, "0", true},
      {nullptr, "2", true, "2", true},   {nullptr, "1", false, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("exit=") + (c.exit ? c.exit : "(none)") +
                 " choice=" + (c.choice ? c.choice : "-") + (c.noMore ? " 不再提醒" : ""));
    DrivenLauncher page;
    const std::string config = page.folder() + "config.ini";
    QuietStart(page.folder());
    if (c.exit) common::WriteIniString("system", "exit", c.exit, config);
    page.process().Start();
    const std::string window = launcher_test::MainWindow(page.process().pid());
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(WaitFor([&] { return WindowState(window) == "Normal"; }));
    const std::string press = "$('#btn_closewin').click();";
    if (c.choice) {
      ASSERT_EQ(
          page.Do(press + " $('#closeBox').is(':visible') + ',' + $('#checkbox_nomes').prop('checked')"),
          "true,false");
      EXPECT_TRUE(page.process().Running());
      page.Send(std::string("$('#closeBox input[name=quit_set][value=") + c.choice +
                "]').prop('checked', true);" + " $('#checkbox_nomes').prop('checked', " +
                (c.noMore ? "true" : "false") + ");" + " $('#closeBox .btn_ok').click();");
    } else {
      page.Send(press);
    }
    if (c.quits) {
      const int status = page.process().WaitExit(60s);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
      // "Hidden" without a tray to bring it back (none on this display) is
      // minimised (LauncherTray covers the tray).
      EXPECT_TRUE(WaitFor([&] { return WindowState(window) == "Iconic"; }, 60s));
      EXPECT_TRUE(page.process().Running());
    }
    const std::string stored = common::ReadIniString("system", "exit", config);
    EXPECT_EQ(stored, c.storedExit ? c.storedExit : "");
  }
}

// The start-up update check against the tools server, by its answer and
// system/update, then the start-with-Windows offer, and the user's check.
TEST_F(PageDisplayTest, StartUpUpdateCheckByAnswerAndUpdateMode) {
  struct Case {
    const char* check;  // the server's answer: "new" (有新版本) or "none"
    const char* update;
    const char* setup;
    const char* showAutoRun;
    const char* run;
    bool updaterStarts;
    std::string alerts;  // at start-up; a final offer is accepted
  };
  const std::string offer = kAutoRunOffer;
  const Case cases[] = {
      {"new", "1", nullptr, nullptr, nullptr, true, ""},
      {"new", "2", "false", nullptr, nullptr, false, offer},
      {"new", nullptr, "false", nullptr, nullptr, false, kUpdateFound},  // Cancel goes on to the offer
      {"none", "1", "false", nullptr, "1", false, ""},
      {"none", nullptr, "false", "false", nullptr, false, ""},
      {"none", nullptr, nullptr, nullptr, nullptr, false, offer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("check=") + c.check + " update=" + (c.update ? c.update : "(none)") +
                 " setup=" + (c.setup ? c.setup : "(none)"));
    ToolsServer server(c.check);
    ASSERT_GT(server.port(), 0);
    DrivenLauncher page(server.port());
    const std::string dir = page.folder();
    const std::string config = dir + "config.ini";
    auto set = [&](const char* key, const char* value) {
      if (value) common::WriteIniString("system", key, value, config);
    };
    set("update", c.update);
    set("setup", c.setup);
    set("showAutoRun", c.showAutoRun);
    set("run", c.run);
    WriteFile(dir + "Update", "#!/bin/sh\ntouch \"$(dirname \"$0\")/updater-started\"\n");
    ::chmod((dir + "Update").c_str(), 0755);
    page.process().Start();

    EXPECT_TRUE(WaitFor(
        [&] { return server.Log().find("GET /Manager/Update/checkupdate.ashx") != std::string::npos; }));
    EXPECT_NE(server.Log().find("GET /Manager/Update/checkupdate.ashx?ToolId=9&ClientVersion=V1.0.5&SetUp=" +
                                std::string(c.setup ? c.setup : "") + "&callback="),
              std::string::npos)
        << server.Log();
    if (c.updaterStarts) {
      const int status = page.process().WaitExit(60s);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      EXPECT_TRUE(WaitFor([&] { return Exists(dir + "updater-started"); }));
      EXPECT_EQ(page.Alerts(), "");
    } else {
      ASSERT_EQ(page.Do("'loaded'"), "loaded");
      EXPECT_EQ(page.Do("$('#usehelp').is(':visible')"), c.setup ? "false" : "true") << "the first-use guide";
      std::string expected = c.alerts;
      if (expected == kUpdateFound) {
        EXPECT_TRUE(WaitFor([&] { return page.Alerts() == expected; })) << page.Alerts();
        EXPECT_EQ(page.process().Result("autoRunChecked"), "");
        page.Do("$('#alert-cc').click(); 'cancelled'");
        expected += ";" + offer;
      }
      EXPECT_EQ(page.process().WaitResult("autoRunChecked"), "1");
      EXPECT_TRUE(WaitFor([&] { return page.Alerts() == expected; })) << page.Alerts();
      if (expected.size() >= offer.size() &&
          expected.compare(expected.size() - offer.size(), offer.size(), offer) == 0) {
        page.Do("$('#alert-ok').click(); 'accepted'");
        EXPECT_TRUE(WaitFor([&] { return common::ReadIniString("system", "run", config) == "1"; }));
        EXPECT_TRUE(WaitFor([&] { return Exists(page.process().config() / "autostart/Velto.desktop"); }));
      } else {
        EXPECT_EQ(common::ReadIniString("system", "run", config), c.run ? c.run : "");
      }
      // The user's check says that it is checking, then asks whenever the
      // server has an update.
      const std::string answer = std::string("正在检查更新，请稍候……;") +
                                 (std::string(c.check) == "new" ? kUpdateFound : "没有可更新的版本！");
      page.Do("AutoCheck('2'); 'asked'");
      EXPECT_TRUE(WaitFor([&] { return page.Alerts() == (expected.empty() ? "" : expected + ";") + answer; }))
          << page.Alerts();
      EXPECT_FALSE(Exists(dir + "updater-started"));
      EXPECT_EQ(common::ReadIniString("system", "showAutoRun", config), "false") << "the offer is made once";
    }
    EXPECT_EQ(common::ReadIniString("system", "setup", config), "false");
    EXPECT_EQ(common::ReadIniString("veltover", "version", config), "V1.0.5");
  }
}

// The library without a mouse: Tab reaches the tiles (the first game of the
// grid in reading order), arrows move, Enter starts the focused game, Shift+F10
// opens its menu and Escape closes it, the guide and the alert; after the
// empty-name alert the typing goes to the name field again.
TEST_F(PageDisplayTest, KeyboardStartsGamesAndReachesMenusAndDialogs) {
  DrivenLauncher page;
  const std::string dir = page.folder();
  QuietStart(dir);
  page.process().Start();
  for (int i = 1; i <= 3; ++i)
    ASSERT_EQ(page.Do("AddMethod('" + MakeGame(dir, "k" + std::to_string(i)) + "', '1', 'K" +
                      std::to_string(i) + "'); 'added'"),
              "added");
  ASSERT_EQ(page.Ids("GameId"), "3,2,1");
  EXPECT_EQ(page.Do("document.documentElement.lang"), "zh-CN");
  EXPECT_EQ(page.Do("$('#sortable2 > li').map(function () { return $(this).attr('aria-label') + '/' +"
                    " $(this).attr('role'); }).get().join(',')"),
            "K3/button,K2/button,K1/button");
  // What a screen reader gets: every tile a button named after its game.
  std::vector<std::string> buttons;
  WaitFor(
      [&] {
        buttons = AccessibleButtonNames(page.process().pid());
        return std::count(buttons.begin(), buttons.end(), "K1") > 0;
      },
      20s);
  for (const char* name : {"K1", "K2", "K3"})
    EXPECT_EQ(std::count(buttons.begin(), buttons.end(), name), 1) << name;

  const std::string window = launcher_test::MainWindow(page.process().pid());
  ASSERT_FALSE(window.empty());
  Shell("xdotool windowactivate --sync " + window);
  // Keys as a user types them; the page has them a moment later.
  auto key = [&](const std::string& keys) { Shell("xdotool key --delay 80 " + keys + " sleep 0.4"); };
  auto focused = [&] {
    return page.Do("var a = document.activeElement; (a.parentNode ? a.parentNode.id : '') + '/' + a.id");
  };
  bool reached = false;
  for (int i = 0; i < 40 && !reached; ++i) {
    key("Tab");
    reached = focused() == "sortable2/3";
  }
  ASSERT_TRUE(reached) << "Tab reaches the first tile of the grid";
  EXPECT_EQ(page.Do("getComputedStyle(document.activeElement).borderTopColor"), "rgb(247, 171, 7)")
      << "the focused tile shows its ring";

  key("Right");
  EXPECT_EQ(focused(), "sortable2/2");
  key("Return");
  EXPECT_TRUE(WaitFor([&] { return page.Ids("LastRunId") == "2"; }, 10s)) << "Enter starts the focused game";
  EXPECT_EQ(focused(), "sortable2/2") << "the focus stays with the game";
  key("Left");
  EXPECT_EQ(focused(), "sortable2/3");

  key("shift+F10");
  EXPECT_EQ(page.Do("$('#yjcd').is(':visible') + ' ' + CheckGameId + ' ' + document.activeElement.id"),
            "true 3 Btn_RunGame");
  key("Escape");
  EXPECT_EQ(page.Do("$('#yjcd').is(':visible') + ' ' + document.activeElement.id"), "false 3");

  page.Do("ShowUseHelp(); 'shown'");
  key("Escape");
  EXPECT_EQ(page.Do("$('#usehelp').is(':visible')"), "false");

  page.Do("ReName_Page(1, 'K1'); $('#NewGameName').val(''); 'open'");
  key("Return");
  EXPECT_EQ(page.Do("$('#alertBox').is(':visible')"), "true");
  key("Return");
  EXPECT_EQ(page.Do("$('#alertBox').is(':visible') + ' ' + document.activeElement.id"), "false NewGameName");
  key("n e w Return");
  EXPECT_EQ(page.Do("$('#cmm').is(':visible') + ' ' + gameRecord(1).Name"), "false new")
      << "the typing goes to the name field";
}

// The library with a game controller, through a synthetic pad behind the
// page's Gamepad API: the D-pad brings the focus to the first game and moves
// it (a held direction repeats), up from the grid reaches the recent list, A
// starts the focused game, Start opens its menu and B closes it.
TEST_F(PageDisplayTest, ControllerMovesTheFocusAndStartsGames) {
  DrivenLauncher page;
  const std::string dir = page.folder();
  QuietStart(dir);
  page.process().Start();
  for (int i = 1; i <= 3; ++i)
    ASSERT_EQ(page.Do("AddMethod('" + MakeGame(dir, "p" + std::to_string(i)) + "', '1', 'P" +
                      std::to_string(i) + "'); 'added'"),
              "added");
  const std::string window = launcher_test::MainWindow(page.process().pid());
  ASSERT_FALSE(window.empty());
  Shell("xdotool windowactivate --sync " + window);
  EXPECT_EQ(page.Do("typeof navigator.getGamepads"), "function") << "the web view offers the Gamepad API";
  // The pad: standard mapping, every button up; padHold(i, ms) holds one.
  ASSERT_EQ(
      page.Do("window.testPad = {id: 'test pad', connected: true, mapping: 'standard', axes: [0, 0, 0, 0],"
              " buttons: []};"
              "for (var i = 0; i < 17; i++) testPad.buttons.push({pressed: false, value: 0});"
              "Object.defineProperty(navigator, 'getGamepads', {configurable: true,"
              "  value: function () { return [testPad]; }});"
              "window.padHold = function (b, ms) { testPad.buttons[b].pressed = true;"
              "  setTimeout(function () { testPad.buttons[b].pressed = false; T.put('held', b + '/' + ms); "
              "}, ms);"
              "  return 'holding'; };"
              "window.dispatchEvent(new Event('gamepadconnected')); 'connected'"),
      "connected");
  auto hold = [&](int button, int ms) {
    const std::string done = std::to_string(button) + "/" + std::to_string(ms);
    page.process().Tell("held", "");
    ASSERT_EQ(page.Do("padHold(" + std::to_string(button) + ", " + std::to_string(ms) + ")"), "holding");
    ASSERT_TRUE(page.process().WaitResultContains("held", done, 10s));
    ::usleep(150000);  // a few frames with the button up
  };
  auto focused = [&] {
    return page.Do("var a = document.activeElement; (a.parentNode ? a.parentNode.id : '') + '/' + a.id");
  };
  constexpr int kA = 0, kB = 1, kStart = 9, kUp = 12, kRight = 15;

  hold(kRight, 100);
  EXPECT_EQ(focused(), "sortable2/3") << "the first direction brings the focus to the first game";
  hold(kRight, 100);
  EXPECT_EQ(focused(), "sortable2/2");
  hold(kA, 100);
  EXPECT_TRUE(WaitFor([&] { return page.Ids("LastRunId") == "2"; }, 10s)) << "A starts the focused game";
  EXPECT_EQ(focused(), "sortable2/2");
  // Held, the D-pad moves again after a moment: from 3 past 2 to 1.
  ASSERT_EQ(page.Do("focusTile(document.getElementById('3')); document.activeElement.id"), "3");
  hold(kRight, 650);
  EXPECT_EQ(focused(), "sortable2/1");
  hold(kUp, 100);
  EXPECT_EQ(focused(), "sortable1/2") << "up from the grid reaches the recent list";

  hold(kStart, 100);
  EXPECT_EQ(page.Do("$('#yjcd').is(':visible') + ' ' + CheckGameId + ' ' + document.activeElement.id"),
            "true 2 Btn_RunGame");
  hold(kB, 100);
  EXPECT_EQ(page.Do("$('#yjcd').is(':visible') + ' ' + document.activeElement.id"), "false 2");

  // B closes a dialog too; in a dialog the D-pad moves between its buttons.
  page.Do("$('#tjyx').show(); 'shown'");
  hold(kRight, 100);
  EXPECT_EQ(page.Do("document.activeElement.id"), "btn_add1");
  hold(kRight, 100);
  EXPECT_EQ(page.Do("document.activeElement.id"), "btn_add2");
  hold(kB, 100);
  EXPECT_EQ(page.Do("$('#tjyx').is(':visible')"), "false");

  // The last pad gone, the page reads no more frames.
  EXPECT_EQ(page.Do("window.testPad.connected = false; 'gone'"), "gone");
  ::usleep(300000);
  EXPECT_EQ(page.Do("gamepadPoller.frame === null"), "true");
}

// The texts follow the user's language, as gettext would choose it: Chinese
// by default and for Chinese, English otherwise. The pages (markup, page
// messages, the settings page), the launcher's own texts (window titles, its
// messages to the page) and GTK's own texts in the file picker agree. One
// test per language setting, so that they can run side by side.
struct LanguageCase {
  const char* name;
  std::vector<std::string> env;
  bool english;
};
// Shown in the test's name: a stable one, not the struct's bytes.
void PrintTo(const LanguageCase& c, std::ostream* out) { *out << c.name; }

class PageLanguageTest : public PageDisplayTest, public ::testing::WithParamInterface<LanguageCase> {};

INSTANTIATE_TEST_SUITE_P(
    Settings, PageLanguageTest,
    ::testing::Values(LanguageCase{"Default", {}, false},
                      LanguageCase{"EnglishLang", {"LANG=en_US.UTF-8"}, true},
                      LanguageCase{
                          "EnglishFirstInLanguage", {"LANG=zh_CN.UTF-8", "LANGUAGE=en_GB:zh_CN"}, true}),
    [](const ::testing::TestParamInfo<LanguageCase>& param) { return param.param.name; });

TEST_P(PageLanguageTest, TextsFollowTheUsersLanguage) {
  const LanguageCase& c = GetParam();
  {
    DrivenLauncher page;
    for (const std::string& e : c.env) page.process().AddEnv(e);
    const std::string dir = page.folder();
    QuietStart(dir);
    const std::string game = MakeGame(dir, "t1");
    page.process().Start();
    const bool en = c.english;

    EXPECT_EQ(
        page.Do(
            "[document.documentElement.lang, document.title, $('#nav_add').text(), $('.t_all').text(),"
            " $('#SearchGame').attr('placeholder'), $('#btn_min').attr('title'), $('#recent-empty').text(),"
            " $('#tjyx .addtips p').first().text(), $('#Btn_ChangePic').text()].join('|')"),
        en ? "en|Velto|Add game|All games|Search games|Minimise|No games played yet. Click a game to start "
             "it.|"
             "1. Drag a game's desktop icon onto \"Velto\" to add it quickly!|Set icon"
           : "zh-CN|星岚|添加游戏|所有游戏|搜索游戏|最小化|最近还没有玩过游戏，单击游戏图标即可启动|"
             "1、把游戏的桌面图表拖动到\"星岚\"来快速添加游戏！|修改图标");
    // A message of the page, and one of the launcher's (a start that failed).
    page.Do("AddMethod('" + game + "', '1', 'T'); AddMethod('" + game + "', '1', 'T'); 'added twice'");
    page.Do("window.external.RunExe('" + dir + "missing') + ''");
    EXPECT_EQ(page.Alerts(), en ? "This game is already in the library!;"
                                  "The file or folder does not exist. Please set it again!"
                                : std::string(kGameExists) + ";" + kRunFailed);
    EXPECT_EQ(launcher_test::FindWindows(page.process().pid(), en ? "Velto" : "星岚", 1000, 600).size(), 1u);

    // The game's tooltip, its menu entry and its launch settings.
    EXPECT_EQ(page.Do("$('#alert-ok').click(); $('#alertBox').is(':visible')"), "false");
    EXPECT_EQ(
        page.Do(
            "CheckGameId = $('#sortable2 li').first().attr('id'); $('#Btn_LaunchSet').click();"
            " [$('#sortable2 li').first().attr('title').replace('\\n', '/'), $('#Btn_LaunchSet').text(),"
            " $('#launchBox .ck_title').text(), $('label[for=LaunchWorkDir]').text(),"
            " $('#LaunchEnv').attr('placeholder'), $('#launchBox .ck_hint').text(), $('#launch-ok').text()]"
            ".join('|')"),
        en ? "T/Not played yet|Options|Launch options|Run in:|One per line, e.g. DXVK_HUD=1|"
             "Separate arguments with spaces; quote those with spaces in them.|OK"
           : "T/还没有玩过|启动设置|启动设置|工作目录：|每行一个，例如 DXVK_HUD=1|"
             "参数按空格分开，含空格的参数请加引号。|确认");
    // Screenshots of the LANG=en_US.UTF-8 case.
    const char* shots = en && c.env.size() == 1 ? std::getenv("VELTO_SCREENSHOT_DIR") : nullptr;
    if (shots) Shell(std::string("import -window root ") + shots + "/launcher-english-launch-settings.png");
    page.Do("$('#launchBox').hide(); 'closed'");

    // "添加文件夹": a folder with two games, one of them in the library.
    testing_support::TempDir tree;
    for (const char* name : {"Moon", "Star"}) {
      std::filesystem::create_directories(tree / name);
      WriteFile(tree / (std::string(name) + "/run.desktop"),
                std::string("[Desktop Entry]\nType=Application\nName=") + name +
                    "\nExec=true\nIcon=applications-games\n");
    }
    page.Do("AddMethod('" + tree / "Star/run.desktop" + "', '1', 'Star'); 'added'");
    ASSERT_EQ(page.Do("$('#nav_add').click(); $('#btn_addfolder').text()"), en ? "Add folder" : "添加文件夹");
    ASSERT_EQ(page.Do("$('#tjyx').hide(); startFolderScan('" + tree.path() + "')"), "true");
    ASSERT_TRUE(WaitFor([&] { return page.Do("folderScan.running") == "false"; }, 60s));
    EXPECT_EQ(page.Do("[$('#wjj-title').text(), $('#wjj-status').text(), $('#wjj-list em').text(),"
                      " $('#wjj-all-text').text(), $('#wjj-add').text(), $('#wjj-stop').text()].join('|')"),
              en ? "Add folder|Search done. Games found: 2|Added already|Select all|Add selected|Cancel"
                 : "添加文件夹|查找完成：找到 2 个游戏|已在游戏库中|全选|添加选中的游戏|放弃");
    if (shots) Shell(std::string("import -window root ") + shots + "/launcher-english-add-folder.png");
    // A folder without games says what to try next.
    testing_support::TempDir empty;
    ASSERT_EQ(page.Do("startFolderScan('" + empty.path() + "')"), "true");
    ASSERT_TRUE(WaitFor([&] { return page.Do("folderScan.running") == "false"; }, 60s));
    EXPECT_EQ(
        page.Do("$('#wjj-status').text()"),
        en ? "No games were found in this folder. Pick the folder your games are in, or choose a game's "
             "program with \"Local game\"."
           : "这个文件夹里没有找到游戏。请选择游戏所在的文件夹，或用“添加单机游戏”直接选择游戏程序。");
    if (shots) Shell(std::string("import -window root ") + shots + "/launcher-english-add-folder-empty.png");
    page.Do("$('#wjj-stop').click(); 'closed'");

    // The settings window: its title and its page.
    page.Send("window.external.web_OpenSetWnd()");
    EXPECT_EQ(page.DoInSettings("document.title + '|' + $('#btn_ok').text() + '|' + $('h3').first().text()"),
              en ? "Settings|OK|On close:" : "系统设置|确认|退出设置：");
    EXPECT_EQ(launcher_test::FindWindows(page.process().pid(), en ? "Settings" : "系统设置", 462, 312).size(),
              1u);
    page.Send("$('#btn_cancel').click(); 'closed'", "s");
    ASSERT_EQ(page.Do("'settings closed'"), "settings closed");

    // The game picker: our title and buttons, and GTK's own places.
    page.Send("window.external.web_FindFolder()");
    const std::string otherPlaces = en ? "Other Locations" : "其他位置";
    std::vector<std::string> names;
    // Spinning: the accessibility cache learns of the new window by events.
    EXPECT_TRUE(launcher_test::SpinUntil(
        [&] {
          names = AccessibleNames(page.process().pid());
          return std::count(names.begin(), names.end(), otherPlaces) > 0;
        },
        30s))
        << otherPlaces;
    EXPECT_GT(std::count(names.begin(), names.end(), en ? "Game programs" : "游戏程序"), 0);
    const std::string picker =
        Shell("xdotool search --pid " + std::to_string(page.process().pid()) + " --name '^" +
              (en ? "Choose a game program" : "选择游戏程序") + "$' | head -1");
    ASSERT_FALSE(picker.empty()) << "the picker's title";
    if (const char* pictures = c.env.size() < 2 ? std::getenv("VELTO_SCREENSHOT_DIR") : nullptr)
      Shell(std::string("import -window root ") + pictures +
            (en ? "/launcher-english-game-picker.png" : "/launcher-game-picker.png"));
    Shell("xdotool windowactivate --sync " + picker.substr(0, picker.find('\n')) + " key Escape");
    EXPECT_EQ(page.Do("'picker closed'"), "picker closed");
  }
}

}  // namespace

// Typing on the main page filters the all-games grid by name, pinyin and
// pinyin initials; keys reach the search field from anywhere on the page,
// Escape shows every game again in the stored order, and the grid cannot be
// reordered while it shows only some games.
TEST_F(PageDisplayTest, TypingFiltersTheGridByNameAndPinyin) {
  DrivenLauncher page;
  const std::string dir = page.folder();
  QuietStart(dir);
  page.process().Start();
  ASSERT_EQ(page.Do("var names = ['星际远征', '极速狂飙', 'Star Wars', '星际快递', '魔兽World'];"
                    "for (var i = 0; i < names.length; i++) AddMethod('/g/' + i, '1', names[i]);"
                    " $('#sortable2 li').length"),
            "5");
  const std::string all = "魔兽World,星际快递,Star Wars,极速狂飙,星际远征";
  const std::string shown =
      "$('#sortable2 li:visible').map(function () { return $(this).text(); }).get().join(',')";
  const std::string window = launcher_test::MainWindow(page.process().pid());
  ASSERT_FALSE(window.empty());
  auto type = [&](const std::string& keys) {
    launcher_test::Shell("xdotool windowactivate --sync " + window + " type --delay 60 '" + keys + "'");
  };

  struct Case {
    const char* typed;
    const char* grid;
  };
  for (const Case& c : {Case{"xj", "星际快递,星际远征"}, Case{"xingjiyuan", "星际远征"},
                        Case{"WARS", "Star Wars"}, Case{"msw", "魔兽World"}, Case{"qq", ""}}) {
    SCOPED_TRACE(c.typed);
    ASSERT_EQ(page.Do("$('#SearchGame').val(''); applySearch(''); $('#SearchGame').blur(); 'cleared'"),
              "cleared");
    type(c.typed);
    EXPECT_TRUE(WaitFor([&] { return page.Do(shown) == (*c.grid ? c.grid : "(empty)"); })) << page.Do(shown);
    EXPECT_EQ(page.Do("$('#search-empty').is(':visible') + ',' + $('#all-empty').is(':visible')"),
              *c.grid ? "false,false" : "true,false");
  }

  // While filtered: no reordering, and a refresh keeps the filter (a game
  // added is matched by its pinyin as soon as its name has been read).
  // Reordering comes with the script that loads once the pointer is over
  // the game lists.
  const auto at = launcher_test::WindowGeometry(window);
  launcher_test::Shell("xdotool mousemove " + std::to_string(at.x + 60) + " " + std::to_string(at.y + 330));
  ASSERT_TRUE(WaitFor([&] { return page.Do("String(gridDragReady)") == "true"; }));
  ASSERT_EQ(
      page.Do(
          "$('#SearchGame').val('xj'); applySearch('xj'); $('#sortable2').sortable('option', 'disabled')"),
      "true");
  ASSERT_EQ(page.Do("AddMethod('/g/9', '1', '星际争霸'); 'added'"), "added");
  EXPECT_TRUE(WaitFor([&] { return page.Do(shown) == "星际争霸,星际快递,星际远征"; })) << page.Do(shown);
  EXPECT_EQ(page.Ids("GameId"), "6,5,4,3,2,1");

  // Arrows move over the games the filter shows, not the ones it leaves out.
  ASSERT_EQ(page.Do("focusTile(gridItems()[0]); document.activeElement.textContent"), "星际争霸");
  launcher_test::Shell("xdotool windowactivate --sync " + window + " key --clearmodifiers Right");
  EXPECT_TRUE(WaitFor([&] { return page.Do("document.activeElement.textContent") == "星际快递"; }))
      << page.Do("document.activeElement.textContent");

  // Escape: every game, in the stored order, reorderable again.
  launcher_test::Shell("xdotool windowactivate --sync " + window + " key --clearmodifiers Escape");
  EXPECT_TRUE(WaitFor([&] { return page.Do(shown) == "星际争霸," + all; })) << page.Do(shown);
  EXPECT_EQ(page.Do("$('#SearchGame').val() + ',' + $('#sortable2').sortable('option', 'disabled')"),
            ",false");
}

// A large library shows the first rows of its grid at once and makes the
// other items just after. A search, the keyboard, a scroll to the end or a
// drag before then sees every game, and the grid ends in the stored order.
TEST_F(PageDisplayTest, ALargeGridMadeAfterItsFirstRowsLosesNoGame) {
  DrivenLauncher page;
  const std::string dir = page.folder();
  QuietStart(dir);
  const std::string ids = WriteLibrary(dir, 400, [](const std::string& n) {
    return "\"Name\":\"G" + n + "\",\"Type\":\"1\",\"Path\":\"/g/" + n + "\",\"Img\":\"\"";
  });
  page.process().Start();
  const std::string grid = "$('#sortable2 > li').map(function () { return this.id; }).get().join(',')";
  EXPECT_TRUE(WaitFor([&] { return page.Do(grid) == ids; })) << "every game, in the stored order";
  ASSERT_EQ(page.Do("loadGridDrag(); 'loading'"), "loading");
  ASSERT_TRUE(WaitFor([&] { return page.Do("String(gridDragReady)") == "true"; }));

  struct Case {
    const char* what;
    const char* use;  // an expression, run right after the grid was made again as at the start
    const char* seen;
  };
  for (const Case& c : {
           Case{"search", "applySearch('G39'), gridItems().length", "11"},
           Case{"keyboard", "gridItems().length", "400"},
           Case{"scroll to the end",
                "showGridRows(-5220, -5220), $('#sortable2 > li.inview').last().attr('id')", "400"},
           Case{"drag", "$('#sortable2').trigger('sortstart'), $('#sortable2 > li').length", "400"},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(page.Do("RefreshData(true); var made = $('#sortable2 > li').length; var seen = (" +
                      std::string(c.use) + "); made + '/' + seen"),
              std::string("35/") + c.seen);
    EXPECT_EQ(page.Do("$('#sortable2').trigger('sortstop'); applySearch(''); " + grid), ids);
  }

  // The keyboard's jump from the last game to the first lays out the rows
  // it lands on, not every row between.
  EXPECT_EQ(page.Do("focusTile(gridItems()[399]); focusTile(gridItems()[0]);"
                    " $('#sortable2 > li.inview').length + '/' + gridTop"),
            "35/0");
}

// A game whose picture is missing shows the default picture and nothing
// else, also when its picture fails only after the grid was drawn (a row
// scrolled into view): the engine's frame around a broken picture must not
// stay on screen. Such a tile looks exactly like one whose picture failed
// before the first frame.
TEST_F(PageDisplayTest, AMissingPictureScrolledIntoViewLeavesNoFrame) {
  DrivenLauncher page;
  const std::string dir = page.folder();
  QuietStart(dir);
  WriteLibrary(dir, 2000, [](const std::string& n) {
    return "\"Name\":\"G\",\"Type\":\"1\",\"Path\":\"/g/" + n + "\",\"Img\":\"GamePic/missing" + n + ".png\"";
  });
  page.process().Start();
  const std::string window = launcher_test::MainWindow(page.process().pid());
  ASSERT_FALSE(window.empty());
  Shell("xdotool mousemove 0 0");
  const std::string pending =
      "$('#sortable2 li.inview img').filter(function () {"
      " return !(this.complete && this.naturalWidth > 0); }).length";
  const auto at = launcher_test::WindowGeometry(window);
  // A screenshot, a few frames after the pictures in view have loaded.
  auto screen = [&](const std::string& name) {
    EXPECT_TRUE(WaitFor([&] { return page.Do(pending) == "0"; }));
    std::this_thread::sleep_for(500ms);
    const std::string shot = dir + name + ".png";
    Shell("import -window root " + shot);
    return shot;
  };
  // The picture of the game at `item` in `shot`, with a margin of 3 pixels.
  auto picture = [&](const std::string& shot, int item) {
    const std::string box =
        page.Do("var r = document.querySelectorAll('#sortable2 > li')[" + std::to_string(item) +
                "].querySelector('img').getBoundingClientRect();"
                " [r.width + 6, r.height + 6, r.left - 3, r.top - 3].join(',')");
    int w = 0, h = 0, x = 0, y = 0;
    EXPECT_EQ(std::sscanf(box.c_str(), "%d,%d,%d,%d", &w, &h, &x, &y), 4) << box;
    const std::string out = dir + "game" + std::to_string(item) + ".png";
    Shell("convert " + shot + " -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" +
          std::to_string(at.x + x) + "+" + std::to_string(at.y + y) + " +repage " + out);
    return out;
  };
  const std::string early = picture(screen("start"), 0);
  // Ten rows down: rows whose pictures are asked for only now.
  ASSERT_EQ(
      page.Do("gridTop = -950; showGridRows(gridTop, gridTop); $('#sortable2').css('top', gridTop); 'moved'"),
      "moved");
  const std::string moved = screen("moved");
  for (int item = 70; item < 91; ++item) {  // rows 10 to 12
    EXPECT_EQ(Shell("sh -c 'compare -metric AE " + early + " " + picture(moved, item) + " null: 2>&1'"), "0")
        << "game " << item + 1;
  }
}

// "添加文件夹" on a generated tree: the launcher's scan lists the games with
// their own pictures, never the installers, uninstallers, redistributables
// and helpers beside them (by name or by version information); a game of the
// library is listed but cannot be chosen; the chosen games are added by the
// rules of adding one game (record, id, picture, no rename dialog), the one
// left unticked is not.
TEST_F(PageDisplayTest, AddFolderListsTheGamesOfATreeAndAddsTheChosenOnes) {
  using namespace pe_builder;
  DrivenLauncher page;
  const std::string dir = page.folder();
  QuietStart(dir);
  testing_support::TempDir tree;
  auto put = [&](const std::string& relative, const std::string& content, mode_t mode = 0644) {
    const std::string path = tree / relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFile(path, content);
    ::chmod(path.c_str(), mode);
    return path;
  };
  auto program = [](uint32_t colour, const std::u16string& description) {
    std::vector<Leaf> leaves{{kRtGroupIcon, 1, GroupIcon({{48, 32, 1}})},
                             {kRtIcon, 1, SolidDib32(48, colour)}};
    if (!description.empty())
      leaves.push_back({kRtVersion, 1, VersionInfo({{VersionString(u"FileDescription", description)}})});
    return BuildPe(leaves);
  };
  const std::string star = put("Star Quest/StarQuest.exe", program(0xff2040e0u, u"Star Quest"));
  put("Star Quest/unins000.exe", program(0xff808080u, u""));
  put("Star Quest/_CommonRedist/vcredist_x64.exe", program(0xff808080u, u""));
  put("Sky Race/bin/UnityCrashHandler64.exe", program(0xff808080u, u""));
  const std::string sky = put("Sky Race/bin/SkyRace.exe", program(0xff20c040u, u""));
  put("Sky Race/skyrace_v2.exe", program(0xff808080u, u"Sky Race Installer"));
  const std::string moon =
      put("Moon/moon.desktop",
          "[Desktop Entry]\nType=Application\nName=月光赛车\nExec=true\nIcon=applications-games\n");
  const std::string native = put("Native/run-native", testing_support::ReadFile("/bin/true"), 0755);
  const std::string old = put("Old/Old.exe", program(0xffe0a020u, u""));
  page.process().Start();
  ASSERT_EQ(page.Do("AddMethod('" + old + "', '1', 'Old'); $('#sortable2 li').length"), "1");

  ASSERT_EQ(
      page.Do("$('#nav_add').click(); $('#btn_addfolder').is(':visible') + ',' + $('#btn_addfolder').text()"),
      "true,添加文件夹");
  ASSERT_EQ(page.Do("$('#tjyx').hide(); startFolderScan('" + tree.path() + "')"), "true");
  ASSERT_TRUE(WaitFor([&] { return page.Do("folderScan.running") == "false"; }, 60s));
  EXPECT_EQ(page.Do("$('#wjj-status').text()"), "查找完成：找到 5 个游戏，跳过了 3 个安装、卸载程序或工具");
  const std::string rows =
      "$('#wjj-list li').map(function () { var box = $(this).find('input');"
      " return $(this).find('.wjj_name').text() + ':' + (box.prop('disabled') ? 'known' : "
      "box.prop('checked')); })"
      ".get().join(',')";
  EXPECT_EQ(page.Do(rows), "月光赛车:true,run-native:true,Old:known,StarQuest:true,SkyRace:true");
  // Every row shows the game's own picture, decoded (not the default one).
  EXPECT_TRUE(WaitFor([&] {
    return page.Do(
               "$('#wjj-list img').filter(function () { return this.naturalWidth === 48 &&"
               " this.src.indexOf('data:image/png') === 0; }).length") == "5";
  }));
  if (const char* shots = std::getenv("VELTO_SCREENSHOT_DIR"))
    Shell(std::string("import -window root ") + shots + "/launcher-add-folder.png");

  // The native game is left unticked; the others are added, once.
  ASSERT_EQ(page.Do("$('#wjj-list li').eq(1).click(); $('#wjj-add').click(); 'clicked'"), "clicked");
  EXPECT_TRUE(WaitFor([&] { return page.Alerts().find("已添加 3 个游戏。") != std::string::npos; }))
      << page.Alerts();
  EXPECT_EQ(page.Do("$('#wjj').is(':visible')"), "false");
  EXPECT_EQ(page.Do("$('#cmm').is(':visible')"), "false");
  EXPECT_EQ(page.Do("$('#sortable2 li').map(function () { return $(this).text(); }).get().join(',')"),
            "SkyRace,StarQuest,月光赛车,Old");
  const std::string games = page.Games();
  for (const std::string& path : {star, sky, moon})
    EXPECT_NE(games.find("\"Path\":\"" + path + "\""), std::string::npos) << path;
  EXPECT_EQ(games.find(native), std::string::npos);
  EXPECT_EQ(games.find("unins000"), std::string::npos);
  EXPECT_EQ(page.Ids("GameId"), "4,3,2,1");
  const std::string pictures =
      page.Do("[2, 3, 4].map(function (id) { return gameRecord(id).Img; }).join(',')");
  for (size_t at = 0; at < pictures.size();) {
    const size_t comma = std::min(pictures.find(',', at), pictures.size());
    const std::string picture = dir + pictures.substr(at, comma - at);
    EXPECT_TRUE(WaitFor([&] { return Exists(picture); }, 10s)) << picture;
    at = comma + 1;
  }

  // The same folder again: everything chosen before is known now; a scan
  // stopped at once leaves the dialog to close without adding anything.
  ASSERT_EQ(page.Do("startFolderScan('" + tree.path() + "'); stopFolderScan(); folderScan.running"), "false");
  EXPECT_EQ(page.Do("$('#wjj-stop').text()"), "放弃");
  EXPECT_EQ(page.Do("$('#wjj-stop').click(); $('#wjj').is(':visible') + ',' + $('#sortable2 li').length"),
            "false,4");
}
