// Installing a release staged, with roll-back: whatever step the updater is
// killed at, the program folder holds a whole launcher and the next start
// restores the previous files; a release that cannot be unpacked whole or
// put in place changes nothing. And the page's paths that stay inside the
// program folder.
#include "updater/staged_install.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "tests/services/zip_builder.h"
#include "tests/support/temp_dir.h"
#include "updater/release_guard.h"

namespace updater {
namespace {

namespace fs = std::filesystem;
using testing_support::BuildZip;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using testing_support::ZipEntrySpec;

// Every file below `root` with its content and permission bits, links not
// followed and never entered.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = fs::relative(it->path(), root).string();
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    if (it->is_symlink()) tree[rel] = "link";
    else if (it->is_directory()) tree[rel] = "dir";
    else tree[rel] = ReadFile(it->path()) + " " + std::to_string(st.st_mode & 07777);
  }
  return tree;
}

ZipEntrySpec Entry(const std::string& name, const std::string& data) {
  ZipEntrySpec e;
  e.name = name;
  e.data = data;
  // Packed on Windows: no Unix mode.
  e.hostSystem = testing_support::kHostDos;
  e.externalAttributes = 0x20;
  return e;
}

class StagedInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = tmp.path() + "/Velto/";
    fs::create_directories(folder + "data");
    WriteFile(folder + "Velto", "#!/bin/sh\nold\n");
    ::chmod((folder + "Velto").c_str(), 0755);
    WriteFile(folder + "data/a.txt", "old a");
    WriteFile(folder + "config.ini", "[veltover]\nversion=V1.0.5\n");
    zip = tmp.path() + "/release.zip";
    BuildZip(zip, {Entry("Velto", "#!/bin/sh\nnew\n"), Entry("data/a.txt", "new a"),
                   Entry("data/sub/b.txt", "new b"), Entry("c.txt", "new c")});
    before = Snapshot(folder);
  }
  void ExpectNewRelease() {
    EXPECT_EQ(ReadFile(folder + "Velto"), "#!/bin/sh\nnew\n");
    EXPECT_EQ(ReadFile(folder + "data/a.txt"), "new a");
    EXPECT_EQ(ReadFile(folder + "data/sub/b.txt"), "new b");
    EXPECT_EQ(ReadFile(folder + "c.txt"), "new c");
    EXPECT_TRUE(::access((folder + "Velto").c_str(), X_OK) == 0) << "the launcher stays executable";
  }
  TempDir tmp;
  std::string folder, zip;
  std::map<std::string, std::string> before;
};

TEST_F(StagedInstall, AReleaseIsInPlaceAndItsPredecessorKeptUntilCommitted) {
  ASSERT_TRUE(InstallRelease(zip, folder, folder).ok());
  ExpectNewRelease();
  EXPECT_FALSE(fs::exists(folder + kStagingFolder));
  EXPECT_EQ(ReadFile(folder + kBackupFolder + "/Velto"), "#!/bin/sh\nold\n");
  CommitRelease(folder);
  ExpectNewRelease();
  for (const char* debris : {kStagingFolder, kBackupFolder, kJournalFile})
    EXPECT_FALSE(fs::exists(folder + debris)) << debris;
}

TEST_F(StagedInstall, RollingBackRestoresTheFolderExactly) {
  ASSERT_TRUE(InstallRelease(zip, folder, folder).ok());
  EXPECT_TRUE(RollBackRelease(folder));
  // New folders stay (empty); files are exactly as before.
  auto after = Snapshot(folder);
  after.erase("data/sub");
  EXPECT_EQ(after, before);
  EXPECT_FALSE(RollBackRelease(folder)) << "nothing left to roll back";
}

