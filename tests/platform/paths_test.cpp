/*
 * Checks how the program's own path is split into folder and name, how the folder is cut from
 * other paths, and how folders are created and looked up. GetModulePath and FolderOfPath give
 * folders that end in a slash, but FolderExists answers 0 for such a path, as does
 * CreateFolderPath even though it creates the folders. A folder from the first two therefore needs
 * its slash removed before the others can answer 1.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/temp_dir.h"

using testing_support::TempDir;

namespace {

class ModulePathTest : public ::testing::Test {
 protected:
  // The override holds for the whole process, so it is cleared after each test, failed or not; the
  // test on the real program file needs it gone.
  void TearDown() override { common::OverrideModulePathForTesting(""); }
};

TEST_F(ModulePathTest, ProgramFolderAndNameFromProgramFile) {
  struct Case {
    const char* exe;
    const char* folder;
    const char* name;
  };
  // Folder and name join up to the full path in each row because the folder keeps its slash; for
  // /Velto that slash is the whole folder.
  const Case cases[] = {
      {"/opt/Games/App/App", "/opt/Games/App/", "App"},
      {"/Velto", "/", "Velto"},
      {"/home/玩家/星岚 游戏/Velto", "/home/玩家/星岚 游戏/", "Velto"},
  };
  for (const Case& c : cases) {
    common::OverrideModulePathForTesting(c.exe);
    EXPECT_EQ(common::GetModulePath(1), c.exe);
    EXPECT_EQ(common::GetModulePath(0), c.folder);
    EXPECT_EQ(common::GetModulePath(7), c.folder) << "any flag but 1 means the folder";
    EXPECT_EQ(common::GetModuleName(), c.name);
    EXPECT_EQ(common::MakeResUrl("104"), std::string("res://") + c.name + "/104");
  }
}

TEST_F(ModulePathTest, RealProgramFileIsThisTestBinary) {
  const std::string exe = common::GetModulePath(1);
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe, common::GetModulePath(0) + common::GetModuleName());
  EXPECT_EQ(common::GetModulePath(0).back(), '/');
}

TEST(PathPieces, FolderOfPathAndPathFolderPart) {
  struct Case {
    const char* path;
    const char* folder;
    const char* partKeep;
    const char* partDrop;
  };
  // The cut comes after the last slash, so a path that ends in one is its own folder. Flag 0 drops
  // the slash as well, which leaves an empty string for /b.exe.
  const Case cases[] = {
      {"/games/a/b.exe", "/games/a/", "/games/a/", "/games/a"},
      {"/games/a/", "/games/a/", "/games/a/", "/games/a"},
      {"/b.exe", "/", "/", ""},
      {"rel/x", "rel/", "rel/", "rel"},
      {"/游戏/星岚.exe", "/游戏/", "/游戏/", "/游戏"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(common::FolderOfPath(c.path).value_or("<failed>"), c.folder) << c.path;
    EXPECT_EQ(common::PathFolderPart(c.path, 1), c.partKeep) << c.path;
    EXPECT_EQ(common::PathFolderPart(c.path, 0), c.partDrop) << c.path;
  }
}

TEST(PathPieces, PathWithoutSeparatorIsInvalid) {
  // A backslash is no separator, so the Windows path is refused like a bare file name.
  // FolderOfPath gives a reason, PathFolderPart just an empty string.
  for (const char* bad : {"", "game.exe", "C:\\games\\x.exe"}) {
    EXPECT_EQ(common::FolderOfPath(bad).reason(), std::string("path has no folder: ") + bad);
    EXPECT_EQ(common::PathFolderPart(bad, 1), "") << bad;
  }
}

TEST(Folders, CreateFolderPathCreatesEveryLevel) {
  TempDir tmp;
  EXPECT_EQ(common::CreateFolderPath(tmp / "a/b/c"), 1);
  EXPECT_EQ(common::FolderExists(tmp / "a/b/c"), 1);
  EXPECT_EQ(common::CreateFolderPath(tmp / "a/b/c"), 1) << "existing folders are fine";

  // A trailing separator still creates the folders but answers 0.
  EXPECT_EQ(common::CreateFolderPath(tmp / "x/y/z/"), 0);
  EXPECT_EQ(common::FolderExists(tmp / "x/y/z"), 1);
}

TEST(Folders, CreateFolderPathRefusals) {
  TempDir tmp;
  testing_support::WriteFile(tmp / "file", "x");
  EXPECT_EQ(common::CreateFolderPath(tmp / "file"), 0) << "a file is not a folder";
  EXPECT_EQ(common::CreateFolderPath(""), 0);
  // Linux file systems commonly allow 255 bytes for one name, so 300 characters cannot be created.
  const std::string tooLong = tmp / std::string(300, 'd');
  EXPECT_EQ(common::CreateFolderPath(tooLong), 0);
  EXPECT_FALSE(testing_support::Exists(tooLong));
}

TEST(Folders, FolderExistsRules) {
  TempDir tmp;
  common::CreateFolderPath(tmp / "dir one");
  testing_support::WriteFile(tmp / "file", "x");
  EXPECT_EQ(common::FolderExists(tmp / "dir one"), 1);
  EXPECT_EQ(common::FolderExists(tmp / "dir one/"), 0) << "a trailing separator never matches";
  EXPECT_EQ(common::FolderExists(tmp / "file"), 0);
  EXPECT_EQ(common::FolderExists(tmp / "missing"), 0);
  // The star is matched, not taken literally: dir* finds the folder "dir one", while fi* finds
  // only a plain file and gets 0.
  EXPECT_EQ(common::FolderExists(tmp / "dir*"), 1) << "a pattern matches its first entry";
  EXPECT_EQ(common::FolderExists(tmp / "fi*"), 0);
  EXPECT_EQ(common::FolderExists("/"), 0) << "ends in the separator";
}

}  // namespace
