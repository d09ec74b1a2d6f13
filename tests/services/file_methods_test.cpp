// The file, INI and registry bridge methods, and EmptyFolder.
#include "webhost/services/file_methods.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/paths.h"
#include "platform/registry.h"
#include "tests/support/temp_dir.h"
#include "webhost/services/empty_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace services;
using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

class FileMethodsTest : public ::testing::Test {
 protected:
  // The override applies to more than one test object and would otherwise carry over into the
  // tests that follow.
  void TearDown() override { common::OverrideModulePathForTesting(""); }
  void ReadOnly(const std::string& path) { fs::permissions(path, fs::perms(0444)); }
  TempDir tmp_;
};

TEST_F(FileMethodsTest, ProgramPathAndName) {
  // The folder keeps its trailing slash, even when it is the root. Only the last extension is
  // dropped, so "Update.bin.exe" becomes "Update.bin", and a name without an extension stays
  // whole.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"/opt/Games/App/App.exe", "/opt/Games/App/", "App"},
      {"/App.exe", "/", "App"},
      {"/opt/Velto/Velto", "/opt/Velto/", "Velto"},
      {"/opt/v1.2/Update.bin.exe", "/opt/v1.2/", "Update.bin"},
  };
  for (const auto& [program, folder, name] : cases) {
    common::OverrideModulePathForTesting(program);
    EXPECT_EQ(GetAppPath(), folder) << program;
    EXPECT_EQ(GetAppName(), name) << program;
  }
}

TEST_F(FileMethodsTest, ConfigStringsRoundTripWithoutADefaultFile) {
  const std::string ini = tmp_ / "page.ini";
  EXPECT_EQ(GetConfigString("s", "k", ini), "");
  const std::string longValue(20000, 'v');
  ASSERT_EQ(SetConfigString("游戏", "Key", longValue, ini), 1);
  // The value was stored under "Key" and is found as "key": key names are compared without regard
  // to case.
  EXPECT_EQ(GetConfigString("游戏", "key", ini), longValue);  // not cut
  EXPECT_EQ(GetConfigString("游戏", "other", ini), "");
  // An INI entry is one line, so a value with a line break could not be read back as written and
  // is refused.
  EXPECT_EQ(SetConfigString("s", "k", "two\nlines", ini), 0);
  // Writing creates a missing file, but not the folders above it.
  EXPECT_EQ(SetConfigString("s", "k", "v", tmp_ / "missing/dir/x.ini"), 0);
  // A relative name is a file of the program folder, never a default file.
  common::OverrideModulePathForTesting(tmp_ / "Velto");
  ASSERT_EQ(SetConfigString("s", "k", "rel", "rel.ini"), 1);
  EXPECT_EQ(ReadFile(tmp_ / "rel.ini").find("k=rel") != std::string::npos, true);
  EXPECT_EQ(GetConfigString("s", "k", ""), "");
}

TEST_F(FileMethodsTest, DeleteCopyAndMoveFiles) {
  const std::string a = tmp_ / "a", b = tmp_ / "b", ro = tmp_ / "ro";
  WriteFile(a, "A");
  WriteFile(b, "B");
  WriteFile(ro, "R");
  ReadOnly(ro);
  fs::create_directory(tmp_ / "dir");

  EXPECT_EQ(CopyFile(a, b), 1);  // replaces
  EXPECT_EQ(ReadFile(b), "A");
  EXPECT_EQ(CopyFile(a, tmp_ / "nodir/x"), 0);  // folders are not created
  EXPECT_EQ(CopyFile(tmp_ / "none", tmp_ / "x"), 0);
  // A read-only destination is refused and keeps its content, as the check of "R" below shows.
  EXPECT_EQ(CopyFile(a, ro), 0);
  EXPECT_EQ(CopyFile(tmp_ / "dir", tmp_ / "x"), 0);
  EXPECT_EQ(ReadFile(ro), "R");
  EXPECT_FALSE(Exists(tmp_ / "x"));

  WriteFile(a, "A2");
  EXPECT_EQ(MoveFile(a, b), 1);  // replaces
  EXPECT_EQ(ReadFile(b), "A2");
  EXPECT_FALSE(Exists(a));
  EXPECT_EQ(MoveFile(a, b), 0);  // the source is gone; the destination stays
  EXPECT_EQ(ReadFile(b), "A2");
  // Renaming over a file needs write access to its folder, not to the file, so a bare rename would
  // replace "ro". The method has to look at the destination's own mode.
  EXPECT_EQ(MoveFile(b, ro), 0);
  EXPECT_EQ(ReadFile(ro), "R");

  // Unlinking depends on the folder's permissions in the same way, so a read-only file needs a
  // check of its own. Folders are not deleted by this method either.
  EXPECT_EQ(DeleteFile(ro), 0);
  EXPECT_EQ(DeleteFile(tmp_ / "dir"), 0);
  EXPECT_EQ(DeleteFile(tmp_ / "none"), 0);
  EXPECT_EQ(DeleteFile(b), 1);
  EXPECT_FALSE(Exists(b));
  EXPECT_TRUE(Exists(ro));
}

