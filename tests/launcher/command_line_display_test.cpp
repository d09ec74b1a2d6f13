// `velto --list/--run/--stop` against the real launcher, with and without
// one running: a game started from the command line runs under the same
// launcher as a click (running mark, play time, log, recent row), a stop
// ends it and keeps its time, unknown and hostile ids exit with status 2 and
// start nothing, and a game whose file is gone is told as after a click.
// Without a running launcher, --run brings one up in the tray first.
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/ini_file.h"
#include "tests/launcher/display_fixture.h"
#include "tests/launcher/launcher_process.h"

namespace {

using launcher_test::LauncherProcess;
using launcher_test::WaitFor;
using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::WriteFile;
using namespace std::chrono_literals;

// Runs the program's --list, --run and --stop as separate processes and checks their exit status,
// output and effects on a temporary program folder. The constructor fills that folder with
// settings and three games: 4 keeps running, 5 has no file, 6 exits with status 1. The script
// injected into the page reports alerts and running marks back, and carries out the orders sent
// with Tell. Effects outside the page are read from GameData.ini, the log folder and /proc, often
// by polling, because they may come after the command has returned.
constexpr char kMissing[] = "文件或目录不存在，请重新设置！";

// Records the page's alerts and tells the test its running marks.
constexpr char kWatch[] = R"JS(
if (T.page === '104') {
  var alerts = [];
  var shownAlert = AlertBox;
  window.AlertBox = function (m) {
    alerts.push(String(m));
    T.put('alerts', alerts.join(';').replace(/\n/g, ' '));
    return shownAlert.apply(this, arguments);
  };
  setInterval(function () {
    T.put('running', Object.keys(runningGames).join(',') || 'none');
  }, 100);
  // The game menu's entries, as a click on them: "创建桌面快捷方式", "删除图标".
  T.when('shortcut', function () { CheckGameId = T.get('shortcut'); $('#Btn_Shortcut').click(); });
  T.when('remove', function () { CheckGameId = T.get('remove'); CheckTableId = 'sortable2'; DelGame(); T.put('removed', 1); });
}
)JS";

class CommandLineDisplayTest : public launcher_test::DisplayFixture {
 protected:
  CommandLineDisplayTest() {
    launcher_.AddEnv("XDG_STATE_HOME=" + folder() + "state");
    common::WriteIniString("system", "setup", "false", folder() + "config.ini");
    common::WriteIniString("system", "showAutoRun", "false", folder() + "config.ini");
    std::filesystem::create_directories(folder() + "games");
    // `touch` leaves games/ran as proof that the script ran, and the exec'd sleep keeps the game
    // alive for 120 seconds unless it is stopped. The file name has a space, so a path left
    // unquoted on the way to the start would show as a failure.
    WriteFile(game_, "#!/bin/sh\necho \"started $*\"\ntouch '" + folder() + "games/ran'\nexec sleep 120\n");
    ::chmod(game_.c_str(), 0755);
    WriteFile(failing_, "#!/bin/sh\necho broken\nexit 1\n");
    ::chmod(failing_.c_str(), 0755);
    // The ids stand in the reverse of the order in which --list is expected to print the games, so
    // the list does not follow this row.
    common::WriteIniString("GameId", "ids", "6,5,4", folder() + "GameData.ini");
    common::WriteIniString("GameData", "Data",
                           "{\"Game4\":{\"Name\":\"Star\",\"Path\":\"" + game_ +
                               "\",\"PlayTime\":\"10\"},\"Game5\":{\"Name\":\"Gone\",\"Path\":\"" + folder() +
                               "games/gone.sh\"},\"Game6\":{\"Name\":\"Broken\",\"Path\":\"" + failing_ +
                               "\"}}",
                           folder() + "GameData.ini");
  }
  ~CommandLineDisplayTest() override {
    // A launcher the command line started (not the fixture's): ended by its id.
    if (hidden_ > 0) ::kill(hidden_, SIGTERM);
  }
  std::string folder() const { return launcher_.folder().path() + "/"; }
  LauncherProcess::CommandRun Velto(const std::vector<std::string>& args) {
    return launcher_.RunCommand(args);
  }
  // Takes the first PlayTime in the library text, which is game 4's as the data is written here.
  // The searched text is 12 characters long, so for `"PlayTime":"10"` the value starts at at + 12
  // and ends before the next quote, giving 10. Without a PlayTime held as a string the result is
  // empty.
  std::string PlayTime() const {
    const std::string data = common::ReadIniString("GameData", "Data", folder() + "GameData.ini");
    const size_t at = data.find("\"PlayTime\":\"");
    return at == std::string::npos ? "" : data.substr(at + 12, data.find('"', at + 12) - at - 12);
  }
  // All the game logs' text.
  std::string LogText() const {
    std::string text;
    std::error_code error;
    // With the error code, a state folder that does not exist yet gives an empty walk and empty
    // text instead of an exception.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder() + "state", error))
      if (entry.is_regular_file()) text += ReadFile(entry.path());
    return text;
  }
  // The launcher process of this program folder other than the fixture's.
  pid_t FindOtherLauncher() const {
    // The fixture does not know the pid of a launcher that --run started, so it is found through
    // /proc: the exe link must be this folder's Velto. Processes that have ended or whose link may
    // not be read set `error` and are passed over.
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      // Only the all-digit entries of /proc are processes; the check also keeps std::stoi from
      // throwing on names such as `meminfo`.
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::error_code error;
      const auto exe = std::filesystem::read_symlink(entry.path() / "exe", error);
      const pid_t pid = std::stoi(name);
      if (!error && exe == std::filesystem::path(folder() + "Velto") && pid != launcher_.pid()) return pid;
    }
    return -1;
  }

  // Must stay ahead of game_ and failing_: their initializers call folder(), which reads
  // launcher_, and members are built in the order they are declared.
  LauncherProcess launcher_{kWatch};
  std::string game_ = folder() + "games/star game.sh";
  std::string failing_ = folder() + "games/broken.sh";
  // -1 means none. The destructor signals only positive values, because kill with -1 would reach
  // every process the user may signal, and FindOtherLauncher also returns -1 when it finds
  // nothing.
  pid_t hidden_ = -1;
};

