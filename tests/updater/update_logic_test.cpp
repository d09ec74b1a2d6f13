// The updater's own logic without a display: the installed version and the
// page address, the finishing sequence's order, stopping the launcher.
#include "updater/update_logic.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/process_list.h"
#include "tests/support/dialog_host_fake.h"

namespace updater {
namespace {

using namespace testing_support;

// The version comes from the key "version" in the section [veltover]; other sections and keys in
// the file do not disturb it. The limit of 255 counts characters, not bytes.
TEST(InstalledVersion, ComesFromConfigIniCutTo255Characters) {
  // This character takes three bytes in UTF-8, so the text is 900 bytes long and the expected cut
  // is 255 * 3 = 765 bytes. A cut at 255 bytes would leave only 85 characters.
  const std::string longVersion = Repeat("版", 300);
  struct Case {
    const char* name;
    std::string content;  // "" : no config.ini
    std::string expected;
  };
  const Case cases[] = {
      {"missing file", "", ""},
      {"missing key", "[veltover]\nother=1\n", ""},
      {"recorded", "[system]\nupdate=1\n[veltover]\nversion=V1.0.5\n", "V1.0.5"},
      {"long", "[veltover]\nversion=" + longVersion + "\n", longVersion.substr(0, 255 * 3)},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (!c.content.empty()) WriteFile(dir / "config.ini", c.content);
    EXPECT_EQ(ReadInstalledVersion(Folder(dir)), c.expected) << c.name;
  }
}

TEST(InstalledVersion, GoesIntoThePageAddressUnescaped) {
  ScopedEnv host("VELTO_TOOLS_HOST", "127.0.0.1");
  ScopedEnv port("VELTO_TOOLS_PORT", "8088");
  const std::string page =
      "http://127.0.0.1:8088/Manager/Update/Velto/Velto_Update_Mes.aspx?ToolId=9&ClientVersion=";
  EXPECT_EQ(UpdatePageAddress("V1.0.5"), page + "V1.0.5");
  EXPECT_EQ(UpdatePageAddress("V 1.0 beta&x=%"), page + "V 1.0 beta&x=%");
  EXPECT_EQ(UpdatePageAddress(""), page);
}

// Gives each test a fresh program folder whose Downloads holds a file, a nested tree and a hidden
// file, so that cleaning has to go into subfolders and take dot files along.
struct Finishing : ::testing::Test {
  Finishing() {
    std::filesystem::create_directories(dir / "Downloads/a/b/c");
    WriteFile(dir / "Downloads/release.zip", "zip");
    WriteFile(dir / "Downloads/a/b/c/deep.txt", "deep");
    WriteFile(dir / "Downloads/a/.hidden", "h");
    // The fake host adds this text to the callback step, as the read-only case below shows. A bare
    // "callback 9" therefore proves that Downloads was already gone when the page was called back.
    host.probe = [this] { return Exists(dir / "Downloads") ? " (Downloads there)" : ""; };
  }
  TempDir dir;
  FakeDialogHost host;
};

// The steps are compared as a whole list, so an extra, missing or swapped step fails. The program
// folder itself must outlive the cleaning.
TEST_F(Finishing, StartsTheLauncherThenCleansCallsBackAndCloses) {
  RunFinishingSequence(Folder(dir), host);
  EXPECT_EQ(host.steps, (std::vector<std::string>{"start " + Folder(dir) + "Velto", "callback 9", "close"}));
  EXPECT_FALSE(Exists(dir / "Downloads"));
  EXPECT_TRUE(Exists(dir.path()));
}

// The message box comes between the failed start and the callback; cleaning, callback and close do
// not depend on the launcher running.
TEST_F(Finishing, ALauncherThatCannotStartIsToldAndTheRestStillHappens) {
  host.startSucceeds = false;
  RunFinishingSequence(Folder(dir), host);
  EXPECT_EQ(host.steps, (std::vector<std::string>{"start " + Folder(dir) + "Velto",
                                                  "box 更新|《星岚》无法运行，请检查文件是否完整|0",
                                                  "callback 9", "close"}));
  EXPECT_FALSE(Exists(dir / "Downloads"));
}

// On Linux the mode of a file does not stop its removal, the folder's does, so it is the updater's
// own cleaning that spares a read-only file. Downloads/a and Downloads remain because they still
// hold it.
TEST_F(Finishing, WhatCannotBeDeletedStaysSilently) {
  // A read-only file keeps its folders; everything else goes.
  WriteFile(dir / "Downloads/a/locked.bin", "x");
  ::chmod((dir / "Downloads/a/locked.bin").c_str(), 0444);
  RunFinishingSequence(Folder(dir), host);
  EXPECT_EQ(host.steps.back(), "close");
  // The second step is the callback at once: a message about the leftover file would have taken
  // this place.
  EXPECT_EQ(host.steps[1], "callback 9 (Downloads there)");
  EXPECT_TRUE(Exists(dir / "Downloads/a/locked.bin"));
  EXPECT_FALSE(Exists(dir / "Downloads/a/b"));
  EXPECT_FALSE(Exists(dir / "Downloads/release.zip"));
}

TEST_F(Finishing, ADownloadsLinkIsRemovedWithoutTouchingWhereItPoints) {
  TempDir outside;
  WriteFile(outside / "mine.txt", "keep");
  // The fixture made a real folder under this name; it has to go before the link can be created.
  std::filesystem::remove_all(dir / "Downloads");
  std::filesystem::create_directory_symlink(outside.path(), dir / "Downloads");
  RunFinishingSequence(Folder(dir), host);
  EXPECT_FALSE(Exists(dir / "Downloads"));
  EXPECT_EQ(testing_support::ReadFile(outside / "mine.txt"), "keep");
}

// The three steps are start, callback and close, with no message box among them.
TEST_F(Finishing, NoDownloadsFolderIsNoFault) {
  std::filesystem::remove_all(dir / "Downloads");
  RunFinishingSequence(Folder(dir), host);
  EXPECT_EQ(host.steps.size(), 3u);
}

// A child running a copy of sleep as `path` (copied there unless it
// exists), as the user `uid` when given.
pid_t StartSleeper(const std::string& path, uid_t uid = static_cast<uid_t>(-1)) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // Two sleepers may share one path, as in the test of two users. Copying again would fail on
  // Linux, where the file of a running program cannot be opened for writing.
  if (!std::filesystem::exists(path)) std::filesystem::copy_file("/bin/sleep", path);
  ::chmod(path.c_str(), 0755);
  pid_t pid = ::fork();
  if (pid == 0) {
    // The user is changed in the child only and before exec, so the test keeps its own rights. The
    // child leaves with _exit, which skips the exit handlers copied from the test process.
    if (uid != static_cast<uid_t>(-1) && ::setuid(uid) != 0) ::_exit(126);
    ::execl(path.c_str(), path.c_str(), "600", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

// Waits (a guard against hangs, not a timing check) until the child runs
// the copy.
bool WaitForExec(pid_t pid, const std::string& path) {
  // Until exec this link still names the test binary. Calling StopLauncher earlier could miss a
  // child that is not yet running as "Velto".
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  for (int i = 0; i < 1000; ++i) {
    std::error_code error;
    // With an error code the call gives an empty path instead of throwing, so a failed read counts
    // as not yet and is tried again.
    if (std::filesystem::read_symlink(link, error) == path) return true;
    ::usleep(10000);
  }
  return false;
}

bool KilledBySigkill(pid_t pid) {
  int status = 0;
  // Blocks until the child ends and also reaps it, so it can be asked only once per child.
  return ::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Only a "Velto" run from this program folder, by this user, is stopped;
// one in another folder, or another user's, is left alone.
TEST(StopLauncher, StopsOnlyThisFoldersLauncherOfThisUser) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);  // the other user runs the same file
  const std::string folder = Folder(dir) + "app/";
  const pid_t elsewhere = StartSleeper(dir / "elsewhere/Velto");
  // Starting a child as another user needs root. Without it otherUser stays -1 and the checks on
  // it are left out.
  const bool root = ::getuid() == 0;
  const pid_t otherUser = root ? StartSleeper(folder + "Velto", 65534) : -1;
  const pid_t ours = StartSleeper(folder + "Velto");
  ASSERT_TRUE(WaitForExec(elsewhere, dir / "elsewhere/Velto"));
  ASSERT_TRUE(WaitForExec(ours, folder + "Velto"));
  if (root) {
    ASSERT_TRUE(WaitForExec(otherUser, folder + "Velto"));
  }
  EXPECT_TRUE(StopLauncher(folder));
  EXPECT_TRUE(KilledBySigkill(ours));
  // With WNOHANG, 0 means the child exists and has not ended; a killed one would soon give its
  // process id.
  EXPECT_EQ(::waitpid(elsewhere, nullptr, WNOHANG), 0);
  if (root) {
    EXPECT_EQ(::waitpid(otherUser, nullptr, WNOHANG), 0);
  }
  EXPECT_FALSE(StopLauncher(folder)) << "nothing of ours is left";
  for (pid_t p : {elsewhere, otherUser}) {
    // Skipping -1 is essential: kill(-1, SIGKILL) would signal every process this user may signal.
    if (p <= 0) continue;
    ::kill(p, SIGKILL);
    ::waitpid(p, nullptr, 0);
  }
}

// Once the file is replaced, Linux shows the running program's /proc exe link with " (deleted)"
// after the path, so a plain comparison with the launcher's path would no longer find it.
TEST(StopLauncher, ALauncherWhoseFileWasReplacedIsStillStopped) {
  TempDir dir;
  const std::string folder = Folder(dir);
  const pid_t old = StartSleeper(folder + "Velto");
  ASSERT_TRUE(WaitForExec(old, folder + "Velto"));
  WriteFile(folder + "Velto.new", "new");
  // Renaming puts a new file under the name while the process keeps the old one. Writing into the
  // running program's file would be refused.
  ASSERT_EQ(::rename((folder + "Velto.new").c_str(), (folder + "Velto").c_str()), 0);
  EXPECT_TRUE(StopLauncher(folder));
  EXPECT_TRUE(KilledBySigkill(old));
}

}  // namespace
}  // namespace updater
