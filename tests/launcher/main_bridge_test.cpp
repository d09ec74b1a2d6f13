// The main window's and the settings window's bridges, called the way the
// pages call them (names, argument counts and kinds), over fake window
// operations and a fake page.
#include "launcher/main_bridge.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "launcher/folder_scan.h"
#include "launcher/settings_bridge.h"
#include "launcher/updater_fetch.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "product/start_failure_text.h"
#include "tests/services/http_test_server.h"
#include "tests/support/temp_dir.h"
#include "webhost/services/program_runner.h"

namespace {

using common::PageArg;
using testing_support::Exists;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::WriteFile;
using webhost::CallError;
using webhost::MethodResult;
using webhost::ScriptValue;

// Equality takes in the kind of each argument as well as its value, so an int32_t 1 and the string
// "1" do not match. Expected calls have to be built with the exact kinds.
struct PageCall {
  std::string name;
  std::vector<PageArg> args;
  bool operator==(const PageCall&) const = default;
};

class FakePage : public common::PageCaller {
 public:
  // The call is recorded before the hook runs, so a hook already finds it in `calls`. The hook
  // gets a reference into that vector and must not cause another page call, which could move the
  // element away.
  bool CallPageFunction(const std::string& name, const std::vector<PageArg>& args) override {
    calls.push_back({name, args});
    if (onCall) onCall(calls.back());
    return true;
  }
  std::vector<PageCall> calls;
  // Stands in for the page's own script. Left empty, a call is recorded and has no other effect.
  std::function<void(const PageCall&)> onCall;
};

// The operations write to one shared log, so a test can compare their order across different kinds
// of operation. Nothing here blocks, not even the settings window.
class FakeWindow : public launcher::MainWindowActions {
 public:
  void LoadPage(const std::string& url) override { log.push_back("load " + url); }
  void Minimize() override { log.push_back("minimize"); }
  void Hide() override { log.push_back("hide"); }
  void Close() override { log.push_back("close"); }
  void RunSettingsWindow() override { log.push_back("settings"); }
  void OpenGamePlugin() override { log.push_back("plugin"); }
  void EndForUpdate() override { log.push_back("end"); }
  // Each filter name is followed by a semicolon, so filters "A" and "B" are logged as "pick A;B;".
  // The whole request is kept in `lastPick`, where tests read the title and the starting folder.
  std::string PickFile(const launcher::FilePick& pick) override {
    std::string names;
    for (const auto& f : pick.filters) names += f.name + ";";
    log.push_back("pick " + names);
    lastPick = pick;
    return picked;
  }
  std::string PickFolder() override {
    log.push_back("pick folder");
    return picked;
  }
  std::vector<std::string> log;
  launcher::FilePick lastPick;
  // The answer of both choosers. It stays until set again, so a test sets it before the call;
  // empty stands for a cancelled chooser.
  std::string picked;
};

std::string PortOf(const std::string& url) {
  std::string rest = url.substr(url.rfind(':') + 1);
  return rest.substr(0, rest.find('/'));
}

// The empty text is wrapped in std::string and the number in int32_t because page calls are
// compared by kind too.
PageCall Alert(const std::string& text) { return {"AlertBox", {text, std::string(), int32_t{1}}}; }
// The path comes first and the name last. A dropped file has an empty name, while a game from the
// registry import brings its own.
PageCall Add(const std::string& path, const std::string& name) {
  return {"AddMethod", {path, std::string("1"), name}};
}

class MainBridgeTest : public ::testing::Test {
 protected:
  // The config home points into a temporary folder, so the autostart entry is not written to the
  // real account. Port 9 on the loopback address is where an updater fetch goes unless a test
  // starts a server and overrides the port.
  MainBridgeTest()
      : configEnv_("XDG_CONFIG_HOME", config_.path()),
        toolsHost_("VELTO_TOOLS_HOST", "127.0.0.1"),
        toolsPort_("VELTO_TOOLS_PORT", "9") {
    // The override comes before the table is built. It is just a path: no program file is created
    // there, and the tests compare against the name "Velto" and this folder.
    common::OverrideModulePathForTesting(program_ / "Velto");
    launcher::MainBridgeSetup setup{&window_, &slot_, launcher::SettingsStore(folder()), folder(), ""};
    table_ = launcher::BuildMainWindowTable(setup);
  }
  // The override does not belong to the fixture's members, so it has to be undone by hand.
  // Otherwise it would go on naming a folder that is deleted with this test.
  ~MainBridgeTest() override { common::OverrideModulePathForTesting(""); }

  // The slash at the end is part of the value: GetAppPath is expected to return the folder in this
  // form.
  std::string folder() const { return program_.path() + "/"; }

