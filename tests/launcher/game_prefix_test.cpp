// Windows games' own Wine prefixes: folders named after the game, unique,
// and recognised as the launcher's own only where it made them; their
// preparation runs the game's Wine (stub programs here, which record how
// they were run) one prefix at a time, at low priority, lets a waiting start
// go first, and tells its end once, with the log.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/game_launch/game_prefix.h"
#include "launcher/game_launch/prefix_preparer.h"
#include "tests/support/temp_dir.h"

namespace game_launch {
namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Checks how prefix folders are named, made and recognised on a real temporary tree, then runs the
// preparer against stub wine and wineserver scripts. The stubs append their steps to one record
// file, while the end callback collects verdicts and log paths, so order can be read from both
// sides. The tests turn the default GLib main context themselves in SpinUntil until the expected
// number of ends has come. Readiness takes two steps: the wine stub leaves system.reg.tmp, and the
// wineserver stub renames it to system.reg.
TEST(GamePrefixTest, FolderNamesAreReadableAndSafe) {
  // A run of unwanted characters becomes one dash and those at the ends vanish, so
  // "../../etc/passwd" gives "etc-passwd". Chinese letters stay, but the full-width colon turns
  // into a dash, as do two invalid UTF-8 bytes together. Long names are cut to 40, and a name with
  // nothing left becomes "game".
  const struct {
    std::string game, folder;
  } cases[] = {
      {"Star Game", "Star-Game"},
      {"星际 远征：重制版", "星际-远征-重制版"},
      {"../../etc/passwd", "etc-passwd"},  // no way out of the folder
      {".hidden", "hidden"},
      {"", "game"},
      {" !? ", "game"},
      {std::string("bad\xff\xfe") + "bytes", "bad-bytes"},
      {std::string(60, 'a'), std::string(40, 'a')},
  };
  for (const auto& c : cases) EXPECT_EQ(PrefixFolderName(c.game), c.folder) << c.game;
}

TEST(GamePrefixTest, EachGameGetsANewFolderAndTheFailureNamesTheFolder) {
  TempDir dir;
  // None of these levels exists yet, so the first call has to make the parents too.
  const std::string folder = dir / "data/Tavoro/Velto/prefixes";
  auto first = MakeGamePrefixFolder(folder, "Star Game");
  // The same name again must not share the first game's folder, so it gets the suffix "-2".
  auto second = MakeGamePrefixFolder(folder, "Star Game");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first.value(), folder + "/Star-Game");
  EXPECT_EQ(second.value(), folder + "/Star-Game-2");
  struct stat st {};
  ASSERT_EQ(::stat(second.value().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask drops the file type bits and leaves the permissions: full access for the owner, none
  // for others.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  WriteFile(dir / "file", "not a folder");
  auto refused = MakeGamePrefixFolder(dir / "file/prefixes", "Star");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.reason().find(dir / "file/prefixes"), std::string::npos) << refused.reason();
}

TEST(GamePrefixTest, OnlyAFolderDirectlyInThePrefixesFolderIsTheLaunchers) {
  TempDir dir;
  const std::string own = dir / "prefixes";
  for (const char* f : {"prefixes/star/drive_c", "prefixes-other/star", "elsewhere/game"})
    std::filesystem::create_directories(dir / f);
  // Two links in opposite directions: link-out lies in the prefixes folder but leads away, link-in
  // lies elsewhere but leads to prefixes/star. Only judging the resolved path tells them apart
  // correctly.
  std::filesystem::create_directory_symlink(dir / "elsewhere/game", own + "/link-out");
  std::filesystem::create_directory_symlink(own + "/star", dir / "link-in");
  // Comparing text would not do: "prefixes-other/star" begins with the same letters as the folder,
  // and "prefixes/../elsewhere/game" even begins with the folder and a slash, yet both lie
  // outside. The folder itself and anything two levels down are refused as well.
  const struct {
    std::string prefix;
    bool own;
  } cases[] = {
      {own + "/star", true},
      {own + "/star/", true},
      {dir / "link-in", true},  // the same folder by another name
      {own, false},
      {own + "/star/drive_c", false},
      {dir / "prefixes-other/star", false},
      {own + "/link-out", false},  // a link leading out of the folder
      {own + "/../elsewhere/game", false},
      {own + "/missing", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsOwnPrefix(own, c.prefix), c.own) << c.prefix;
}

// A stub Wine that logs each run (prefix, arguments, its nice value, start
// and end) into `record`, takes a while, and creates system.reg unless told
// to fail; a stub wineserver beside it that logs "-w".
class PrefixPreparerTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "bin");
    record_ = dir_ / "record.txt";
    // Field 19 of /proc/PID/stat is the nice value, and cutting at spaces finds it because the
    // stub's process name has none. A prefix named "fail" exits with 3 before it makes anything.
    // One named "hang" leaves a sleeping child and notes its pid, so ending the shell alone would
    // leave that child behind.
    WriteStub("wine", R"SH(echo "start $WINEPREFIX $* nice=$(cut -d' ' -f19 /proc/$$/stat)" >> ")SH" +
                          record_ + R"SH("
echo "wine says hello"
case "$WINEPREFIX" in *fail*) echo "boot failed" >&2; exit 3;; *hang*) sleep 60 & echo $! > ")SH" +
                          dir_ / "hang.pid" + R"SH("; wait;; esac
