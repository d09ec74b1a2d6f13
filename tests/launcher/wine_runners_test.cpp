// The Wine builds the launch settings offer, found in fixture folders: the
// system's wine on a controlled PATH, the launcher's own runners folder,
// another launcher's, and Proton builds in Steam's folders, usable only with
// umu-run on PATH. A build that cannot be run is listed with the reason; a
// game set to a Proton build starts through umu-run with its build, prefix
// and game id; a runner that vanished is told at the start.
#include "launcher/game_launch/wine_runners.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/game_launch/launch_settings.h"
#include "product/ui_text.h"
#include "tests/support/temp_dir.h"

namespace game_launch {
namespace {

using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::WriteFile;

class WineRunnersTest : public testing::Test {
 protected:
  void Program(const std::string& path, const std::string& text, mode_t mode = 0755) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFile(path, text);
    ::chmod(path.c_str(), mode);
  }
  // A wine that answers --version with `version`.
  void Wine(const std::string& path, const std::string& version) {
    Program(path, "#!/bin/sh\necho '" + version + "'\n");
  }
  void Proton(const std::string& folder, const std::string& version) {
    Program(folder + "/proton", "#!/usr/bin/env python3\n");
    WriteFile(folder + "/version", "1700000000 " + version + "\n");
  }
  RunnerPlaces Places() {
    RunnerPlaces places;
    places.path = dir_ / "bin";
    places.ownFolders = {dir_ / "data/Tavoro/Velto/runners"};
    places.wineFolders = {dir_ / "data/Tavoro/Velto/runners", dir_ / "data/other/runners/wine"};
    places.protonFolders = {dir_ / "data/Steam/compatibilitytools.d"};
    places.protonGlobs = {dir_ / "data/Steam/steamapps/common"};
    return places;
  }
  static std::string Line(const Runner& r) {
    return r.kind + "|" + r.name + "|" + r.version + "|" + r.problem;
  }
  TempDir dir_;
};

TEST_F(WineRunnersTest, ListsEveryPlaceWithVersionsAndWhyABuildCannotBeUsed) {
  Wine(dir_ / "bin/wine", "wine-8.0 (Debian 8.0~repack-4)");
  Wine(dir_ / "data/Tavoro/Velto/runners/wine-ge-8-26/bin/wine", "wine-8.0 (GE)");
  Wine(dir_ / "data/other/runners/wine/lutris-7.2/bin/wine", "wine-7.2");
  Program(dir_ / "data/other/runners/wine/no-shebang/bin/wine", "echo wine-1\n");
  Program(dir_ / "data/other/runners/wine/not-executable/bin/wine", "#!/bin/sh\necho wine-2\n", 0644);
  std::filesystem::create_directories(dir_ / "data/other/runners/wine/a-folder/bin/wine");
  std::filesystem::create_directories(dir_ / "data/other/runners/wine/empty");
  Proton(dir_ / "data/Steam/compatibilitytools.d/GE-Proton9-4", "GE-Proton9-4");
  Proton(dir_ / "data/Steam/steamapps/common/Proton 8.0", "proton-8.0-5");
  std::filesystem::create_directories(dir_ / "data/Steam/steamapps/common/Steamworks Shared");
  const std::string cannot = common::UiText(common::TextId::RunnerNotExecutable);
  const std::string needsUmu = common::UiText(common::TextId::RunnerNeedsUmu);

  std::vector<std::string> found;
  for (const Runner& r : FindRunners(Places())) found.push_back(Line(r));
  EXPECT_EQ(found, (std::vector<std::string>{
                       "system||wine-8.0 (Debian 8.0~repack-4)|",
                       "own|wine-ge-8-26|wine-8.0 (GE)|",
                       "other|a-folder||" + cannot,
                       "other|lutris-7.2|wine-7.2|",
                       "other|no-shebang||" + cannot,
                       "other|not-executable||" + cannot,
                       "proton|GE-Proton9-4|GE-Proton9-4|" + needsUmu,
                       "proton|Proton 8.0|proton-8.0-5|" + needsUmu,
                   }));

  // With umu-run on PATH, Proton builds can be used; no system wine is listed without one.
  std::filesystem::remove(dir_ / "bin/wine");
  Program(dir_ / "bin/umu-run", "#!/bin/sh\n");
  found.clear();
  for (const Runner& r : FindRunners(Places()))
    if (r.kind == "proton" || r.kind == "system") found.push_back(Line(r));
  EXPECT_EQ(found, (std::vector<std::string>{"proton|GE-Proton9-4|GE-Proton9-4|",
                                             "proton|Proton 8.0|proton-8.0-5|"}));
  EXPECT_EQ(FindRunners(Places()).front().program, dir_ / "data/Tavoro/Velto/runners/wine-ge-8-26/bin/wine");
}

TEST_F(WineRunnersTest, AProtonGameStartsThroughUmuRunAndABadOrVanishedRunnerIsRefused) {
  const std::string proton = dir_ / "data/Steam/compatibilitytools.d/GE-Proton9-4";
  Proton(proton, "GE-Proton9-4");
  ScopedEnv path("PATH", dir_ / "bin");
  const std::string launch =
      R"({"WinePrefix": "/p/star", "Env": "GAMEID=umu-star", "Wine": ")" + proton + "\"}";
  EXPECT_EQ(ReadLaunchSettings(launch, "/games").reason(), common::UiText(common::TextId::RunnerNeedsUmu));

  Program(dir_ / "bin/umu-run", "#!/bin/sh\n");
  for (const std::string& wine : {proton, proton + "/proton"}) {
    const LaunchCheck check = ReadLaunchSettings(
        R"({"WinePrefix": "/p/star", "Env": "GAMEID=umu-star", "Wine": ")" + wine + "\"}", "/games");
    ASSERT_TRUE(check.ok()) << check.reason();
    EXPECT_EQ(check.value().options.wineProgram, dir_ / "bin/umu-run");
    // The game's own GAMEID comes later and wins.
    EXPECT_EQ(check.value().options.environment,
              (std::vector<std::string>{"PROTONPATH=" + proton, "GAMEID=0", "GAMEID=umu-star"}));
    EXPECT_EQ(check.value().options.winePrefix, "/p/star");
  }

  Program(dir_ / "runner/no-shebang", "echo wine\n");
  Program(dir_ / "runner/not-executable", "#!/bin/sh\n", 0644);
  std::filesystem::create_directories(dir_ / "runner/folder");
  const std::string cannot = common::UiText(common::TextId::RunnerNotExecutable);
  const std::string vanished = common::UiText(common::TextId::LaunchNoWineCommand);
  const struct {
    std::string wine, problem;
  } cases[] = {
      {dir_ / "runner/no-shebang", cannot},
      {dir_ / "runner/not-executable", vanished},  // not found as a program at all
      {dir_ / "runner/folder", vanished},
      {dir_ / "runner/gone/bin/wine", vanished},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadLaunchSettings(R"({"Wine": ")" + c.wine + "\"}", "/games").reason(), c.problem) << c.wine;
}

}  // namespace
}  // namespace game_launch