  // Goes through the table's own dispatch, so argument counts are checked as for a real page call.
  // It returns the raw outcome for tests that expect an error, and hands over `page_` as the
  // calling page.
  webhost::CallOutcome Invoke(const std::string& name, std::vector<ScriptValue> args = {}) {
    return table_->Invoke(name, args, {0, 0, page_});
  }
  // For calls that should succeed. The check does not stop the test, so a failed call is reported
  // with its name and message and the comparison after it still runs.
  MethodResult Call(const std::string& name, std::vector<ScriptValue> args = {}) {
    auto out = Invoke(name, std::move(args));
    EXPECT_TRUE(out.Ok()) << name << ": " << out.message;
    return out.result;
  }
  // Until this has run, the bridge has no page to call back, and alerts and added games are not
  // seen by `page_`. Tests that expect page calls start with it.
  void Register() { Call("SetCallBack", {ScriptValue::Document()}); }
  static ScriptValue Str(const std::string& s) { return ScriptValue::String(s); }

  TempDir program_, config_;
  // Members are initialized in the order they are declared, so these must come after `config_`,
  // whose path the first one takes.
  ScopedEnv configEnv_, toolsHost_, toolsPort_;
  FakeWindow window_;
  launcher::PageSlot slot_;
  std::shared_ptr<FakePage> page_ = std::make_shared<FakePage>();
  // Declared after `window_` and `slot_`, to which its setup holds pointers, so it is destroyed
  // before them.
  std::shared_ptr<webhost::MethodTable> table_;
};

TEST_F(MainBridgeTest, HasItsMethodsInDispatchOrder) {
  // The whole list is compared, so adding, removing or moving a method fails here until the list
  // is changed to match.
  EXPECT_EQ(table_->Names(), (std::vector<std::string>{"SetCallBack",
                                                       "GetAppPath",
                                                       "GetAppName",
                                                       "GetResPath",
                                                       "GetConfigString",
                                                       "SetConfigString",
                                                       "OpenPage",
                                                       "DeleteFile",
                                                       "CopyFile",
                                                       "RunExe",
                                                       "web_SaveIcon",
                                                       "web_FindFolder",
                                                       "web_ChangePic",
                                                       "web_OpenSetWnd",
                                                       "web_UpdateBegin",
                                                       "web_GetClientVersion",
                                                       "web_SetAutoRun",
                                                       "web_RegInit",
                                                       "OpenGamePlugin",
                                                       "web_MinWindow",
                                                       "web_CloseWindow",
                                                       "web_HideWindow",
                                                       "web_GetGameName",
                                                       "web_KeepDamagedData",
                                                       "web_RunGame",
                                                       "web_GameRunning",
                                                       "web_StopGame",
                                                       "web_GameLog",
                                                       "web_CopyGameCommand",
                                                       "web_CreateShortcut",
                                                       "web_RemoveShortcut",
                                                       "web_CheckLaunch",
                                                       "web_LaunchDefaults",
                                                       "web_PickGameFolder",
                                                       "web_ScanFolder",
                                                       "web_CancelFolderScan",
                                                       "web_FindOtherLaunchers",
                                                       "web_ImportEntry",
                                                       "web_ReadPlayLog",
                                                       "web_NewGamePrefix",
                                                       "web_PrepareGame",
                                                       "web_PreparingGames",
                                                       "web_OwnPrefix",
                                                       "web_ListRunners",
                                                       "web_PrefixTool",
                                                       "web_WinetricksInstalled",
                                                       "web_DeletePrefix"}));
  // The kind of the answer counts: this is an integer 0, which differs from the false that RunExe
  // gives.
  EXPECT_EQ(Call("SetCallBack", {ScriptValue::Document()}), MethodResult(int32_t{0}));
  // Wrong counts reach the script as errors; the handler does not run.
  EXPECT_EQ(Invoke("web_MinWindow", {Str("x")}).error, CallError::BadParamCount);
  // Too few and too many arguments are different errors: one of the three needed here is missing,
  // while web_MinWindow above was given one it does not take.
  EXPECT_EQ(Invoke("GetConfigString", {Str("a"), Str("b")}).error, CallError::ParamNotOptional);
  EXPECT_TRUE(window_.log.empty());
}

TEST_F(MainBridgeTest, ProgramPathsNamesAndVersion) {
  const std::string exe = program_ / "Velto";
  // 1 asks for the program file itself; 0 and 2 both give its folder with the closing slash.
  EXPECT_EQ(Call("GetAppPath", {ScriptValue::Number(1)}), MethodResult(exe));
  EXPECT_EQ(Call("GetAppPath", {ScriptValue::Number(0)}), MethodResult(folder()));
  EXPECT_EQ(Call("GetAppPath", {ScriptValue::Number(2)}), MethodResult(folder()));
  EXPECT_EQ(Call("GetAppName"), MethodResult(std::string("Velto")));
  // This address carries just the program's file name, unlike the one OpenPage loads, which holds
  // the full path.
  EXPECT_EQ(Call("GetResPath", {Str("JPG/#153")}), MethodResult(std::string("res://Velto/JPG/#153")));
  EXPECT_EQ(Call("web_GetClientVersion"), MethodResult(std::string("V1.0.5")));
}

TEST_F(MainBridgeTest, AnEmptyFileMeansGameDataHereAndConfigInTheSettingsWindow) {
  // The same section and key get a different value in each file, so the answer shows which file an
  // empty name was taken to mean.
  common::WriteIniString("system", "run", "from-game-data", program_ / "GameData.ini");
  common::WriteIniString("system", "run", "from-config", program_ / "config.ini");
  EXPECT_EQ(Call("GetConfigString", {Str("system"), Str("run"), Str("")}),
            MethodResult(std::string("from-game-data")));
  EXPECT_EQ(Call("GetConfigString", {Str("system"), Str("run"), Str(program_ / "config.ini")}),
            MethodResult(std::string("from-config")));
  // A missing key reads as an empty string and is not an error.
  EXPECT_EQ(Call("GetConfigString", {Str("system"), Str("none"), Str("")}), MethodResult(std::string()));
  EXPECT_EQ(Call("SetConfigString", {Str("GameId"), Str("ids"), Str("1,2"), Str("")}),
            MethodResult(int32_t{1}));
  // Read straight from the file and not through the bridge, so a wrong choice of file cannot hide
  // behind a matching read.
  EXPECT_EQ(common::ReadIniString("GameId", "ids", program_ / "GameData.ini"), "1,2");
  EXPECT_EQ(Call("SetConfigString", {Str("a"), Str("b"), Str("c"), Str(program_ / "no/such/folder.ini")}),
            MethodResult(int32_t{0}))
      << "a write that did not land is reported";

  bool closed = false;
  // Built over the same folder as the main table, so the two tables see the same pair of files and
  // differ in which one an empty name selects.
  auto settings =
      launcher::BuildSettingsWindowTable(launcher::SettingsStore(folder()), [&] { closed = true; });
  EXPECT_EQ(settings->Names(), (std::vector<std::string>{"GetAppPath", "GetAppName", "GetConfigString",
                                                         "SetConfigString", "CloseWindow", "web_SetAutoRun",
                                                         "web_ListRunners", "web_SwitchPrograms"}));
  auto read = settings->Invoke("GetConfigString", {Str("system"), Str("run"), Str("")}, {});
  EXPECT_EQ(read.result, MethodResult(std::string("from-config")));
  settings->Invoke("SetConfigString", {Str("system"), Str("exit"), Str("2"), Str("")}, {});
  EXPECT_EQ(common::ReadIniString("system", "exit", program_ / "config.ini"), "2");
  // Checked just before CloseWindow, so that the true afterwards can come from that call alone.
  EXPECT_FALSE(closed);
  EXPECT_TRUE(settings->Invoke("CloseWindow", {}, {}).Ok());
  EXPECT_TRUE(closed);
}

TEST_F(MainBridgeTest, WindowOperationsReachTheWindow) {
  Call("OpenPage", {Str("136")});
  Call("web_MinWindow");
  Call("web_HideWindow");
  EXPECT_EQ(Call("web_OpenSetWnd"), MethodResult(true));
  // Called twice to show that the second request reaches the window as well; the log below holds
  // "plugin" two times.
  EXPECT_EQ(Call("OpenGamePlugin"), MethodResult(true));
  EXPECT_EQ(Call("OpenGamePlugin"), MethodResult(true));
  Call("web_CloseWindow");
  // Comparing the complete log also proves that no operation ran twice or out of turn. The program
  // path begins with a slash, so the loaded address has three slashes after "res:".
  EXPECT_EQ(window_.log, (std::vector<std::string>{"load res://" + (program_ / "Velto") + "/136", "minimize",
                                                   "hide", "settings", "plugin", "plugin", "close"}));
}

TEST_F(MainBridgeTest, FilesAndPrograms) {
  WriteFile(program_ / "a.txt", "a");
  // Success is tested as anything but 0, so no particular success value is fixed here.
  EXPECT_NE(Call("CopyFile", {Str(program_ / "a.txt"), Str(program_ / "b.txt")}), MethodResult(int32_t{0}));
  EXPECT_EQ(testing_support::ReadFile(program_ / "b.txt"), "a");
  EXPECT_EQ(Call("CopyFile", {Str(program_ / "none"), Str(program_ / "c.txt")}), MethodResult(int32_t{0}));
  EXPECT_NE(Call("DeleteFile", {Str(program_ / "b.txt")}), MethodResult(int32_t{0}));
  EXPECT_FALSE(Exists(program_ / "b.txt"));
  // The second delete fails because the file is already gone, and it answers 0 without an
  // exception.
  EXPECT_EQ(Call("DeleteFile", {Str(program_ / "b.txt")}), MethodResult(int32_t{0}));

  // A start that did not happen is told once, by its cause, and is false.
  Register();
  // The folder exists and the file does not, which is a plain failed start. A path with no folder
  // at all takes the exception route further down.
  EXPECT_EQ(Call("RunExe", {Str(program_ / "missing.exe")}), MethodResult(false));
  EXPECT_EQ(page_->calls, std::vector<PageCall>{Alert("文件或目录不存在，请重新设置！")});
  page_->calls.clear();
  // The file is written without execute permission. The same file starts once the mode is changed,
  // so permission is the sole difference between the two answers.
  WriteFile(program_ / "run.sh", "#!/bin/sh\nexit 0\n");
  EXPECT_EQ(Call("RunExe", {Str(program_ / "run.sh")}), MethodResult(false)) << "no execute permission";
  EXPECT_EQ(page_->calls,
            std::vector<PageCall>{Alert(common::StartFailureMessage(services::StartError::NotExecutable))});
  page_->calls.clear();
  ::chmod((program_ / "run.sh").c_str(), 0755);
  EXPECT_EQ(Call("RunExe", {Str(program_ / "run.sh")}), MethodResult(true));
  EXPECT_TRUE(page_->calls.empty());
  // No folder to start in: the script sees an exception, the user nothing.
  for (const char* method : {"RunExe", "web_RunGame"}) {
    // RunExe takes the path alone, web_RunGame takes three arguments with the path second. Both
    // must fail with the same message.
    const auto called = method == std::string("RunExe")
                            ? Invoke(method, {Str("game.exe")})
                            : Invoke(method, {Str("4"), Str("game.exe"), Str("")});
    EXPECT_EQ(called.error, CallError::Exception) << method;
    EXPECT_EQ(called.message, "path has no folder: game.exe") << method;
  }
  EXPECT_TRUE(page_->calls.empty());
}

TEST_F(MainBridgeTest, GameNamesOfDesktopEntries) {
  WriteFile(program_ / "xeyes-game.desktop",
            "[Desktop Entry]\nType=Application\nName=Eyes Game\nName[zh_CN]=眼睛\nExec=true\n");
  WriteFile(program_ / "link.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.com\n");
  WriteFile(program_ / "star.exe", "MZ");
  // The entry has a Chinese name too. Fixing the language to C makes the plain Name the expected
  // one whatever the language of the machine running the test.
  ScopedEnv language("LANGUAGE", "C");
  ScopedEnv messages("LC_ALL", "C");
  // A link entry, a missing file and an .exe give an empty name and not an error, so the page can
  // tell "no name" by the empty string.
  for (const auto& [path, name] : std::vector<std::pair<std::string, std::string>>{
           {program_ / "xeyes-game.desktop", "Eyes Game"},
           {program_ / "link.desktop", ""},  // not an application
           {program_ / "none.desktop", ""},
           {program_ / "star.exe", ""}}) {
    EXPECT_EQ(Call("web_GetGameName", {Str(path)}), MethodResult(name)) << path;
  }
}

TEST_F(MainBridgeTest, FindFolderAcceptsGamesAndAlertsOtherwise) {
  Register();
  WriteFile(program_ / "notes.txt", "x");
  ::mkfifo((program_ / "Pipe.exe").c_str(), 0644);
  ::mkdir((program_ / "Folder.exe").c_str(), 0755);
  // The /games and /apps paths are not created by this test and are taken by their names. The pipe
  // and the folder do exist and are refused despite ending in ".exe".
  struct {
    std::string picked;
    std::string result;
    bool alert;
  } cases[] = {
      {program_ / "Pipe.exe", "", true},  // named as a game, no program
      {program_ / "Folder.exe", "", true},
      {"/games/SPACE.EXE", "/games/SPACE.EXE", false},  // returned as picked
      {"/games/Race.Exe", "/games/Race.Exe", false},
      {"/games/a.exe.bak", "/games/a.exe.bak", false},  // ".exe" anywhere
      {"/apps/game.desktop", "/apps/game.desktop", false},
      {program_ / "notes.txt", "", true},
      {"", "", false},  // cancelled
  };
  for (const auto& c : cases) {
    // Recorded calls add up, so they are cleared for each case; otherwise an earlier alert would
    // be counted again.
    page_->calls.clear();
    window_.picked = c.picked;
    EXPECT_EQ(Call("web_FindFolder"), MethodResult(c.result)) << c.picked;
    // A cancel and a refusal both return an empty string. The alert is what sets them apart.
    EXPECT_EQ(page_->calls, c.alert ? std::vector<PageCall>{Alert("文件格式不正确，请添加.exe文件。")}
                                    : std::vector<PageCall>{})
        << c.picked;
  }
  EXPECT_EQ(window_.log.back(), "pick 游戏程序;全部文件(*.*);");
  EXPECT_EQ(window_.lastPick.title, "选择游戏程序");

  // The same text file that the game chooser refused above is returned here.
  window_.picked = program_ / "notes.txt";
  EXPECT_EQ(Call("web_ChangePic"), MethodResult(program_ / "notes.txt")) << "the choice is not checked";
  EXPECT_EQ(window_.log.back(), "pick 图片文件(*.PNG;*.JPG;*.ico);");
  EXPECT_EQ(window_.lastPick.title, "") << "the chooser's own title";
}

// The game chooser opens where a game was last picked from: the home folder
// until then and once that folder has gone; a cancel or a refused pick
// leaves the remembered folder as it was.
TEST_F(MainBridgeTest, GameChooserOpensWhereTheLastGameWasPicked) {
  Register();
  // The expected folder is asked from GLib and not written out, so the test holds for any account.
  const std::string home = g_get_home_dir();
  TempDir games;
  std::filesystem::create_directories(games / "Moon");
  std::filesystem::create_directories(games / "Docs");
  WriteFile(games / "Moon/Moon.exe", "MZ");
  WriteFile(games / "Docs/notes.txt", "x");
  // `opensIn` is the folder the chooser was given before that step's pick counted, so an effect
  // shows one step later: step two picks Moon.exe but still opens in the home folder, and step
  // three opens in Moon.
  struct {
    std::string picked;
    std::string opensIn;
  } steps[] = {
      {"", home},                                  // cancelled: nothing remembered
      {games / "Moon/Moon.exe", home},             // a game: its folder is remembered
      {games / "Docs/notes.txt", games / "Moon"},  // refused: not remembered
      {"", games / "Moon"},
  };
  for (const auto& s : steps) {
    window_.picked = s.picked;
    Call("web_FindFolder");
    EXPECT_EQ(window_.lastPick.folder, s.opensIn) << s.picked;
  }
  // The last step left Moon remembered, so removing it now leaves the remembered path pointing at
  // nothing.
  std::filesystem::remove_all(games / "Moon");
  window_.picked = "";
  Call("web_FindFolder");
  EXPECT_EQ(window_.lastPick.folder, home) << "the remembered folder has gone";
}

TEST_F(MainBridgeTest, PageCallsWaitForSetCallBack) {
  // SetCallBack is left out on purpose. The pick is refused as usual with an empty answer, but its
  // alert has no page to go to.
  window_.picked = "/x/readme.txt";
  EXPECT_EQ(Call("web_FindFolder"), MethodResult(std::string()));
  // A valid game by its name, so after SetCallBack this drop would have made an AddMethod call.
  launcher::OnDroppedFile("/x/game.exe", slot_);
  EXPECT_TRUE(page_->calls.empty());
}

TEST_F(MainBridgeTest, DroppedFilesBecomeGamesOrTheMessage) {
  Register();
  // Neither an .exe nor a .desktop file: it is the execute permission that makes it a game.
  WriteFile(program_ / "run.sh", "#!/bin/sh\n");
  ::chmod((program_ / "run.sh").c_str(), 0755);
  WriteFile(program_ / "readme.txt", "x");
  launcher::OnDroppedFile("/home/u/My Game/Start.Exe", slot_);
  launcher::OnDroppedFile(program_ / "run.sh", slot_);
  launcher::OnDroppedFile("/usr/share/applications/game.desktop", slot_);
  launcher::OnDroppedFile(program_ / "readme.txt", slot_);
  // Refused here, although the chooser accepts ".exe" anywhere in a name, such as "a.exe.bak".
  // Drops follow the stricter rule.
  launcher::OnDroppedFile("/home/u/a.exe.txt", slot_);
  launcher::OnDroppedFile("res:///opt/Velto/136", slot_);
  ::mkfifo((program_ / "Pipe.exe").c_str(), 0644);
  ::mkdir((program_ / "Folder.exe").c_str(), 0755);
  launcher::OnDroppedFile(program_ / "Pipe.exe", slot_);
  launcher::OnDroppedFile(program_ / "Folder.exe", slot_);
  const PageCall notAGame = Alert("文件格式不正确，请添加.exe文件。");
  // Eight drops give eight calls in the order of the drops: three added games, then five alerts.
  // The names are empty because a drop brings a path alone.
  EXPECT_EQ(page_->calls,
            (std::vector<PageCall>{Add("/home/u/My Game/Start.Exe", ""), Add(program_ / "run.sh", ""),
                                   Add("/usr/share/applications/game.desktop", ""), notAGame, notAGame,
                                   notAGame, notAGame, notAGame}));
}

// The page's AddMethod saving each game it is handed, as the main page
// does when the library can be read and written.
void SaveAddedGames(FakePage& page, const std::string& gameDataIni) {
  // The path is captured by value because the hook stays in the page after this function has
  // returned.
  page.onCall = [gameDataIni](const PageCall& call) {
    if (call.name != "AddMethod") return;
    std::string data = common::ReadIniString("GameData", "Data", gameDataIni);
    // The closing brace is swapped for a comma so that another entry can follow; empty data starts
    // a new object.
    data = data.empty() ? "{" : data.substr(0, data.size() - 1) + ",";
    // Counting colons gives an unused number, not a running one. With no data the id is Game0;
    // {"Game0":{"Path":"/g/space.exe"}} holds two colons, so the next is Game2.
    const std::string id = std::to_string(std::count(data.begin(), data.end(), ':'));
    data += "\"Game" + id + "\":{\"Path\":\"" + std::get<std::string>(call.args[0]) + "\"}}";
    common::WriteIniString("GameData", "Data", data, gameDataIni);
  };
}

TEST_F(MainBridgeTest, RegistryImportAddsEachGameOnceWithItsName) {
  Register();
  // The import drops the queue once the games are found saved. Without this hook the key would
  // stay, as the damaged library test shows.
  SaveAddedGames(*page_, program_ / "GameData.ini");
  {
    // The block ends this Registry before the bridge is called, and the check afterwards opens a
    // fresh one.
    platform::Registry registry;
    ASSERT_TRUE(registry.CreateKey(platform::LocalMachine, "Software\\Tavoro\\Velto\\addnew"));
    // The value's name is the game's name and its data is the path. The page calls are expected in
    // the order the values were written.
    registry.SetString(platform::LocalMachine, "Software\\Tavoro\\Velto\\addnew", "太空射击", "/g/space.exe");
    registry.SetString(platform::LocalMachine, "Software\\Tavoro\\Velto\\addnew", "Race", "/g/race.exe");
  }
  Call("web_RegInit");
  EXPECT_EQ(page_->calls,
            (std::vector<PageCall>{Add("/g/space.exe", "太空射击"), Add("/g/race.exe", "Race")}));
  EXPECT_FALSE(platform::Registry().KeyExists(platform::LocalMachine, "Software\\Tavoro\\Velto\\addnew"));
  page_->calls.clear();
  // The key is gone, so a second import finds nothing and the page is not told of the same games
  // again.
  Call("web_RegInit");
  EXPECT_TRUE(page_->calls.empty());
}

// A library the page cannot read: its text is kept in a side file (once for
// the same text), and the queued games stay queued.
TEST_F(MainBridgeTest, DamagedLibraryIsKeptAsideAndQueuedGamesStay) {
  Register();
  // The two closing braces of the object are missing. A second section follows, to show that the
  // whole file is kept and not just the broken value.
  const std::string damaged = "[GameData]\nData={\"Game1\":{\"Path\":\"/g/a.exe\"\n[GameId]\nids=1\n";
  WriteFile(program_ / "GameData.ini", damaged);
  const auto kept = Call("web_KeepDamagedData");
  const std::string name = std::get<std::string>(kept);
  // The answer is a bare file name inside the program folder. The test stops here if it is wrong,
  // since the next step reads the file of that name.
  ASSERT_TRUE(name.starts_with("GameData.ini.damaged-")) << name;
  EXPECT_EQ(testing_support::ReadFile(program_ / name), damaged);
  EXPECT_EQ(Call("web_KeepDamagedData"), kept) << "the same damage is kept once";

  {
    platform::Registry registry;
    ASSERT_TRUE(registry.CreateKey(platform::LocalMachine, "Software\\Tavoro\\Velto\\addnew"));
    // This path also stands in the damaged text, yet the game must stay queued: a mention in text
    // that cannot be read does not count as saved.
    registry.SetString(platform::LocalMachine, "Software\\Tavoro\\Velto\\addnew", "A", "/g/a.exe");
  }
  Call("web_RegInit");  // the fake page saves nothing, as the real one refuses
  EXPECT_EQ(page_->calls, (std::vector<PageCall>{Add("/g/a.exe", "A")}));
  EXPECT_TRUE(platform::Registry().KeyExists(platform::LocalMachine, "Software\\Tavoro\\Velto\\addnew"));
  // The import must leave the library byte for byte as it was, so that it can still be repaired by
  // hand.
  EXPECT_EQ(testing_support::ReadFile(program_ / "GameData.ini"), damaged);
}

TEST_F(MainBridgeTest, SaveIconWritesThePictureAndAutoRunAlwaysAnswersTrue) {
  // The game does not exist, so no icon can be taken from it, and a picture is still written. The
  // second argument becomes the file name, and the GamePic folder is created on the way.
  Call("web_SaveIcon", {Str("/no/such/game.exe"), Str("AbCdEf")});
  EXPECT_TRUE(Exists(program_ / "GamePic/AbCdEf.png"));
  // Switching on and off give the same answer, so the autostart file is checked to see what really
  // happened.
  EXPECT_EQ(Call("web_SetAutoRun", {Str("1")}), MethodResult(true));
  EXPECT_TRUE(Exists(config_ / "autostart/Velto.desktop"));
  EXPECT_EQ(Call("web_SetAutoRun", {Str("0")}), MethodResult(true));
  EXPECT_FALSE(Exists(config_ / "autostart/Velto.desktop"));
}

TEST_F(MainBridgeTest, UpdateBeginWithTheUpdaterPresentMakesNoRequest) {
  Register();
  // The answer hardly matters; the server is there to count requests, and none may arrive.
  testing_support::HttpTestServer server(
      [](const testing_support::HttpRequest&, testing_support::HttpConnection& c) {
        testing_support::SendAnswer(c, 404, "", "");
      });
  // Replaces the fixture's port until the test ends. The table is already built by now, so the
  // port has to be read when the update begins.
  ScopedEnv port("VELTO_TOOLS_PORT", PortOf(server.Url("/")));
  // The script leaves a file beside itself, found through its own path, as proof that this very
  // copy ran.
  WriteFile(program_ / "Update", "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
  ::chmod((program_ / "Update").c_str(), 0755);

  EXPECT_EQ(Call("web_UpdateBegin"), MethodResult(true));
  // Nothing has run the main loop yet, so with the updater in place the launcher is ended within
  // the call itself.
  EXPECT_EQ(window_.log, std::vector<std::string>{"end"});
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_TRUE(page_->calls.empty());
  // The updater is a process of its own and may take a moment, so the file is awaited for up to
  // 500 times 10 ms, about five seconds.
  for (int i = 0; i < 500 && !Exists(program_ / "started"); ++i) ::usleep(10000);
  EXPECT_TRUE(Exists(program_ / "started")) << "the updater was started";
}

// Runs the main loop (where the updater's fetch reports) until `done`.
bool LoopUntil(const std::function<bool()>& done) {
  // The loop does not block, so `done` is asked again after each round. It sleeps just when
  // nothing was pending, which gives an idle limit of 3000 times 10 ms, about 30 seconds.
  for (int i = 0; i < 3000 && !done(); ++i)
    if (!g_main_context_iteration(nullptr, FALSE)) ::usleep(10000);
  // Asked once more because the last round may have met the condition. `done` must therefore be
  // harmless to repeat.
  return done();
}

// What the page heard besides the progress of the updater's fetch.
std::vector<PageCall> WithoutProgress(const std::vector<PageCall>& calls) {
  // How often progress is told depends on timing, so it is left out before exact comparisons.
  std::vector<PageCall> told;
  for (const PageCall& c : calls)
    if (c.name != "OnUpdaterProgress") told.push_back(c);
  return told;
}

TEST_F(MainBridgeTest, UpdateBeginWithTheServerUnreachableAlertsAndStillEnds) {
  Register();
  EXPECT_EQ(Call("web_UpdateBegin"), MethodResult(true));
  // The call has already answered true; the failure arrives later through the main loop. Once
  // "end" is logged the alert must be there too, so the user is told before the launcher ends.
  EXPECT_TRUE(LoopUntil([this] { return !window_.log.empty(); }));
  EXPECT_EQ(WithoutProgress(page_->calls), std::vector<PageCall>{Alert("更新工具下载失败!")});
  EXPECT_EQ(window_.log, std::vector<std::string>{"end"});
  EXPECT_FALSE(Exists(program_ / "Update")) << "no broken updater is kept";
}

// A missing updater is fetched off the page's thread: the call returns while
// a server trickles it, a second call asks for nothing more, and the end of
// the transfer (here the server going away) is told and ends the launcher.
TEST_F(MainBridgeTest, UpdateBeginFetchesTheMissingUpdaterWhileThePageGoesOn) {
  Register();
  // Atomic because the server's handler adds to it while the test's loop reads it. It is declared
  // before the server so that it outlives the handler.
  std::atomic<int> sent{0};
  // Held by pointer so that the test can destroy the server in the middle of a transfer.
  auto server = std::make_unique<testing_support::HttpTestServer>(
      [&sent](const testing_support::HttpRequest&, testing_support::HttpConnection& c) {
        // A billion bytes are promised and two are sent every 200 ms, so the transfer cannot
        // finish during the test. The loop below ends when a send fails.
        if (!c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\n\r\n")) return;
        while (c.Send("ab")) {
          ++sent;
          ::usleep(200000);
        }
      });
  ScopedEnv port("VELTO_TOOLS_PORT", PortOf(server->Url("/")));
  auto told = [this] { return WithoutProgress(page_->calls); };
  EXPECT_EQ(Call("web_UpdateBegin"), MethodResult(true));
  // Three sends prove that the transfer is under way before the second call is made.
  EXPECT_TRUE(LoopUntil([&sent] { return sent >= 3; }));
  EXPECT_EQ(Call("web_UpdateBegin"), MethodResult(true));
  EXPECT_TRUE(window_.log.empty()) << "the launcher waits for the fetch, not the page";
  EXPECT_TRUE(told().empty());
  const PageCall zero{"OnUpdaterProgress", {int32_t{0}}};  // 0% of a billion bytes
  // Waits for the first progress report. A few bytes out of a billion still come to 0 percent.
  EXPECT_TRUE(LoopUntil([&] { return std::ranges::count(page_->calls, zero) == 1; }));
  server.reset();  // the transfer breaks off
  EXPECT_TRUE(LoopUntil([this] { return !window_.log.empty(); }));
  EXPECT_EQ(told(), std::vector<PageCall>{Alert("更新工具下载失败!")});
  EXPECT_EQ(window_.log, std::vector<std::string>{"end"});
  // Covers a finished updater as well as a temporary "Update.part" file: a broken transfer may
  // leave neither.
  for (const auto& entry : std::filesystem::directory_iterator(program_.path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("Update")) << entry.path();
}

// What a killed fetch leaves ("Update.part" and six characters) is removed
// at the launcher's start; nothing else is.
TEST(UpdaterPartials, OnlyTheFetchsTemporaryFilesAreRemoved) {
  TempDir dir;
  // The length decides: "Ab12Cd" has six characters and goes, "Ab12C" has five and stays,
  // "-notes.txt" has ten and stays. The same ending after another program's name is left alone.
  const std::pair<const char*, bool> files[] = {
      {"Update.partAb12Cd", true},      {"Update.partAb12C", false}, {"Update", false},
      {"Update.part-notes.txt", false}, {"Velto.partAb12Cd", false},
  };
  for (const auto& [name, removed] : files) WriteFile(dir / name, "x");
  launcher::RemoveUpdaterPartials(dir.path() + "/");
  for (const auto& [name, removed] : files) EXPECT_EQ(Exists(dir / name), !removed) << name;
}

// "添加文件夹": the scan runs off the page's thread and reports through
// OnFolderScan on the main loop: the games found (with their pictures),
// then "done" with the counts; a cancelled scan reports nothing more.
TEST_F(MainBridgeTest, FolderScanReportsGamesThroughThePage) {
  Register();
  TempDir games;
  common::CreateFolderPath(games / "Star");
  // The name holds quotes so that their escaping can be seen in the reported text.
  WriteFile(games / "Star/star.desktop",
            "[Desktop Entry]\nType=Application\nName=Star \"Quest\"\nExec=true\n");
  // A valid application entry, but named Setup: it is expected in the "skipped" count and not
  // among the games.
  WriteFile(games / "Star/Setup.desktop", "[Desktop Entry]\nType=Application\nName=Setup\nExec=true\n");
  window_.picked = games.path();
  EXPECT_EQ(Call("web_PickGameFolder"), MethodResult(games.path()));
  EXPECT_EQ(window_.log.back(), "pick folder");

  // A file is no folder to scan, so the answer is 0 and no scan starts; 1 means that one was
  // started.
  EXPECT_EQ(Call("web_ScanFolder", {Str(games / "Star/star.desktop")}), MethodResult(int32_t{0}));
  EXPECT_EQ(Call("web_ScanFolder", {Str(games.path())}), MethodResult(int32_t{1}));
  // The first argument names the event and the second carries its text. The texts of one event are
  // collected in the order they were reported.
  auto scanCalls = [this](const std::string& event) {
    std::vector<std::string> texts;
    for (const PageCall& c : page_->calls)
      if (c.name == "OnFolderScan" && std::get<std::string>(c.args[0]) == event)
        texts.push_back(std::get<std::string>(c.args[1]));
    return texts;
  };
  // A limit by the clock, because the scan's length depends on the machine. The loop has to run
  // here, as the reports are delivered on it.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (scanCalls("done").empty() && std::chrono::steady_clock::now() < end)
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  // Stops the test when the count is wrong, since the next check reads the first element.
  ASSERT_EQ(scanCalls("done").size(), 1u);
  EXPECT_NE(scanCalls("done")[0].find("\"found\":1,\"skipped\":1"), std::string::npos)
      << scanCalls("done")[0];
  ASSERT_EQ(scanCalls("found").size(), 1u);
  const std::string found = scanCalls("found")[0];
  // The quotes in the name arrive as \" inside the JSON text. The picture is compared just up to
  // the start of its data, since its content is not fixed by this test.
  EXPECT_NE(found.find("{\"path\":\"" + games.path() +
                       "/Star/star.desktop\",\"kind\":\"desktop\","
                       "\"name\":\"Star \\\"Quest\\\"\",\"icon\":\"data:image/png;base64,"),
            std::string::npos)
      << found;

  // Cancelled at once: whatever the worker still posts is dropped.
  page_->calls.clear();
  // The answer 1 also shows that a new scan can start once the last one is done.
  EXPECT_EQ(Call("web_ScanFolder", {Str(games.path())}), MethodResult(int32_t{1}));
  Call("web_CancelFolderScan");
  // Fifty rounds of 2 ms give the worker at least 100 ms to post something, so that the empty
  // lists below mean dropped reports and not an early look.
  for (int i = 0; i < 50; ++i) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(2000);
  }
  EXPECT_TRUE(scanCalls("done").empty());
  EXPECT_TRUE(scanCalls("found").empty());
}

TEST(FolderScanJsonTest, QuotesWhatJsonNeedsAndKeepsOtherBytes) {
  struct Case {
    std::string text;
    std::string json;
  } cases[] = {
      {"plain", "\"plain\""},
      {"a \"b\" \\c", "\"a \\\"b\\\" \\\\c\""},
      {"tab\tnew\nline\x01", "\"tab\\u0009new\\u000aline\\u0001\""},
      {"星际", "\"星际\""},
      {"legacy \xb6\xc0", "\"legacy \xb6\xc0\""},
  };
  for (const Case& c : cases) EXPECT_EQ(launcher::JsonQuote(c.text), c.json) << c.text;
}

}  // namespace