sleep 0.3
mkdir -p "$WINEPREFIX" && touch "$WINEPREFIX/system.reg.tmp"
echo "end $WINEPREFIX" >> ")SH" +
                          record_ + R"SH("
)SH");
    // The rename happens only here, so a preparer that skipped "wineserver -w", or reported ready
    // before it, would leave system.reg missing when the waiting start checks.
    WriteStub("wineserver", R"SH(echo "server $* $WINEPREFIX" >> ")SH" + record_ + R"SH("
[ -f "$WINEPREFIX/system.reg.tmp" ] && mv "$WINEPREFIX/system.reg.tmp" "$WINEPREFIX/system.reg"
exit 0
)SH");
    preparer_.SetOnEnd([this](const std::string& id, bool ready, const std::string& log) {
      // Id and verdict go into one string, so a single vector comparison covers both results and
      // order. logs_ keeps the same index.
      ends_.push_back(id + (ready ? " ready" : " failed"));
      logs_.push_back(log);
    });
  }
  void WriteStub(const std::string& name, const std::string& body) {
    WriteFile(dir_ / ("bin/" + name), "#!/bin/sh\n" + body);
    ::chmod((dir_ / ("bin/" + name)).c_str(), 0755);
  }
  // The name also chooses the stub's behaviour through "fail" and "hang".
  PrefixJob Job(const std::string& id, const std::string& name) {
    return {id, dir_ / "bin/wine", dir_ / ("prefixes/" + name), {"VELTO_X=1"}};
  }
  bool SpinUntil(const std::function<bool()>& done, int seconds = 20) {
    const gint64 end = g_get_monotonic_time() + seconds * G_USEC_PER_SEC;
    while (!done()) {
      if (g_get_monotonic_time() > end) return false;
      // FALSE keeps the iteration from blocking, so the deadline is checked even when no event
      // comes. The short sleep keeps the loop from using a whole processor.
      g_main_context_iteration(nullptr, FALSE);
      g_usleep(2000);
    }
    return true;
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    const std::string text = ReadFile(record_);
    size_t at = 0;
    while (at < text.size()) {
      const size_t end = text.find('\n', at);
      lines.push_back(text.substr(at, end - at));
      // npos + 1 would wrap to 0 and read the text from the start again, so a last line without a
      // newline ends the loop here.
      at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
  }

  // Comes before record_ and preparer_ because members are made in order of declaration and
  // preparer_ takes its log folder from it.
  TempDir dir_;
  std::string record_;
  PrefixPreparer preparer_{dir_ / "logs", 2};
  std::vector<std::string> ends_, logs_;
};

