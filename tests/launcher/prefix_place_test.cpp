// Where a game's Wine prefix may go: not inside another prefix (one Wine
// made, or one the launcher made for another game), not on a disk that
// cannot be written or has no room for what Wine writes there. The refusal
// comes before anything runs, in the user's words.
#include "launcher/game_launch/prefix_place.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "launcher/game_launch/launch_settings.h"
#include "product/ui_text.h"
#include "tests/support/temp_dir.h"

namespace game_launch {
namespace {

using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::WriteFile;

constexpr char kInsidePrefix[] = "这个 Wine 前缀位于另一个前缀之中，请在“启动设置”中另选一个文件夹。";
constexpr char kNotWritable[] = "这个 Wine 前缀所在的位置不能写入，请在“启动设置”中另选一个文件夹。";
constexpr char kDiskFull[] = "Wine 前缀所在的磁盘空间不足，请腾出空间或在“启动设置”中另选一个文件夹。";

// Each refused row differs from the first in the one property it names.
TEST(PrefixPlaceTest, TheDecisionNamesWhatIsWrong) {
  constexpr uint64_t kPlenty = 8ull << 30, kBetween = 100ull << 20;
  const struct {
    const char* name;
    PrefixPlace place;
    std::string problem;
  } cases[] = {
      {"a new prefix with room", {"", true, false, kPlenty}, ""},
      {"inside another prefix", {"/games/other", true, false, kPlenty}, kInsidePrefix},
      {"read-only", {"", false, false, kPlenty}, kNotWritable},
      {"too little room to make one", {"", true, false, kBetween}, kDiskFull},
      {"a made prefix runs in that room", {"", true, true, kBetween}, ""},
      {"a made prefix on a full disk", {"", true, true, 1u << 20}, kDiskFull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PrefixPlaceProblem(c.place), c.problem);
  }
}

TEST(PrefixPlaceTest, APrefixAboveIsFoundWhoeverMadeIt) {
  TempDir dir;
  const std::string own = dir / "data/prefixes";
  std::filesystem::create_directories(own + "/Star");  // made by the launcher, not prepared yet
  std::filesystem::create_directories(dir / "wine/old/drive_c/Games");
  WriteFile(dir / "wine/old/system.reg", "WINE REGISTRY Version 2\n");
  std::filesystem::create_directories(dir / "游戏 前缀");
  const struct {
    std::string prefix, enclosing;
  } cases[] = {
      {own + "/Moon", ""},  // a new one beside the others
      {own + "/Star/drive_c/sub", own + "/Star"},
      {own + "/Star/", ""},  // the prefix itself
      {dir / "wine/old/drive_c/Games/pfx", dir / "wine/old"},
      {dir / "wine/new", ""},
      {dir / "游戏 前缀/星际", ""},
      {own + "/../prefixes/Star/x", own + "/Star"},  // spelled another way
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    const PrefixPlace place = ProbePrefixPlace(c.prefix, own);
    EXPECT_EQ(place.enclosingPrefix, c.enclosing);
    EXPECT_TRUE(place.writable);
  }
  EXPECT_TRUE(ProbePrefixPlace(dir / "wine/old", own).ready);
  EXPECT_FALSE(ProbePrefixPlace(own + "/Star", own).ready);
}

// A real small disk, read-only and full: needs a mount namespace of the
// test's own (root, or a user namespace).
class PrefixPlaceOnASmallDisk : public testing::Test {
 protected:
  void SetUp() override {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      GTEST_SKIP() << "no mount namespace here: " << g_strerror(errno);
    disk_ = dir_ / "disk";
    ::mkdir(disk_.c_str(), 0755);
    ASSERT_EQ(::mount("small", disk_.c_str(), "tmpfs", 0, "size=64m"), 0) << g_strerror(errno);
  }
  void TearDown() override {
    if (!disk_.empty()) ::umount2(disk_.c_str(), MNT_DETACH);
  }
  TempDir dir_;
  std::string disk_;
};

TEST_F(PrefixPlaceOnASmallDisk, TheDialogAndTheStartAreRefusedOnAFullOrReadOnlyDisk) {
  ScopedEnv data("XDG_DATA_HOME", dir_ / "data");
  const std::string made = disk_ + "/made", fresh = disk_ + "/fresh";
  std::filesystem::create_directories(made);
  WriteFile(made + "/system.reg", "WINE REGISTRY Version 2\n");
  auto problem = [](const std::string& prefix) {
    return ReadLaunchSettings(R"({"WinePrefix":")" + prefix + R"("})", "/").reason();
  };
  // 64 MB: room to run in a made prefix, not to make one.
  EXPECT_EQ(problem(made), "");
  EXPECT_EQ(problem(fresh), kDiskFull);
  WriteFile(disk_ + "/filler", std::string(60u << 20, 'x'));
  EXPECT_EQ(problem(made), kDiskFull);
  ::unlink((disk_ + "/filler").c_str());
  ASSERT_EQ(::mount(nullptr, disk_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
      << g_strerror(errno);
  EXPECT_EQ(problem(made), kNotWritable);
  EXPECT_EQ(problem(fresh + "/deeper"), kNotWritable);
}

}  // namespace
}  // namespace game_launch