TEST_F(FileMethodsTest, MoveAcrossFileSystemsCopiesAndDeletes) {
  struct stat tmpStat {
  }, shmStat{};
  // The test needs two different devices, because rename works only within one file system.
  // Between two of them the content has to be copied and the source removed afterwards.
  if (::stat("/dev/shm", &shmStat) != 0 || ::stat(tmp_.path().c_str(), &tmpStat) != 0 ||
      shmStat.st_dev == tmpStat.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  // The process id keeps test runs at the same time from using the same file; this path lies
  // outside the temporary folder.
  const std::string source = "/dev/shm/velto-move-" + std::to_string(::getpid());
  WriteFile(source, "across");
  WriteFile(tmp_ / "target", "old");
  EXPECT_EQ(MoveFile(source, tmp_ / "target"), 1);
  EXPECT_EQ(ReadFile(tmp_ / "target"), "across");
  EXPECT_FALSE(Exists(source));
}

// A tree with hidden entries, a read-only file deep inside and links that
// point out of it.
void MakeTree(const std::string& root, const std::string& outside) {
  fs::create_directories(root + "/.hidden/deep/er");
  fs::create_directories(root + "/keep/ro-holder");
  fs::create_directories(outside + "/victim");
  WriteFile(outside + "/victim/file", "outside");
  WriteFile(root + "/.dotfile", "x");
  WriteFile(root + "/.hidden/deep/er/f", "x");
  WriteFile(root + "/keep/ro-holder/ro", "x");
  fs::permissions(root + "/keep/ro-holder/ro", fs::perms(0444));
  WriteFile(root + "/keep/sibling", "x");
  // Both links lead to the outside folder. Code that followed them while deleting would remove
  // victim/file, whose content the tests check afterwards.
  fs::create_directory_symlink(outside + "/victim", root + "/dirlink");
  fs::create_symlink(outside + "/victim/file", root + "/.hidden/filelink");
}

TEST_F(FileMethodsTest, DeleteDirectoryRemovesAllButReadOnlyFilesAndTheirFolders) {
  const std::string root = tmp_ / "tree", outside = tmp_ / "outside";
  MakeTree(root, outside);
  // An empty path must not be taken for the current folder or the root; the tree is still there
  // after the call.
  DeleteDirectory("");
  EXPECT_TRUE(Exists(root + "/.dotfile"));
  DeleteDirectory(root);
  std::vector<std::string> left;
  // This iterator does not enter linked folders by default, so the list holds only what lies in
  // the tree itself.
  for (const auto& e : fs::recursive_directory_iterator(root))
    left.push_back(fs::relative(e.path(), root).string());
  // The order in which a folder is listed is not fixed, so the names are sorted before they are
  // compared.
  std::sort(left.begin(), left.end());
  // The read-only file stays, and with it the two folders above it that are no longer empty.
  // Deleting goes on around it: the sibling file, the hidden entries and the links are gone.
  EXPECT_EQ(left, (std::vector<std::string>{"keep", "keep/ro-holder", "keep/ro-holder/ro"}));
  EXPECT_EQ(ReadFile(outside + "/victim/file"), "outside");

  // Once the file is writable, a second call removes what the first had to leave, the root folder
  // included.
  fs::permissions(root + "/keep/ro-holder/ro", fs::perms(0644));
  DeleteDirectory(root);
  EXPECT_FALSE(Exists(root));
}

TEST_F(FileMethodsTest, EmptyFolderKeepsTheFolderAndNeverLeavesIt) {
  const std::string root = tmp_ / "Downloads", outside = tmp_ / "outside";
  MakeTree(root, outside);
  EmptyFolder(root);
  EXPECT_TRUE(fs::is_directory(root));
  EXPECT_FALSE(Exists(root + "/dirlink"));
  EXPECT_FALSE(Exists(root + "/.hidden"));
  // The rule for read-only files is the same as in DeleteDirectory; the difference is that the
  // root folder itself stays.
  EXPECT_TRUE(Exists(root + "/keep/ro-holder/ro"));
  EXPECT_FALSE(Exists(root + "/keep/sibling"));
  EXPECT_EQ(ReadFile(outside + "/victim/file"), "outside");
  EmptyFolder(tmp_ / "missing");  // nothing to do, nothing reported
}

TEST_F(FileMethodsTest, RegistryStringsNeedAnExistingKey) {
  // Points the registry's storage at the temporary folder, so it has to come before the first use
  // of the registry.
  testing_support::ScopedEnv config("XDG_CONFIG_HOME", tmp_.path());
  const std::string key = "Software\\Tavoro\\Page";
  platform::Registry registry;
  // The key is made through the registry class because SetRegString does not create keys.
  ASSERT_TRUE(registry.CreateKey(platform::CurrentUser, key));
  ASSERT_TRUE(registry.SetValue(platform::CurrentUser, key,
                                {"dword", platform::RegValue::Type::Other, "dword:00000001"}));
  ASSERT_TRUE(registry.SetValue(platform::CurrentUser, key,
                                {"expand", platform::RegValue::Type::ExpandString, "%HOME%"}));

  EXPECT_TRUE(SetRegString(1, key, "name", "值 value"));
  EXPECT_EQ(GetRegString(1, key, "NAME"), "值 value");
  EXPECT_EQ(GetRegString(1, key, "expand"), "%HOME%");  // not expanded
  EXPECT_EQ(GetRegString(1, key, "dword"), "");
  EXPECT_EQ(GetRegString(1, key, "missing"), "");

  // Returns true although nothing is stored, so a caller cannot tell from the result whether the
  // value was written.
  EXPECT_TRUE(SetRegString(1, key + "\\Missing", "name", "x"));
  EXPECT_FALSE(registry.KeyExists(1, key + "\\Missing"));
  EXPECT_EQ(GetRegString(1, key + "\\Missing", "name"), "");
  // These numbers stand for no registry root. Writing still returns true and reading gives an
  // empty string, and the value under root 1 stays as it was.
  for (int root : {-1, 6, 100}) {
    EXPECT_TRUE(SetRegString(root, key, "name", "x"));
    EXPECT_EQ(GetRegString(root, key, "name"), "");
  }
  EXPECT_EQ(GetRegString(1, key, "name"), "值 value");

  // The reading buffer holds 4096 UTF-16 units.
  const std::string fits(4095, 'f'), tooLong(4097, 'l');
  // 4095 letters and one Chinese character are 4096 UTF-16 units but 4098 bytes in UTF-8. This
  // value fits only because the limit counts units.
  SetRegString(1, key, "fits", fits + "值");
  SetRegString(1, key, "long", tooLong);
  EXPECT_EQ(GetRegString(1, key, "fits"), fits + "值");
  // A value that is too long reads as empty; it is not cut to the size of the buffer.
  EXPECT_EQ(GetRegString(1, key, "long"), "");
}

TEST_F(FileMethodsTest, FilePathOfExistingFilesAndPatterns) {
  fs::create_directories(tmp_ / "sub");
  WriteFile(tmp_ / "sub/game.exe", "x");
  WriteFile(tmp_ / "sub/.hidden", "x");
  const std::string folder = tmp_ / "sub/";
  EXPECT_EQ(GetFilePath(tmp_ / "sub/game.exe"), folder);
  EXPECT_EQ(GetFilePath(tmp_ / "sub/*.exe"), folder);
  // "?" also matches a leading dot, which shell patterns do not do by default.
  EXPECT_EQ(GetFilePath(tmp_ / "sub/?hidden"), folder);
  // The folder exists, but a pattern without a match gives an empty string, just like a missing
  // file.
  EXPECT_EQ(GetFilePath(tmp_ / "sub/*.txt"), "");
  EXPECT_EQ(GetFilePath(tmp_ / "sub/none.exe"), "");
  EXPECT_EQ(GetFilePath(""), "");
}

}  // namespace