TEST_F(StagedInstall, AReleaseThatCannotBeWhollyInstalledChangesNothing) {
  fs::create_directories(tmp.path() + "/outside");
  fs::create_directory_symlink(tmp.path() + "/outside", folder + "icons");
  WriteFile(folder + "locked.txt", "ro");
  ::chmod((folder + "locked.txt").c_str(), 0444);
  before = Snapshot(folder);
  struct Case {
    const char* why;
    std::vector<ZipEntrySpec> entries;
    const char* reason;  // in the failure's reason
  };
  ZipEntrySpec secret = Entry("secret.txt", "s");
  secret.password = "pw";
  const Case cases[] = {
      {"an entry that cannot be unpacked", {Entry("Velto", "new"), secret}, "cannot be unpacked"},
      {"a symbolic link in the way", {Entry("Velto", "new"), Entry("icons/x.png", "x")}, "cannot replace"},
      {"a read-only file in the way", {Entry("Velto", "new"), Entry("locked.txt", "x")}, "cannot replace"},
      {"a folder in the way", {Entry("Velto", "new"), Entry("data", "x")}, "cannot replace"},
  };
  for (const Case& c : cases) {
    BuildZip(zip, c.entries);
    const auto installed = InstallRelease(zip, folder, folder);
    EXPECT_NE(installed.reason().find(c.reason), std::string::npos) << c.why << ": " << installed.reason();
    EXPECT_EQ(Snapshot(folder), before) << c.why;
    EXPECT_TRUE(fs::is_empty(tmp.path() + "/outside")) << c.why;
  }
}

TEST_F(StagedInstall, ADestinationInsideTheFolderIsStagedToo) {
  ASSERT_TRUE(InstallRelease(zip, folder + "plugins/x", folder).ok());
  EXPECT_EQ(ReadFile(folder + "plugins/x/data/a.txt"), "new a");
  EXPECT_EQ(ReadFile(folder + "data/a.txt"), "old a");
}

// The updater killed (SIGKILL) at each step: the launcher is whole, old or
// new, and the next start puts the folder back as it was, or, once every
// file was in place, keeps the new release; no debris either way.
TEST_F(StagedInstall, AKillAtAnyStepLeavesAWholeLauncherAndTheNextStartRecovers) {
  const char* steps[] = {"staging", "staged", "move:1", "move:2", "move:3", "moved"};
  for (const char* step : steps) {
    fs::remove_all(folder);
    SetUp();
    const pid_t child = ::fork();
    if (child == 0) {
      ::setenv("VELTO_TEST_UPDATE_KILL_AT", step, 1);
      ::_exit(InstallRelease(zip, folder, folder).ok() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << step;
    const std::string launcher = ReadFile(folder + "Velto");
    EXPECT_TRUE(launcher == "#!/bin/sh\nold\n" || launcher == "#!/bin/sh\nnew\n") << step;
    EXPECT_EQ(::access((folder + "Velto").c_str(), X_OK), 0) << step;

    // Before unpacking began there is nothing to recover.
    EXPECT_EQ(RecoverInterruptedRelease(folder), std::string(step) != "staging") << step;
    if (std::string(step) == "moved") {
      ExpectNewRelease();
    } else {
      auto after = Snapshot(folder);
      after.erase("data/sub");
      EXPECT_EQ(after, before) << step;
    }
    for (const char* debris : {kStagingFolder, kBackupFolder, kJournalFile})
      EXPECT_FALSE(fs::exists(folder + debris)) << step << " " << debris;
  }
}

TEST(ReleaseGuard, PathsInsideTheProgramFolder) {
  TempDir tmp;
  const std::string folder = tmp.path() + "/Velto/";
  fs::create_directories(folder + "data");
  fs::create_directories(tmp.path() + "/other");
  fs::create_directory_symlink(tmp.path() + "/other", folder + "away");
  struct Case {
    std::string path;
    bool inside;
  };
  const Case cases[] = {
      {folder, true},
      {tmp.path() + "/Velto", true},
      {folder + "data/new/deeper/", true},
      {folder + "Velto", true},
      {folder + "../other", false},
      {folder + "data/../../other/x", false},
      {folder + "away/x", false},
      {tmp.path() + "/Velto-other/x", false},
      {"/", false},
      {"relative/path", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsInsideFolder(c.path, folder), c.inside) << c.path;
}

}  // namespace
}  // namespace updater
