// The switches of a game's launch settings, run for real: stub gamescope,
// gamemoderun, mangohud and wine on a controlled PATH record their argument
// vectors and Wine's sync variables, so each combination shows the exact
// nesting (gamescope outermost, then gamemoderun, then mangohud, then Wine)
// and "复制启动命令" shows the same order. A switch whose program is not
// installed, and a gamescope size that is no number of pixels, are refused.
#include "launcher/game_launch/launch_switches.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "launcher/game_launch/launch_settings.h"
#include "launcher/game_launch/start_command.h"
#include "product/ui_text.h"
#include "tests/support/temp_dir.h"
#include "webhost/services/program_runner.h"

namespace game_launch {
namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::WriteFile;

class LaunchSwitchesTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string log = dir_ / "record.txt";
    Stub("bin/gamescope", "echo \"gamescope $*\" >> '" + log +
                              "'\nwhile [ \"$1\" != -- ]; do shift; done\nshift\nexec \"$@\"\n");
    Stub("bin/gamemoderun", "echo \"gamemoderun $(basename \"$1\")\" >> '" + log + "'\nexec \"$@\"\n");
    Stub("bin/mangohud", "echo \"mangohud $(basename \"$1\")\" >> '" + log + "'\nexec \"$@\"\n");
    Stub("runner/wine",
         "echo \"wine $(basename \"$1\") esync=$WINEESYNC fsync=$WINEFSYNC prefix=$WINEPREFIX\" >> '" + log +
             "'\n");
    // "MZ" and a PE header: a Windows program (a 64-bit one) to the runner.
    std::string image = "MZ";
    image.resize(0x3c, '\0');
    image += std::string("\x40\0\0\0", 4);
    image += std::string("PE\0\0", 4) + std::string("\x64\x86", 2) + std::string(64, '\0');
    WriteFile(game_, image);
  }
  void Stub(const std::string& name, const std::string& body) {
    std::filesystem::create_directories(std::filesystem::path(dir_ / name).parent_path());
    WriteFile(dir_ / name, "#!/bin/sh\n" + body);
    ::chmod((dir_ / name).c_str(), 0755);
  }
  std::string Launch(const std::string& members) {
    return R"({"Wine": ")" + dir_ / "runner/wine" + R"(", "WinePrefix": "/p/star")" +
           (members.empty() ? "" : ", " + members) + "}";
  }
  // Starts the game with these settings and waits for it: what the stubs recorded.
  std::string Run(const LaunchCheck& check) {
    std::remove((dir_ / "record.txt").c_str());
    services::StartOptions options = check.value().options;
    bool ended = false;
    options.exited = [&](int) { ended = true; };
    EXPECT_TRUE(services::StartProgram(game_, options).Ok());
    const gint64 end = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
    while (!ended && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, TRUE);
    return Exists(dir_ / "record.txt") ? ReadFile(dir_ / "record.txt") : "";
  }
  TempDir dir_;
  std::string game_ = dir_ / "game.exe";
  ScopedEnv path_{"PATH", dir_ / "bin:/usr/bin:/bin"};
};

TEST_F(LaunchSwitchesTest, WrappersNestInTheirFixedOrderWithWinesVariables) {
  const std::string bin = dir_ / "bin/";
  const std::string wine = "wine game.exe esync=1 fsync=1 prefix=/p/star\n";
  const struct {
    std::string members, recorded, commandStart;
  } cases[] = {
      {"", "wine game.exe esync= fsync= prefix=/p/star\n", "'" + dir_ / "runner/wine" + "' "},
      {R"("MangoHud": "1", "GameMode": "1", "Esync": "1", "Fsync": "1")",
       "gamemoderun mangohud\nmangohud wine\n" + wine, "'" + bin + "gamemoderun' '" + bin + "mangohud' '"},
      {R"("Gamescope": "1", "GamescopeWidth": "1920", "GamescopeHeight": " 1080 ", "GamescopeFullscreen": "1",
          "MangoHud": "1", "GameMode": "1", "Esync": "1", "Fsync": "1")",
       "gamescope -W 1920 -H 1080 -f -- " + bin + "gamemoderun " + bin + "mangohud " + dir_ / "runner/wine" +
           " " + game_ + "\ngamemoderun mangohud\nmangohud wine\n" + wine,
       "'" + bin + "gamescope' '-W' '1920' '-H' '1080' '-f' '--' '" + bin + "gamemoderun' '" + bin +
           "mangohud' '"},
      {R"("Gamescope": "1", "MangoHud": "1", "GameMode": "0", "Esync": "1", "Fsync": "1")",
       "gamescope -- " + bin + "mangohud " + dir_ / "runner/wine" + " " + game_ + "\nmangohud wine\n" + wine,
       "'" + bin + "gamescope' '--' '" + bin + "mangohud' '"},
      // The game's own variables come after the switches' and win.
      {R"("Esync": "1", "Fsync": "1", "Env": "WINEFSYNC=0")",
       "wine game.exe esync=1 fsync=0 prefix=/p/star\n", "'" + dir_ / "runner/wine" + "' "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.members);
    const LaunchCheck check = ReadLaunchSettingsFor(game_, Launch(c.members), dir_.path());
    ASSERT_TRUE(check.ok()) << check.reason();
    EXPECT_EQ(Run(check), c.recorded);
    const std::string line = ShellCommandLine("", services::CommandFor(game_, check.value().options));
    const size_t at = line.find(c.commandStart);
    EXPECT_NE(at, std::string::npos) << line;
    EXPECT_EQ(line.find("'--'"), line.rfind("'--'")) << line;
  }
}

TEST_F(LaunchSwitchesTest, AMissingProgramOrABadSizeRefusesTheStart) {
  std::remove((dir_ / "bin/mangohud").c_str());
  const std::string missing = common::UiText(common::TextId::LaunchSwitchMissing);
  const std::string size = common::UiText(common::TextId::LaunchBadGamescopeSize);
  const struct {
    std::string members, problem;
  } cases[] = {
      {R"("MangoHud": "1")", missing + "mangohud"},
      {R"("MangoHud": "yes")", ""},  // only "1" switches on
      {R"("Gamescope": "1", "GamescopeWidth": "wide")", size},
      {R"("Gamescope": "1", "GamescopeWidth": "0")", size},
      {R"("Gamescope": "1", "GamescopeHeight": "99999")", size},
      {R"("Gamescope": "1", "GamescopeHeight": "-1")", size},
      {R"("Gamescope": "1", "GamescopeHeight": "16384")", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadLaunchSettingsFor(game_, Launch(c.members), dir_.path()).reason(), c.problem) << c.members;
  EXPECT_EQ(SwitchProgramsJson(), R"({"gamescope": true, "gamemoderun": true, "mangohud": false})");
}

}  // namespace
}  // namespace game_launch
