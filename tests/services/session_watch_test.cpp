// Following a started program's session: the stat lines of /proc as the
// kernel writes them, a fake /proc of such files, and real process trees
// whose first process ends before its children.
#include "webhost/services/session_watch.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "tests/support/temp_dir.h"
#include "webhost/services/spawn_detached.h"

namespace services {
namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

TEST(SessionWatch, ReadsTheSessionOfLiveProcessesOnly) {
  struct Case {
    const char* stat;
    pid_t session;
  };
  for (const Case& c : {
           Case{"812 (sleep) S 800 812 812 0 -1 4194304 95 0 0 0", 812},
           // Command names may hold spaces and parentheses.
           Case{"913 (Game (x) 2) R 1 913 900 0 -1", 900},
           Case{"914 (wine64-preload) D 913 913 900 0", 900},
           Case{"915 (sh) Z 1 915 900 0 -1", -1},  // ended, not yet reaped
           Case{"916 (sh) X 1 915 900 0 -1", -1},
           Case{"917 (cut", -1},
           Case{"", -1},
       }) {
    SCOPED_TRACE(c.stat);
    EXPECT_EQ(LiveSessionOfStat(c.stat), c.session);
  }
}

TEST(SessionWatch, FindsMembersInAFakeProc) {
  TempDir proc;
  auto add = [&](const std::string& pid, const std::string& stat) {
    ::mkdir((proc / pid).c_str(), 0755);
    WriteFile(proc / (pid + "/stat"), stat);
  };
  add("900", "900 (launcher) Z 1 900 900 0");
  add("913", "913 (game.exe) S 1 913 900 0");
  add("1000", "1000 (wineserver) S 1 1000 1000 0");
  ::mkdir((proc / "self").c_str(), 0755);
  EXPECT_TRUE(SessionHasMembers(proc.path(), 900)) << "the leader ended, its child runs on";
  EXPECT_TRUE(SessionHasMembers(proc.path(), 1000));
  EXPECT_FALSE(SessionHasMembers(proc.path(), 913));
  add("913", "913 (game.exe) Z 1 913 900 0");
  EXPECT_FALSE(SessionHasMembers(proc.path(), 900));
  EXPECT_FALSE(SessionHasMembers(proc.path() + "/missing", 900));
}

// The first process ends at once (as `wine start` and launchers do); the
// session ends with the last of its children, not with the first.
TEST(SessionWatch, WaitsForTheWholeRealTree) {
  struct Case {
    const char* script;
    int64_t atLeast, below;
  };
  for (const Case& c :
       {Case{"/bin/sleep 2", 2, 4}, Case{"(/bin/sleep 2; /bin/sleep 1) & (/bin/sleep 1) & exit 0", 3, 5},
        Case{"exit 0", 0, 2}}) {
    SCOPED_TRACE(c.script);
    SessionWatch watch("/proc", 100);
    pid_t session = 0;
    ASSERT_TRUE(SpawnDetached({"/bin/sh", "-c", c.script}, "", {}, &session));
    g_autoptr(GMainLoop) loop = g_main_loop_new(nullptr, FALSE);
    std::optional<SessionEnd> ended;
    const int64_t before = g_get_real_time() / G_USEC_PER_SEC;
    watch.Follow(session, [&](const SessionEnd& end) {
      ended = end;
      g_main_loop_quit(loop);
    });
    EXPECT_EQ(watch.FollowedCount(), 1u);
    const guint guard = g_timeout_add_seconds(
        20,
        [](gpointer l) {
          g_main_loop_quit(static_cast<GMainLoop*>(l));
          return G_SOURCE_REMOVE;
        },
        loop);
    g_main_loop_run(loop);
    g_source_remove(guard);
    ASSERT_TRUE(ended.has_value()) << "the session was never seen to end";
    EXPECT_GE(ended->seconds, c.atLeast);
    EXPECT_LT(ended->seconds, c.below);
    EXPECT_GE(ended->endedAt, before + c.atLeast);
    EXPECT_EQ(watch.FollowedCount(), 0u);
    EXPECT_FALSE(SessionHasMembers("/proc", session));
  }
}

}  // namespace
}  // namespace services
