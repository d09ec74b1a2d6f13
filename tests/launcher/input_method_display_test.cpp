// Typing into the main page under each input method a player may have:
// none (GTK then picks XIM for a Chinese locale, with no XIM server), XIM
// served by Fcitx 5, IBus and Fcitx 5 through their GTK modules. Latin keys
// reach the search and filter the grid; where the row has a pinyin engine,
// Chinese committed from it reaches the search and the rename box. After the
// keystrokes the window must show the change: a page that takes keys but is
// no longer painted (the view's window turned native by XIM) fails there.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/ini_file.h"
#include "tests/launcher/display_fixture.h"
#include "tests/launcher/launcher_process.h"
#include "tests/launcher/page_driver.h"

extern char** environ;

namespace {

using launcher_test::LauncherProcess;
using launcher_test::Shell;
using launcher_test::WaitFor;
using namespace std::chrono_literals;

bool Installed(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

// An input-method program of the test, with a home of its own, ended with
// its whole process group (the engines and helpers it starts).
class InputMethodServer {
 public:
  enum Kind { kNone, kIbus, kFcitx };

  explicit InputMethodServer(Kind kind) : kind_(kind) {}
  ~InputMethodServer() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    if (!WaitFor([&] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; }, 5s)) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // What is not installed for this kind ("" when all is).
  std::string Missing() const {
    if (kind_ == kIbus) {
      if (!Installed("/usr/bin/ibus-daemon")) return "ibus";
      if (!Installed("/usr/libexec/ibus-engine-libpinyin")) return "ibus-libpinyin";
    }
    if (kind_ == kFcitx) {
      if (!Installed("/usr/bin/fcitx5")) return "fcitx5";
      if (!std::filesystem::exists("/usr/share/fcitx5/inputmethod/pinyin.conf"))
        return "fcitx5-chinese-addons";
    }
    return "";
  }

  // Starts the program and waits until it serves clients.
  bool Start() {
    const std::string home = home_.path();
    std::vector<std::string> args;
    if (kind_ == kIbus) {
      args = {"/usr/bin/ibus-daemon", "--panel=disable", "--emoji-extension=disable",
              "--config=/usr/libexec/ibus-memconf", "--address=" + IbusAddress()};
    } else if (kind_ == kFcitx) {
      // Pinyin beside the keyboard; the first keys go to the keyboard.
      std::filesystem::create_directories(home + "/.config/fcitx5");
      std::ofstream(home + "/.config/fcitx5/profile")
          << "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=pinyin\n\n"
             "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
             "[Groups/0/Items/1]\nName=pinyin\nLayout=\n\n[GroupOrder]\n0=Default\n";
      args = {"/usr/bin/fcitx5", "-D", "--disable=classicui,notificationitem,kimpanel"};
    } else {
      return true;
    }
    std::vector<std::string> env{"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                                 "XDG_DATA_HOME=" + home + "/.local/share",
                                 "XDG_CACHE_HOME=" + home + "/.cache", "LANG=zh_CN.UTF-8"};
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('=') + 1);
      if (name == "HOME=" || name.rfind("XDG_", 0) == 0 || name.rfind("LANG", 0) == 0 ||
          name.rfind("LC_", 0) == 0)
        continue;
      env.push_back(entry);
    }
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    const std::string log = home + "/server.log";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    if (::posix_spawn(&pid_, argv[0], &files, &attr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    if (pid_ <= 0) return false;
    if (kind_ == kIbus) return WaitFor([&] { return !Shell(Ibus("list-engine")).empty(); }, 30s);
    // Serving D-Bus clients and X clients (XIM). Asked without fcitx5-remote,
    // which would have the bus start another Fcitx meanwhile.
    return WaitFor(
        [&] {
          return Shell(
                     "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                     "org.freedesktop.DBus.NameHasOwner string:org.fcitx.Fcitx5")
                         .find("boolean true") != std::string::npos &&
                 Shell("xprop -root XIM_SERVERS").find("@server=fcitx") != std::string::npos;
        },
        30s);
  }

  // Switches the focused field to the pinyin engine.
  bool Pinyin() const {
    if (kind_ == kIbus) {
      Shell(Ibus("engine libpinyin"));
      return WaitFor([&] { return Shell(Ibus("engine")) == "libpinyin\n"; }, 10s);
    }
    Shell("fcitx5-remote -o");
    return WaitFor([&] { return Shell("fcitx5-remote") == "2\n"; }, 10s);
  }

  std::string IbusAddress() const { return "unix:path=" + home_.path() + "/ibus-socket"; }
  std::string Log() const { return Shell("cat " + home_.path() + "/server.log"); }

 private:
  std::string Ibus(const std::string& command) const {
    return "IBUS_ADDRESS=" + IbusAddress() + " ibus " + command;
  }

  Kind kind_;
  testing_support::TempDir home_;
  pid_t pid_ = -1;
};

// GTK's input-method modules as on a machine with no input-method framework
// installed: the system's list without IBus and Fcitx. GTK then chooses by
// the locale: XIM for Chinese, its simple context for English.
std::string ModulesWithoutFrameworks(const std::string& folder) {
  std::ifstream in(VELTO_GTK_IM_MODULE_CACHE);
  std::ofstream out(folder + "/immodules.cache");
  std::string line, module;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '"' && line.find(".so\"") != std::string::npos) module = line;
    const bool framework =
        module.find("im-ibus") != std::string::npos || module.find("im-fcitx") != std::string::npos;
    if (!framework) out << line << "\n";
  }
  return folder + "/immodules.cache";
}

