/*
 * Runs WalkFolder over small trees in a temporary folder and checks what it finds, what it skips
 * and what its summary says. Put writes the files, Pe supplies the content of a Windows program,
 * and Walk collects the callbacks into a Walked with paths relative to the root. The tests cover
 * which files count as games, the limits, cancelling, and folders that are refused or cannot be
 * read.
 */
#include "launcher/game_entry/folder_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <vector>

#include "platform/paths.h"
#include "tests/game_entry/pe_builder.h"
#include "tests/support/temp_dir.h"

namespace {

using game_entry::FolderWalkLimits;
using game_entry::FolderWalkSummary;
using testing_support::TempDir;

// `found` keeps the order of the callbacks, so comparing it also checks the order of the walk.
// `skipped` is sorted by path and says nothing about order.
struct Walked {
  FolderWalkSummary summary;
  std::vector<std::string> found;              // relative to the root
  std::map<std::string, std::string> skipped;  // relative path -> reason
};

// `root` must not end in a slash, because one character after it is cut off as the separator: with
// "/t/x", the file "/t/x/a/G.exe" becomes "a/G.exe".
Walked Walk(const std::string& root, const FolderWalkLimits& limits = {},
            std::function<bool()> cancelled = nullptr) {
  Walked w;
  game_entry::FolderWalkCallbacks cb;
  cb.cancelled = std::move(cancelled);
  cb.found = [&](const game_entry::FoundFile& f) { w.found.push_back(f.path.substr(root.size() + 1)); };
  cb.skipped = [&](const std::string& path, const std::string& reason) {
    w.skipped[path.substr(root.size() + 1)] = reason;
  };
  w.summary = game_entry::WalkFolder(root, limits, cb);
  return w;
}

void Put(const TempDir& dir, const std::string& relative, const std::string& content, mode_t mode = 0644) {
  const std::string path = dir / relative;
  common::CreateFolderPath(path.substr(0, path.rfind('/')));
  testing_support::WriteFile(path, content);
  // Set after writing, since chmod is not reduced by the umask as the mode of a new file is. The
  // scripts need exactly 0755 to count as executable.
  chmod(path.c_str(), mode);
}

// The same input for each .exe, so in these tests only its name and folder can tell a game from an
// installer or a helper.
std::string Pe() { return pe_builder::BuildPe({{pe_builder::kRtRcData, 1, "x"}}); }

// A library folder as players have them: games next to the installers,
// redistributables and helpers they came with.
TEST(FolderWalkTest, FindsTheGamesOfATreeAndLeavesOutTheRest) {
  TempDir dir;
  Put(dir, "Star Quest/StarQuest.exe", Pe());
  Put(dir, "Star Quest/unins000.exe", Pe());
  Put(dir, "Star Quest/_CommonRedist/vcredist/2015/VC_redist.x64.exe", Pe());
  Put(dir, "Star Quest/data/textures.pak", "data");
  Put(dir, "Sky Race/bin/skyrace.exe", Pe());
  Put(dir, "Sky Race/bin/UnityCrashHandler64.exe", Pe());
  Put(dir, "Sky Race/setup.exe", Pe());
  Put(dir, "Native/run-game", "#!/bin/sh\n", 0755);       // its launcher script
  Put(dir, "Native/tools/pack.sh", "#!/bin/sh\n", 0755);  // a tool of the game's, deeper down
  Put(dir, "Native/game.desktop", "[Desktop Entry]\nType=Application\nName=Native Game\nExec=true\n");
  Put(dir, ".hidden/Hidden.exe", Pe());
  Put(dir, "wine/drive_c/windows/notepad.exe", Pe());
  Put(dir, "wine/drive_c/Games/Moon.exe", Pe());
  // None of the three links may add a path: the expected lists hold nothing below "loop",
  // "outside" or "sky".
  symlink("..", (dir / "Star Quest/loop").c_str());           // back up: a loop
  symlink("/usr/bin", (dir / "Star Quest/outside").c_str());  // out of the picked folder
  symlink("../Sky Race", (dir / "Native/sky").c_str());       // inside, but walked already

  const Walked w = Walk(dir.path());
  // Shallower files come first: StarQuest.exe, one folder down, stands before skyrace.exe, two
  // folders down, although "Sky Race" sorts before "Star Quest".
  EXPECT_EQ(w.found,
            (std::vector<std::string>{"Native/game.desktop", "Native/run-game", "Star Quest/StarQuest.exe",
                                      "Sky Race/bin/skyrace.exe", "wine/drive_c/Games/Moon.exe"}));
  // A name reason carries the word that matched. Files in _CommonRedist, .hidden and windows are
  // in neither list, nor is textures.pak: they are left out without a report.
  EXPECT_EQ(w.skipped,
            (std::map<std::string, std::string>{{"Native/tools/pack.sh", "kind"},
                                                {"Sky Race/setup.exe", "name:setup"},
                                                {"Sky Race/bin/UnityCrashHandler64.exe", "name:crashhandler"},
                                                {"Star Quest/unins000.exe", "name:unins"}}));
  EXPECT_FALSE(w.summary.rootUnreadable || w.summary.hitEntryLimit || w.summary.hitFoundLimit ||
               w.summary.cancelled);
  EXPECT_EQ(w.summary.counts.found, 5u);
}

TEST(FolderWalkTest, LimitsEndTheWalk) {
  TempDir dir;
  Put(dir, "a/b/c/d/Deep.exe", Pe());
  for (int i = 0; i < 30; ++i) Put(dir, "many/Game" + std::to_string(100 + i) + ".exe", Pe());
  // Deep.exe lies four folders down, so a depth of 3 leaves the 30 others and raises no flag. With
  // 20 names, the root uses 2 ("a" and "many"), "a" uses 1 ("b"), and the 17 left are games in
  // "many".
  struct Case {
    const char* what;
    FolderWalkLimits limits;
    size_t found;
    bool entryLimit;
    bool foundLimit;
  } cases[] = {
      {"everything", {}, 31, false, false},
      {"three folders deep", {3, 300000, 500}, 30, false, false},
      {"ten games", {8, 300000, 10}, 10, false, true},
      {"twenty names: what was read is looked at", {8, 20, 500}, 17, true, false},
  };
  for (const Case& c : cases) {
    const Walked w = Walk(dir.path(), c.limits);
    EXPECT_EQ(w.found.size(), c.found) << c.what;
    EXPECT_EQ(w.summary.hitEntryLimit, c.entryLimit) << c.what;
    EXPECT_EQ(w.summary.hitFoundLimit, c.foundLimit) << c.what;
  }
}

TEST(FolderWalkTest, StopsWhenCancelled) {
  TempDir dir;
  for (int i = 0; i < 10; ++i) Put(dir, "f" + std::to_string(i) + "/Game.exe", Pe());
  std::atomic<int> polls{0};
  // The first five polls answer no and the sixth yes. The test asks only for fewer than ten games,
  // so it does not depend on how often the walk polls.
  const Walked w = Walk(dir.path(), {}, [&polls] { return ++polls > 5; });
  EXPECT_TRUE(w.summary.cancelled);
  EXPECT_LT(w.found.size(), 10u);
}

TEST(FolderWalkTest, RefusesPseudoFileSystemsAndMissingFolders) {
  EXPECT_TRUE(game_entry::IsPseudoFileSystem("/proc"));
  EXPECT_TRUE(game_entry::IsPseudoFileSystem("/proc/self"));
  EXPECT_TRUE(game_entry::IsPseudoFileSystem("/sys/kernel"));
  EXPECT_TRUE(game_entry::IsPseudoFileSystem("/dev"));
  EXPECT_FALSE(game_entry::IsPseudoFileSystem("/usr"));
  // Starts with "/proc" but is another folder: the match must end at a whole path part.
  EXPECT_FALSE(game_entry::IsPseudoFileSystem("/processes"));
  // /proc exists and can be listed, yet it gives the same flag as a folder that is missing.
  EXPECT_TRUE(Walk("/proc").summary.rootUnreadable);
  EXPECT_TRUE(Walk("/nonexistent-folder-of-games").summary.rootUnreadable);
}

TEST(FolderWalkTest, CountsFoldersItCannotRead) {
  // Root ignores permission bits, so mode 0 would not close the folder.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  TempDir dir;
  Put(dir, "open/Game.exe", Pe());
  Put(dir, "closed/Other.exe", Pe());
  chmod((dir / "closed").c_str(), 0);
  const Walked w = Walk(dir.path());
  // Opened again before the checks, because the contents of a folder with mode 0 cannot be listed
  // or deleted.
  chmod((dir / "closed").c_str(), 0755);
  EXPECT_EQ(w.found, std::vector<std::string>{"open/Game.exe"});
  EXPECT_EQ(w.summary.counts.unreadableFolders, 1u);
}

}  // namespace