TEST_F(CommandLineDisplayTest, UnknownAndHostileIdsExitWithStatus2) {
  for (const std::string& id : std::vector<std::string>{"9", "-4", "--list", "4'", "4\"", "4\nrun 4",
                                                        "$(touch " + folder() + "x)", ""}) {
    SCOPED_TRACE(id);
    for (const char* action : {"--run", "--stop"}) {
      const auto run = Velto({action, id});
      EXPECT_EQ(run.status, 2);
      EXPECT_NE(run.err.find("no game with id"), std::string::npos) << run.err;
    }
  }
  // This file would exist had a shell expanded the `$(touch ...)` id.
  EXPECT_FALSE(Exists(folder() + "x"));
  EXPECT_FALSE(Exists(folder() + "games/ran"));
  EXPECT_EQ(FindOtherLauncher(), -1) << "no launcher started for an unknown game";
}

TEST_F(CommandLineDisplayTest, WithoutALauncherRunStartsOneInTheTray) {
  auto list = Velto({"--list"});
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out, "4\tStar\tstopped\t10\n5\tGone\tstopped\t0\n6\tBroken\tstopped\t0\n");
  EXPECT_EQ(Velto({"--stop", "4"}).status, 1) << "nothing runs";

  const auto run = Velto({"--run", "4"});
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(WaitFor([&] { return Exists(folder() + "games/ran"); }, 30s));
  // Stored before the assert, so the destructor ends that launcher even when a later check fails
  // the test.
  hidden_ = FindOtherLauncher();
  ASSERT_GT(hidden_, 0) << "the launcher came up";
  // The fixture's launcher_ is not started in this test, so the mark comes from the page of the
  // launcher that --run brought up.
  EXPECT_TRUE(launcher_.WaitResultContains("running", "4")) << "the page marks it running";
  EXPECT_TRUE(launcher_test::FindWindows(hidden_, "星岚", 1000, 600).empty() ||
              launcher_test::WindowState(launcher_test::FindWindows(hidden_, "星岚", 1000, 600)[0]) !=
                  "Normal")
      << "the launcher stays in the tray";
  EXPECT_EQ(Velto({"--list"}).out, "4\tStar\trunning\t10\n5\tGone\tstopped\t0\n6\tBroken\tstopped\t0\n");
  ::sleep(2);
  const auto stop = Velto({"--stop", "4"});
  EXPECT_EQ(stop.status, 0) << stop.err;
  EXPECT_TRUE(WaitFor([&] { return !PlayTime().empty() && PlayTime() != "10"; }, 20s))
      << "play time up to the stop is kept: " << PlayTime();
  EXPECT_EQ(common::ReadIniString("LastRunId", "ids", folder() + "GameData.ini"), "4") << "the recent row";
  EXPECT_NE(LogText().find("started"), std::string::npos) << "the game's output is in its log";
}