struct Row {
  const char* name;
  const char* lang;
  InputMethodServer::Kind server;
  const char* module;     // GTK_IM_MODULE ("" : GTK's choice)
  const char* modifiers;  // XMODIFIERS, the XIM server
};

std::ostream& operator<<(std::ostream& out, const Row& row) { return out << row.name; }

class InputMethodDisplayTest : public launcher_test::DisplayFixture,
                               public testing::WithParamInterface<Row> {};

TEST_P(InputMethodDisplayTest, TypedAndCommittedTextReachesTheSearchAndRenameAndIsDrawn) {
  const Row& row = GetParam();
  InputMethodServer server(row.server);
  if (const std::string missing = server.Missing(); !missing.empty())
    GTEST_SKIP() << "Debian package " << missing << " is not installed (scripts/setup test installs it)";
  ASSERT_NE(std::string(std::setlocale(LC_ALL, row.lang) ? "yes" : ""), "")
      << row.lang << " is not generated (scripts/setup test generates it)";
  std::setlocale(LC_ALL, "C");
  ASSERT_TRUE(server.Start()) << server.Log();

  LauncherProcess launcher(launcher_test::kPageDriverScript);
  const std::string dir = launcher.folder().path() + "/";
  common::WriteIniString("system", "setup", "false", dir + "config.ini");
  common::WriteIniString("system", "showAutoRun", "false", dir + "config.ini");
  launcher.AddEnv(std::string("LANG=") + row.lang);
  launcher.AddEnv(std::string("GTK_IM_MODULE=") + row.module);
  launcher.AddEnv(std::string("XMODIFIERS=") + row.modifiers);
  if (row.server == InputMethodServer::kNone)
    launcher.AddEnv("GTK_IM_MODULE_FILE=" + ModulesWithoutFrameworks(launcher.config().path()));
  if (row.server == InputMethodServer::kIbus) launcher.AddEnv("IBUS_ADDRESS=" + server.IbusAddress());
  launcher.Start();

  launcher_test::PageDriver page(launcher);
  auto run = [&](const std::string& statement) { return page.Do(statement); };
  ASSERT_EQ(run("var names = ['星际远征', '星级酒店', '极速狂飙', 'Star Wars'];"
                "for (var i = 0; i < names.length; i++) AddMethod('/g/' + i, '1', names[i]);"
                " $('#sortable2 li').length"),
            "4");
  const std::string window = launcher_test::MainWindow(launcher.pid());
  ASSERT_FALSE(window.empty());
  Shell("xdotool mousemove 0 0");
  const std::string shown =
      "$('#sortable2 li:visible').map(function () { return $(this).text(); }).get().join(',')";
  const std::string field = "$('#SearchGame').val()";
  // The window as drawn, a few frames after the page's last change.
  int shotCount = 0;
  auto shot = [&] {
    std::this_thread::sleep_for(700ms);
    const std::string file = dir + "shot" + std::to_string(++shotCount) + ".png";
    Shell("import -window " + window + " " + file);
    return file;
  };
  // The screenshots of the README, when asked for.
  auto keep = [&](const std::string& file, const std::string& what) {
    if (const char* shots = std::getenv("VELTO_SCREENSHOT_DIR"))
      Shell("cp " + file + " " + shots + "/launcher-input-method-" + row.name + "-" + what + ".png");
  };
  auto differingPixels = [&](const std::string& a, const std::string& b) {
    return std::atoi(Shell("compare -metric AE " + a + " " + b + " null: 2>&1 | cat").c_str());
  };
  auto type = [&](const std::string& keys) {
    Shell("xdotool windowactivate --sync " + window + " type --delay 120 '" + keys + "'");
  };
  auto key = [&](const std::string& keys) {
    Shell("xdotool windowactivate --sync " + window + " key --delay 120 " + keys);
  };

  // Latin keys into the search.
  const std::string whole = shot();
  type("xj");
  EXPECT_TRUE(WaitFor([&] { return run(shown) == "星级酒店,星际远征"; })) << run(shown);
  EXPECT_EQ(run(field), "xj");
  const std::string filtered = shot();
  keep(filtered, "latin");
  EXPECT_GT(differingPixels(whole, filtered), 1000) << "the filtered grid is not on screen";
  key("Escape");
  ASSERT_TRUE(
      WaitFor([&] { return run(field) == "(empty)" && run(shown).find("极速狂飙") != std::string::npos; }));
  if (row.server == InputMethodServer::kNone) return;

  // Chinese from the pinyin engine: "xingji" and the first candidate.
  const std::string isChinese = "/^[\\u4e00-\\u9fff]+$/.test(" + field + ")";
  ASSERT_EQ(run("$('#SearchGame').focus(); 'focused'"), "focused");
  ASSERT_TRUE(server.Pinyin()) << server.Log();
  type("xingji");
  key("space");
  ASSERT_TRUE(WaitFor([&] { return run(isChinese) == "true"; })) << run(field);
  const std::string expected =
      "names.filter(function (n) { return n.indexOf(" + field + ") >= 0; }).reverse().join(',')";
  EXPECT_TRUE(WaitFor([&] { return run(shown) == run(expected) && run(expected) != "(empty)"; }))
      << run(field) << ": " << run(shown);
  const std::string chinese = shot();
  keep(chinese, "pinyin");
  EXPECT_GT(differingPixels(whole, chinese), 1000) << "the Chinese search is not on screen";

  // The same into the rename box; Enter then renames the game.
  key("Escape");
  ASSERT_EQ(run("$('#SearchGame').val(''); applySearch(''); ReName_Page('1', ''); "
                "document.activeElement.id"),
            "NewGameName");
  const std::string before = shot();
  type("xingji");
  key("space");
  ASSERT_TRUE(WaitFor([&] { return run("/^[\\u4e00-\\u9fff]+$/.test($('#NewGameName').val())") == "true"; }))
      << run("$('#NewGameName').val()");
  const std::string typed = run("$('#NewGameName').val()");
  EXPECT_GT(differingPixels(before, shot()), 100) << "the rename box's text is not on screen";
  key("Return");
  EXPECT_TRUE(WaitFor([&] { return run("gameRecord('1').Name") == typed; })) << run("gameRecord('1').Name");
}

INSTANTIATE_TEST_SUITE_P(
    EveryInputMethod, InputMethodDisplayTest,
    testing::Values(Row{"NoInputMethodChinese", "zh_CN.UTF-8", InputMethodServer::kNone, "", ""},
                    Row{"NoInputMethodEnglish", "en_US.UTF-8", InputMethodServer::kNone, "", ""},
                    Row{"XimServedByFcitx5", "zh_CN.UTF-8", InputMethodServer::kFcitx, "xim", "@im=fcitx"},
                    Row{"IBus", "zh_CN.UTF-8", InputMethodServer::kIbus, "ibus", ""},
                    Row{"Fcitx5", "zh_CN.UTF-8", InputMethodServer::kFcitx, "fcitx", ""}),
    [](const testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

}  // namespace