TEST_F(PrefixPreparerTest, OnePrefixAtATimeAtLowPriorityAndAWaitingStartGoesFirst) {
  const std::string p = dir_ / "prefixes/";
  ASSERT_TRUE(preparer_.Prepare(Job("1", "a")));
  ASSERT_TRUE(preparer_.Prepare(Job("2", "b")));
  ASSERT_TRUE(preparer_.Prepare(Job("3", "c")));
  EXPECT_FALSE(preparer_.Prepare(Job("3", "c"))) << "queued already";
  // Busy covers queued prefixes too: "c" is third in line here.
  EXPECT_TRUE(preparer_.Busy(p + "c"));
  int started = 0;
  // The player clicked game 3: it is prepared right after the one running.
  ASSERT_TRUE(preparer_.WhenDone(p + "c", [&] {
    ++started;
    EXPECT_TRUE(PrefixReady(p + "c")) << "the start waits for the prefix";
  }));
  // A prefix with no preparation under way is answered with false.
  EXPECT_FALSE(preparer_.WhenDone(dir_ / "prefixes/none", [] {}));
  ASSERT_TRUE(SpinUntil([&] { return ends_.size() == 3; }));
  EXPECT_EQ(started, 1);
  // Queued as 1, 2, 3, but the waiting start moves 3 ahead of 2. The running 1 is not interrupted.
  EXPECT_EQ(ends_, (std::vector<std::string>{"1 ready", "3 ready", "2 ready"}));
  // Whole triples of start, end and server, one after another, show that no two preparations
  // overlapped and that wineserver was waited for before the next began.
  EXPECT_EQ(Lines(),
            (std::vector<std::string>{
                "start " + p + "a wineboot --init nice=19", "end " + p + "a", "server -w " + p + "a",
                "start " + p + "c wineboot --init nice=19", "end " + p + "c", "server -w " + p + "c",
                "start " + p + "b wineboot --init nice=19", "end " + p + "b", "server -w " + p + "b"}));
  EXPECT_FALSE(preparer_.Prepare(Job("1", "a"))) << "ready already";
  EXPECT_TRUE(preparer_.PreparingIds().empty());
  EXPECT_NE(ReadFile(logs_[0]).find("wine says hello"), std::string::npos)
      << "the run's output is in the log";
}

TEST_F(PrefixPreparerTest, AFailedOrHangingPreparationIsToldOnceWithItsLogAndTheStartGoesOn) {
  ASSERT_TRUE(preparer_.Prepare(Job("7", "fail")));
  ASSERT_TRUE(preparer_.Prepare(Job("8", "hang")));
  ASSERT_TRUE(preparer_.Prepare(Job("9", "fine")));
  int started = 0;
  ASSERT_TRUE(preparer_.WhenDone(dir_ / "prefixes/hang", [&] { ++started; }));
  ASSERT_TRUE(SpinUntil([&] { return ends_.size() == 3; }));
  // The hanging job is failed by its time limit and the queue still goes on to 9.
  EXPECT_EQ(ends_, (std::vector<std::string>{"7 failed", "8 failed", "9 ready"}));
  EXPECT_EQ(started, 1) << "the start is not left waiting for ever";
  EXPECT_NE(ReadFile(logs_[0]).find("boot failed"), std::string::npos);
  // The wineserver stub records its runs, so a missing line proves it was not called for this
  // prefix.
  EXPECT_EQ(ReadFile(record_).find("server -w " + dir_ / "prefixes/fail"), std::string::npos)
      << "nothing after a failed wineboot";
  // The hanging run was ended at its limit (2 s here), with what it started.
  const std::string sleeper =
      "/proc/" + ReadFile(dir_ / "hang.pid").substr(0, ReadFile(dir_ / "hang.pid").find('\n'));
  // The pid is that of the sleep the stub started, not of the stub. A killed process stays as a
  // zombie, state Z after the bracketed name, until its parent collects it, so both gone and
  // zombie count as ended.
  EXPECT_TRUE(SpinUntil(
      [&] {
        const std::string stat = Exists(sleeper + "/stat") ? ReadFile(sleeper + "/stat") : "";
        return stat.empty() || stat.find(") Z") != std::string::npos;
      },
      5));
}

}  // namespace
}  // namespace game_launch