TEST_F(CommandLineDisplayTest, WithARunningLauncherRunIsAClick) {
  launcher_.Start();
  // The page script writes `none` when nothing runs, so a non-empty value means that the script is
  // up and its alert hook in place.
  ASSERT_NE(launcher_.WaitResult("running"), "");
  const auto run = Velto({"--run", "4"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(launcher_.WaitResultContains("running", "4"));
  EXPECT_EQ(FindOtherLauncher(), -1) << "the running launcher started it";
  EXPECT_EQ(Velto({"--run", "4"}).status, 0) << "already running: no second copy";
  EXPECT_EQ(Velto({"--list"}).out, "4\tStar\trunning\t10\n5\tGone\tstopped\t0\n6\tBroken\tstopped\t0\n");

  const auto gone = Velto({"--run", "5"});
  EXPECT_EQ(gone.status, 1);
  EXPECT_NE(gone.err.find(kMissing), std::string::npos) << gone.err;
  EXPECT_TRUE(launcher_.WaitResultContains("alerts", kMissing)) << "the window tells it as after a click";

  // A start that fails at once: told by the window, the recent row put back.
  const auto failing = Velto({"--run", "6"});
  // Status 0 covers the start alone; the script's own exit status 1 comes later and reaches the
  // player through the window's alert.
  EXPECT_EQ(failing.status, 0) << "it started: " << failing.err;
  EXPECT_TRUE(launcher_.WaitResultContains("alerts", "broken", 20s)) << launcher_.Result("alerts");
  // Game 4 ran before this one and left LastRunId at 4, so 4 is the value to return to.
  EXPECT_TRUE(WaitFor(
      [&] { return common::ReadIniString("LastRunId", "ids", folder() + "GameData.ini") == "4"; }, 10s))
      << common::ReadIniString("LastRunId", "ids", folder() + "GameData.ini");

  const auto stop = Velto({"--stop", "4"});
  EXPECT_EQ(stop.status, 0) << stop.err;
  EXPECT_TRUE(launcher_.WaitResultContains("running", "none", 15s));
  EXPECT_EQ(Velto({"--stop", "4"}).status, 1) << "it no longer runs";
  EXPECT_NE(LogText().find("started"), std::string::npos) << "the game's output is in its log";
}

// "创建桌面快捷方式" from the game's menu: an entry of the applications menu
// that runs this launcher's `--run ID` with a copy of the game's picture,
// which goes when the game is removed.
TEST_F(CommandLineDisplayTest, ADesktopShortcutRunsTheGameAndGoesWithIt) {
  const std::string data = launcher_.config() / "data";
  const std::string entry = data + "/applications/com.tavoro.Velto.Game4.desktop";
  std::filesystem::create_directories(folder() + "GamePic");
  WriteFile(folder() + "GamePic/4.png", "picture of 4");
  std::string library = common::ReadIniString("GameData", "Data", folder() + "GameData.ini");
  // 13 is the length of `"Name":"Star"`, so exactly that pair is replaced and the Img field
  // follows it.
  library.replace(library.find("\"Name\":\"Star\""), 13, "\"Name\":\"Star\",\"Img\":\"GamePic/4.png\"");
  common::WriteIniString("GameData", "Data", library, folder() + "GameData.ini");

  launcher_.Start();
  ASSERT_NE(launcher_.WaitResult("running"), "");
  launcher_.Tell("shortcut", "4");
  ASSERT_TRUE(launcher_.WaitResultContains("alerts", "已在应用程序菜单中创建快捷方式。"))
      << launcher_.Result("alerts");
  ASSERT_TRUE(Exists(entry));
  // The validator prints nothing for a valid entry. With stderr joined in, a missing tool also
  // fails the check through the shell's message.
  EXPECT_EQ(launcher_test::Shell("desktop-file-validate '" + entry + "' 2>&1"), "");
  g_autoptr(GKeyFile) file = g_key_file_new();
  ASSERT_TRUE(g_key_file_load_from_file(file, entry.c_str(), G_KEY_FILE_NONE, nullptr));
  g_autofree gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
  g_autofree gchar* icon = g_key_file_get_string(file, "Desktop Entry", "Icon", nullptr);
  g_auto(GStrv) argv = nullptr;
  ASSERT_TRUE(g_shell_parse_argv(exec, nullptr, &argv, nullptr)) << exec;
  ASSERT_EQ(g_strv_length(argv), 3u) << exec;
  EXPECT_EQ(std::string(argv[0]), folder() + "Velto");
  EXPECT_EQ(std::string(argv[1]) + " " + argv[2], "--run 4");
  EXPECT_EQ(ReadFile(icon), "picture of 4");

  // Run as the desktop runs it: the launcher starts the game, as a click.
  const auto run = Velto({argv[1], argv[2]});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(launcher_.WaitResultContains("running", "4"));
  EXPECT_EQ(Velto({"--stop", "4"}).status, 0);

  launcher_.Tell("remove", "4");
  // The page sets `removed` after DelGame has returned, so the files are looked at only after that
  // call.
  ASSERT_NE(launcher_.WaitResult("removed"), "");
  EXPECT_FALSE(Exists(entry)) << "the shortcut goes with the game";
  EXPECT_FALSE(Exists(icon));
}

}  // namespace
