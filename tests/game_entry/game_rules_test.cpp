/*
 * Runs one table of paths through the rule for picked files and the rule for dropped files, then
 * checks the patterns and labels of the file filters. The table mixes entries made in a temporary
 * directory with paths that need not exist. Together they show that a name ending in .exe is
 * enough when nothing is found at the path, while a folder or FIFO of such a name is refused.
 */
#include "launcher/game_entry/game_rules.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/temp_dir.h"

namespace {

using game_entry::IsDroppedGame;
using game_entry::IsPickedGame;
using testing_support::TempDir;
using testing_support::WriteFile;

struct RuleCase {
  const char* what;
  std::string path;
  // Two expectations, because the rules part on three rows: .exe inside a file or folder name
  // passes only as picked, and gameexe without a dot passes only as dropped.
  bool picked;
  bool dropped;
};

TEST(GameRulesTest, PickedAndDroppedFilesFollowTheirRules) {
  TempDir dir;
  WriteFile(dir / "run.sh", "#!/bin/sh\nexit 0\n");
  chmod((dir / "run.sh").c_str(), 0755);
  WriteFile(dir / "Game.AppImage",
            "\x7f"
            "ELF");
  chmod((dir / "Game.AppImage").c_str(), 0700);
  WriteFile(dir / "readme.txt", "hello");
  WriteFile(dir / "game.desktop", "[Desktop Entry]\nType=Application\nExec=true\n");
  mkdir((dir / "folder").c_str(), 0755);
  // Named as games, yet no programs: each differs from "Game.exe" (a file)
  // only in what it is.
  WriteFile(dir / "Game.exe", "MZ");
  mkdir((dir / "Folder.exe").c_str(), 0755);
  // No writer ever opens this FIFO, so a plain blocking open for reading would hang the test; the
  // rules must tell its kind without one.
  mkfifo((dir / "Pipe.exe").c_str(), 0644);
  mkdir((dir / "folder.desktop").c_str(), 0755);

  const RuleCase cases[] = {
      {"upper-case .EXE", "/games/Star/STAR.EXE", true, true},
      {"mixed-case .Exe", "/games/Star/Star.Exe", true, true},
      {"missing file, name is enough", "/nowhere/game.exe", true, true},
      {".exe inside the name", "/games/setup.exe.bak", true, false},
      {".exe in a folder name", "/games/old.exe.d/readme", true, false},
      {"ends in exe without a dot", "/games/gameexe", false, true},
      {"executable script", dir / "run.sh", true, true},
      {"executable AppImage", dir / "Game.AppImage", true, true},
      {"desktop entry", dir / "game.desktop", true, true},
      {"text file", dir / "readme.txt", false, false},
      {"folder with execute permission", dir / "folder", false, false},
      {"a file named .exe", dir / "Game.exe", true, true},
      {"a folder named .exe", dir / "Folder.exe", false, false},
      {"a FIFO named .exe", dir / "Pipe.exe", false, false},
      {"a folder named .desktop", dir / "folder.desktop", false, false},
      {"missing text file", "/nowhere/notes.txt", false, false},
      {"empty path", "", false, false},
  };
  for (const RuleCase& c : cases) {
    EXPECT_EQ(IsPickedGame(c.path), c.picked) << c.what << ": " << c.path;
    EXPECT_EQ(IsDroppedGame(c.path), c.dropped) << c.what << ": " << c.path;
  }
}

TEST(GameRulesTest, FiltersMatchWithoutRegardToCase) {
  // The star and the dot stay as they are, and a letter becomes a bracket with both its cases: p
  // gives [pP].
  EXPECT_EQ(game_entry::CaseInsensitiveGlob("*.png"), "*.[pP][nN][gG]");
  const game_entry::FileFilterSpec pictures = game_entry::PictureFileFilter();
  EXPECT_EQ(pictures.name, "图片文件(*.PNG;*.JPG;*.ico)");
  EXPECT_EQ(pictures.patterns,
            (std::vector<std::string>{"*.[pP][nN][gG]", "*.[jJ][pP][gG]", "*.[iI][cC][oO]"}));
  EXPECT_EQ(game_entry::GameFileFilter().name, "游戏程序");
  EXPECT_EQ(game_entry::AllFilesFilter().name, "全部文件(*.*)");
}

}  // namespace
