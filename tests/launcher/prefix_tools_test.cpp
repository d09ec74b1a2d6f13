// The prefix tools of a Windows game's menu run with that game's prefix and
// runner, never the user's default: stub wine and winetricks on a
// controlled PATH record their arguments and prefix.
#include "launcher/game_launch/prefix_tools.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "product/start_failure_text.h"
#include "tests/support/temp_dir.h"
#include "webhost/services/program_runner.h"

namespace game_launch {
namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::WriteFile;

class PrefixToolsTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"bin/wine", "runner/wine", "bin/winetricks"})
      Stub(name,
           std::string("echo \"") + name + " $* prefix=$WINEPREFIX wine=$WINE\" >> '" + record_ + "'\n");
    std::string image = "MZ";
    image.resize(0x3c, '\0');
    image += std::string("\x40\0\0\0", 4) + std::string("PE\0\0", 4) + std::string("\x64\x86", 2) +
             std::string(64, '\0');
    WriteFile(game_, image);
    WriteFile(dir_ / "setup.exe", image);
  }
  void Stub(const std::string& name, const std::string& body) {
    std::filesystem::create_directories(std::filesystem::path(dir_ / name).parent_path());
    WriteFile(dir_ / name, "#!/bin/sh\n" + body);
    ::chmod((dir_ / name).c_str(), 0755);
  }
  std::string Recorded() {
    const gint64 end = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!Exists(record_) && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, FALSE);
    g_usleep(100000);
    const std::string text = Exists(record_) ? ReadFile(record_) : "";
    std::remove(record_.c_str());
    return text;
  }
  TempDir dir_;
  std::string record_ = dir_ / "record.txt";
  std::string game_ = dir_ / "game.exe";
  ScopedEnv path_{"PATH", dir_ / "bin:/usr/bin:/bin"};
  ScopedEnv userPrefix_{"WINEPREFIX", dir_ / "user-default"};
};

TEST_F(PrefixToolsTest, ToolsUseTheGamesPrefixAndRunner) {
  const std::string own =
      R"({"WinePrefix": ")" + dir_ / "own" + R"(", "Wine": ")" + dir_ / "runner/wine" + "\"}";
  const std::string runner = dir_ / "runner/wine";
  const struct {
    std::string launch;
    PrefixTool tool;
    std::string recorded;
  } cases[] = {
      {own, PrefixTool::Winecfg, "runner/wine winecfg prefix=" + dir_ / "own" + " wine=\n"},
      {own, PrefixTool::Winetricks, "bin/winetricks  prefix=" + dir_ / "own" + " wine=" + runner + "\n"},
      {own, PrefixTool::RunProgram,
       "runner/wine " + dir_ / "setup.exe" + " prefix=" + dir_ / "own" + " wine=\n"},
      // A game of an older library: the shared prefix its own starts use.
      {"", PrefixTool::Winecfg, "bin/wine winecfg prefix=" + dir_ / "user-default" + " wine=\n"},
  };
  for (const auto& c : cases) {
    const ToolStart started = RunPrefixTool(game_, c.launch, c.tool, dir_ / "setup.exe");
    ASSERT_TRUE(started.ok()) << started.reason();
    EXPECT_EQ(Recorded(), c.recorded);
  }
  EXPECT_TRUE(WinetricksInstalled());
  // A prefix not yet made has no drive_c to open: told, nothing opened.
  EXPECT_EQ(RunPrefixTool(game_, own, PrefixTool::OpenDriveC, "").reason(),
            common::StartFailureMessage(services::StartError::Missing));
}

}  // namespace
}  // namespace game_launch
