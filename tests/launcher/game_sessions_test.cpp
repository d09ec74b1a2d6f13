// A game started from the library is followed until it and its children
// have ended; the page gets OnGamePlayed(id, seconds, endedAt), or, with no
// page to take it, the library file gets the play time itself. Settings that
// cannot be used and failed starts are told once and start nothing. While it
// runs the page knows it; overlapping sessions count once; a start that
// fails within 10 s is explained and not counted; a stop ends what ignores
// SIGTERM and keeps the time; what daemonizes is followed; the launcher's
// end credits what still runs.
#include "launcher/game_sessions.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <stdexcept>

#include "launcher/game_launch/launch_settings.h"
#include "platform/ini_file.h"
#include "product/ui_text.h"
#include "tests/support/temp_dir.h"

namespace launcher {
namespace {

using common::PageArg;
using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Starts real shell scripts through GameSessions and judges what reaches a recording page or the
// library file. The page turns each call into one string joined with "|", so names, ids and
// numbers are compared as text, and its answer decides whether the play time counts as taken. Play
// times and ends arrive while the default main context is turned, so a test calls Run and then
// RunUntil; a condition that stays false merely lets time pass. Durations are whole seconds
// checked as ranges, because processes and timers add small delays.
class RecordingPage : public common::PageCaller {
 public:
  bool CallPageFunction(const std::string& name, const std::vector<PageArg>& args) override {
    std::string call = name;
    for (const PageArg& a : args)
      call += "|" + (std::holds_alternative<std::string>(a) ? std::get<std::string>(a)
                                                            : std::to_string(std::get<int32_t>(a)));
    calls.push_back(call);
    if (onCall) onCall();
    return answer;
  }
  // The calls of one page function, each "name|arg|arg…".
  std::vector<std::string> Of(const std::string& name) const {
    // The "|" after the name keeps a longer name with the same beginning from matching. It also
    // means that a call without arguments is not found.
    std::vector<std::string> found;
    for (const std::string& call : calls)
      if (call.rfind(name + "|", 0) == 0) found.push_back(call);
    return found;
  }
  std::vector<std::string> calls;
  std::function<void()> onCall;
  bool answer = true;
};

class GameSessionsTest : public ::testing::Test {
 protected:
  GameSessionsTest() {
    ::mkdir((dir_ / "game").c_str(), 0755);
    // The library starts with 10 seconds already played, the base that later totals are added to.
    WriteFile(ini_, "[GameData]\nData={\"Game4\":{\"Name\":\"G\",\"Path\":\"" + dir_ / "game/run.sh" +
                        "\",\"PlayTime\":\"10\"}}\n");
    slot_.Register(page_);
  }
  // A game whose first process ends at once and leaves a child for a second.
  std::string Game() {
    const std::string game = dir_ / "game/run.sh";
    // "$*" joins the arguments with spaces, so the file shows their text but not where one ends.
    // The subshell goes to the background and the script exits at once, leaving the sleep behind.
    WriteFile(game, "#!/bin/sh\necho \"$PWD|$*|$MODE\" > " + dir_ / "ran" + "\n(/bin/sleep 1) &\n");
    ::chmod(game.c_str(), 0755);
    return game;
  }
  // Runs the main loop until the page (or the file) got the play time.
  void RunUntil(const std::function<bool()>& done, int seconds = 15) {
    // A time-out is not reported. The checks after the call have to show whether the awaited thing
    // came.
    const gint64 end = g_get_monotonic_time() + seconds * G_USEC_PER_SEC;
    // A tick of its own: the loop may have nothing else to wait for.
    const guint tick = g_timeout_add(
        100, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!done() && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, TRUE);
    // Left in place, the tick would go on firing in the default context, which later waits share.
    g_source_remove(tick);
  }
  // A game of this script's text, at dir_/game/<name>.
  std::string Script(const std::string& name, const std::string& body) {
    const std::string game = dir_ / ("game/" + name);
    WriteFile(game, "#!/bin/sh\n" + body);
    ::chmod(game.c_str(), 0755);
    return game;
  }
  GameSessionPaths Paths() {
    // The real /proc is used, with logs in the test's own folder and velto-session from the
    // build's program folder.
    return {"/proc", dir_ / "logs", std::string(VELTO_PROGRAM_DIR) + "/velto-session"};
  }
  // "OnGamePlayed|4|<seconds>|<endedAt>|<path>": the seconds.
  static int64_t PlayedSeconds(const std::string& call) {
    // Takes the field after the second "|": in "OnGamePlayed|4|12|1700|/x" the bars are at 12 and
    // 14, so reading starts at 15 and stops at the bar at 17, giving 12.
    const size_t from = call.find('|', call.find('|') + 1) + 1;
    return std::stoll(call.substr(from, call.find('|', from) - from));
  }
  TempDir dir_;
  std::string ini_ = dir_ / "GameData.ini";
  PageSlot slot_;
  std::shared_ptr<RecordingPage> page_ = std::make_shared<RecordingPage>();
};

TEST_F(GameSessionsTest, ThePageGetsThePlayTimeWhenTheWholeGameEnded) {
  GameSessions sessions(&slot_, ini_, Paths());
  const int64_t before = g_get_real_time() / G_USEC_PER_SEC;
  // The single quotes inside Args group "a b" into one argument, and Env supplies the MODE that
  // the script prints.
  ASSERT_TRUE(sessions.Run("4", Game(), R"({"Args":"-x 'a b'","Env":"MODE=fast"})"));
  EXPECT_EQ(sessions.Running(), 1u);
  EXPECT_TRUE(sessions.IsRunning("4"));
  RunUntil([&] { return !page_->Of("OnGamePlayed").empty(); });
  ASSERT_EQ(page_->Of("OnGamePlayed").size(), 1u);
  // One change to running and one back, although the first process ended well before its child.
  EXPECT_EQ(page_->Of("OnGameRunning"), (std::vector<std::string>{"OnGameRunning|4|1", "OnGameRunning|4|0"}));
  EXPECT_FALSE(sessions.IsRunning("4"));
  // No WorkDir was given, so the game runs in the folder of its own file.
  EXPECT_EQ(ReadFile(dir_ / "ran"), dir_ / "game|-x a b|fast\n");
  const std::string call = page_->Of("OnGamePlayed")[0];
  EXPECT_EQ(call.rfind("OnGamePlayed|4|", 0), 0u) << call;
  const std::string path = "|" + dir_ / "game/run.sh";
  ASSERT_EQ(call.substr(call.size() - path.size()), path);
  // 15 is the length of "OnGamePlayed|4|". The path is cut off the end, which leaves the two
  // numbers.
  const std::string times = call.substr(15, call.size() - path.size() - 15);  // "<seconds>|<endedAt>"
  const int64_t seconds = std::stoll(times.substr(0, times.find('|')));
  EXPECT_GE(seconds, 1) << "until the child ended";
  EXPECT_LE(seconds, 2);
  const int64_t endedAt = std::stoll(times.substr(times.find('|') + 1));
  // The child sleeps for a second, so the end lies at least one second after the time noted before
  // the start.
  EXPECT_GE(endedAt, before + 1);
  EXPECT_LE(endedAt, g_get_real_time() / G_USEC_PER_SEC);
  EXPECT_EQ(sessions.Running(), 0u);
  // The page took the call, so the stored 10 must stay. Adding here as well would count the
  // session twice.
  EXPECT_NE(ReadFile(ini_).find("\"PlayTime\":\"10\""), std::string::npos)
      << "the page saves, not the launcher";
}

TEST_F(GameSessionsTest, WithoutAPageTheLibraryFileGetsIt) {
  PageSlot empty;
  GameSessions sessions(&empty, ini_, Paths());
  ASSERT_TRUE(sessions.Run("4", Game(), ""));
  // With no page there is no call to wait for, so the number of running sessions is watched.
  RunUntil([&] { return sessions.Running() == 0; });
  // {"Game4":{"Name":"G","PlayTime":"<10 + about 1>","LastPlayed":"<now>"}}
  auto stored = [&] {
    const std::string data = common::ReadIniString("GameData", "Data", ini_);
    int64_t played = -1, last = -1;
    const std::string head = R"({"Game4":{"Name":"G","Path":")" + dir_ / "game/run.sh" + "\",";
    // If the text before PlayTime has changed, both values stay -1 and the range checks fail. This
    // also pins that Name and Path survive the rewrite in their order.
    if (data.rfind(head, 0) == 0)
      std::sscanf(data.c_str() + head.size(), R"("PlayTime":"%ld","LastPlayed":"%ld"}})", &played, &last);
    return std::make_pair(played, last);
  };
  const auto [played, last] = stored();
  EXPECT_GE(played, 11);
  EXPECT_LE(played, 12);
  EXPECT_GE(last, g_get_real_time() / G_USEC_PER_SEC - 5);

  // A page that cannot take it (its function is missing or threw) counts as none.
  page_->answer = false;
  // This slot does hold a page, but one that answers false, so the call is made and the file is
  // written after all.
  GameSessions other(&slot_, ini_, Paths());
  ASSERT_TRUE(other.Run("4", Game(), ""));
  RunUntil([&] { return other.Running() == 0; });
  // The refused call is still recorded, which shows that the page was asked first.
  EXPECT_EQ(page_->Of("OnGamePlayed").size(), 1u);
  // The file is read again: the new time is added to the earlier total, not put in its place.
  EXPECT_GE(stored().first, played + 1);
}

TEST_F(GameSessionsTest, BadSettingsAndFailedStartsAreToldAndStartNothing) {
  GameSessions sessions(&slot_, ini_, Paths());
  // The script exists and can run, so in the first two rows only the settings can be the reason
  // for refusing.
  const std::string game = Game();
  struct Case {
    std::string path, launch, told;
  };
  for (const Case& c : std::vector<Case>{
           {game, R"({"Args":"\"open"})", "启动参数无法识别（引号是否成对？），请在“启动设置”中修改。"},
           {game, R"({"WorkDir":"/no/such"})", "工作目录不存在，请在“启动设置”中修改。"},
           {dir_ / "game/missing.sh", "", "文件或目录不存在，请重新设置！"},
       }) {
    SCOPED_TRACE(c.launch);
    page_->calls.clear();
    EXPECT_FALSE(sessions.Run("4", c.path, c.launch));
    // This counts calls of any name, so it also shows that the page was never told the game is
    // running.
    ASSERT_EQ(page_->calls.size(), 1u);
    EXPECT_EQ(page_->calls[0].rfind("AlertBox|" + c.told + "|", 0), 0u) << page_->calls[0];
  }
  // Writing this file is the script's first action, so its absence proves that no row started it.
  EXPECT_FALSE(Exists(dir_ / "ran"));
  EXPECT_EQ(sessions.Running(), 0u);
  // A path without a folder, which the bridges refuse before: as a missing file.
  page_->calls.clear();
  EXPECT_FALSE(sessions.Run("4", "run.sh", ""));
  ASSERT_EQ(page_->calls.size(), 1u);
  EXPECT_EQ(page_->calls[0].rfind("AlertBox|文件或目录不存在，请重新设置！|", 0), 0u) << page_->calls[0];
}

}  // namespace
}  // namespace launcher

namespace launcher {
namespace {

TEST_F(GameSessionsTest, OverlappingSessionsOfOneGameCountOnce) {
  GameSessions sessions(&slot_, ini_, Paths());
  const std::string game = Script("play.sh", "sleep 3\n");
  ASSERT_TRUE(sessions.Run("4", game, ""));
  // A second passes with the main loop still turning, so the two sessions are offset and their
  // overlap can be measured.
  RunUntil([&] { return false; }, 1);
  ASSERT_TRUE(sessions.Run("4", game, ""));  // the player said yes to a second copy
  EXPECT_EQ(sessions.Running(), 2u);
  // The first copy ends while the second still runs, so the play time must not be sent before the
  // second has ended.
  RunUntil([&] { return !page_->Of("OnGamePlayed").empty(); });
  RunUntil([&] { return false; }, 1);  // nothing more comes
  ASSERT_EQ(page_->Of("OnGamePlayed").size(), 1u);
  // 1 s apart, 3 s each: 4 s of the player's time, not 6.
  const int64_t seconds = PlayedSeconds(page_->Of("OnGamePlayed")[0]);
  // The sessions cover seconds 0 to 3 and 1 to 4. Joined, that is 0 to 4, and the upper limit
  // allows one second of delay.
  EXPECT_GE(seconds, 4);
  EXPECT_LE(seconds, 5);
  // The second start does not repeat the 1, and the 0 comes only after the last copy has ended.
  EXPECT_EQ(page_->Of("OnGameRunning"), (std::vector<std::string>{"OnGameRunning|4|1", "OnGameRunning|4|0"}));
}

TEST_F(GameSessionsTest, AFailedStartIsExplainedAndNotCounted) {
  struct Case {
    const char* what;
    std::string body;
    std::string told;  // the message's start; "" for a start that counts
  };
  const std::string failed = common::UiText(common::TextId::StartFailedOutput);
  // The verdict follows the way the script ended as well as its output: the row with Wine's
  // mscoree.dll errors exits with 0 and is counted as played.
  for (const Case& c : std::vector<Case>{
           {"exit 1 at once", "echo 'first line'\necho 'cannot open data.pak' >&2\nexit 1\n",
            failed + "\nfirst line\ncannot open data.pak"},
           {"killed by a signal", "kill -SEGV $$\n", failed},
           {"Wine's own start error",
            "echo 'wine: could not load kernel32.dll, status c0000135' >&2\nexit 1\n",
            common::UiText(common::TextId::StartWineFolderOrLocale)},
           {"Wine's errors of a new prefix, then a normal end",
            "echo 'err:module:LdrInitializeThunk Importing dlls for L\"mscoree.dll\" failed, status "
            "c0000135'\n",
            ""},
           {"a missing DLL", "echo 'err:module:import_dll Library d3dx9_43.dll not found' >&2\nexit 53\n",
            common::UiText(common::TextId::StartMissingDll)},
           {"32-bit without 32-bit Wine", "echo 'wine: Bad EXE format for Z:\\g\\old.exe.'\nexit 1\n",
            common::UiText(common::TextId::StartNeeds32BitWine)},
           {"a normal end after a moment", "echo done\nsleep 1\n", ""},
       }) {
    SCOPED_TRACE(c.what);
    page_->calls.clear();
    GameSessions sessions(&slot_, ini_, Paths());
    // Run succeeds even for the failing scripts, because the process did start. The failure is
    // only found when it ends.
    ASSERT_TRUE(sessions.Run("4", Script("g.sh", c.body), ""));
    RunUntil([&] { return sessions.Running() == 0; });
    if (c.told.empty()) {
      EXPECT_EQ(page_->Of("OnGamePlayed").size(), 1u);
      EXPECT_TRUE(page_->Of("OnGameStartFailed").empty());
      continue;
    }
    EXPECT_TRUE(page_->Of("OnGamePlayed").empty()) << "no play time, no LastPlayed";
    ASSERT_EQ(page_->Of("OnGameStartFailed").size(), 1u);
    const std::string call = page_->Of("OnGameStartFailed")[0];
    // Only the start is compared, since the log's path follows the message.
    EXPECT_EQ(call.rfind("OnGameStartFailed|4|" + c.told, 0), 0u) << call;
    EXPECT_EQ(call.substr(call.rfind('|') + 1), dir_ / "logs/Game4.log");
  }
  // Neither kind of row writes the file: failed starts are not credited, and the counted ones were
  // taken by the page.
  EXPECT_EQ(ReadFile(ini_).find("LastPlayed"), std::string::npos);
}

TEST_F(GameSessionsTest, AStopEndsWhatIgnoresSigtermAndKeepsThePlayTime) {
  GameSessions sessions(&slot_, ini_, Paths());
  // Ignores SIGTERM and leaves a daemon of its own that ignores it too.
  const std::string game = Script("stubborn.sh",
                                  "trap '' TERM\nsetsid sh -c \"trap '' TERM; sleep 60\" &\n"
                                  "echo $! > " +
                                      dir_ / "daemon" + "\nsleep 60\n");
  // An ignored signal stays ignored over fork and exec, so the sleeps ignore SIGTERM too. setsid
  // moves the daemon into its own session and process group, so a signal to the script's group
  // would not reach it.
  ASSERT_TRUE(sessions.Run("4", game, ""));
  EXPECT_FALSE(sessions.Stop("5")) << "not running";
  // Gives the script time to write the daemon's pid, and adds two seconds to the play time checked
  // at the end.
  RunUntil([&] { return false; }, 2);
  // setsid forks only when its caller leads a process group, which a background job of a
  // non-interactive shell does not, so $! is the daemon itself.
  const pid_t daemon = std::stoi(ReadFile(dir_ / "daemon"));
  const gint64 asked = g_get_monotonic_time();
  ASSERT_TRUE(sessions.Stop("4"));
  RunUntil([&] { return !page_->Of("OnGamePlayed").empty(); });
  // Division drops the fraction, so 5.9 s counts as 5.
  const gint64 took = (g_get_monotonic_time() - asked) / G_USEC_PER_SEC;
  EXPECT_GE(took, 4) << "SIGTERM was ignored: SIGKILL after 5 s";
  EXPECT_LE(took, 8);
  // Signal 0 delivers nothing and only asks whether the pid exists. It would still succeed for a
  // zombie, so a failure means the process was collected too.
  EXPECT_NE(::kill(daemon, 0), 0) << "the daemon went too, reaped by velto-session";
  EXPECT_TRUE(page_->Of("OnGameStartFailed").empty()) << "a stop is no failed start";
  const int64_t seconds = PlayedSeconds(page_->Of("OnGamePlayed")[0]);
  // Two seconds before the stop and about five until SIGKILL make roughly 7, so the time spent
  // stopping counts as play.
  EXPECT_GE(seconds, 6);
  EXPECT_LE(seconds, 9);
}

TEST_F(GameSessionsTest, AGameThatDaemonizesIsFollowed) {
  GameSessions sessions(&slot_, ini_, Paths());
  // The script ends at once and its child has left the session, so three seconds can only come
  // from following the child itself.
  ASSERT_TRUE(sessions.Run("4", Script("daemon.sh", "setsid sh -c 'sleep 3' &\n"), ""));
  RunUntil([&] { return !page_->Of("OnGamePlayed").empty(); });
  ASSERT_EQ(page_->Of("OnGamePlayed").size(), 1u);
  const int64_t seconds = PlayedSeconds(page_->Of("OnGamePlayed")[0]);
  EXPECT_GE(seconds, 3);
  EXPECT_LE(seconds, 4);
}

TEST_F(GameSessionsTest, TheLaunchersEndCreditsWhatStillRuns) {
  // Declared outside the block, because the process is killed after the sessions object has gone.
  pid_t game = 0;
  {
    GameSessions sessions(&slot_, ini_, Paths());
    // exec keeps the pid, so the number written by the shell is that of the sleep which replaces
    // it.
    ASSERT_TRUE(sessions.Run("4", Script("run.sh", "echo $$ > " + dir_ / "pid" + "\nexec sleep 60\n"), ""));
    RunUntil([&] { return false; }, 2);
    game = std::stoi(ReadFile(dir_ / "pid"));
  }
  ::kill(game, SIGKILL);
  // The time is in the file although a page is registered and would accept it: at the launcher's
  // end the credit goes to the library directly.
  const std::string data = common::ReadIniString("GameData", "Data", ini_);
  int64_t played = -1, last = -1;
  const size_t at = data.find("\"PlayTime\":");
  ASSERT_NE(at, std::string::npos) << data;
  std::sscanf(data.c_str() + at, R"("PlayTime":"%ld","LastPlayed":"%ld")", &played, &last);
  // The stored 10 and the two seconds waited, with one second to spare for delay.
  EXPECT_GE(played, 10 + 2);
  EXPECT_LE(played, 10 + 3);
  EXPECT_GE(last, g_get_real_time() / G_USEC_PER_SEC - 2);
}

TEST_F(GameSessionsTest, TheLogHoldsTheOutputAndAnUnwritableFolderIsToldOnce) {
  {
    GameSessions sessions(&slot_, ini_, Paths());
    ASSERT_TRUE(sessions.Run("4", Script("talk.sh", "echo to-stdout\necho to-stderr >&2\nsleep 1\n"), ""));
    // Waiting for the session's end lets the output of both streams reach the log before it is
    // read.
    RunUntil([&] { return sessions.Running() == 0; });
    const std::string log = ReadFile(sessions.LogPath("4"));
    EXPECT_NE(log.find("to-stdout\n"), std::string::npos) << log;
    EXPECT_NE(log.find("to-stderr\n"), std::string::npos) << log;
    EXPECT_NE(log.find("talk.sh"), std::string::npos) << "the command heads the log";
  }
  WriteFile(dir_ / "file", "");
  GameSessionPaths paths = Paths();
  paths.logFolder = dir_ / "file/logs";  // under a file: cannot be made
  GameSessions sessions(&slot_, ini_, paths);
  page_->calls.clear();
  const std::string game = Script("quiet.sh", "touch " + dir_ / "started" + "\n");
  // A log that cannot be made does not stop the game: both starts succeed.
  ASSERT_TRUE(sessions.Run("4", game, ""));
  ASSERT_TRUE(sessions.Run("4", game, ""));
  // The loop has not been turned since the starts, so the message came during Run itself, and the
  // second start did not repeat it.
  EXPECT_EQ(page_->Of("AlertBox").size(), 1u);
  EXPECT_EQ(page_->Of("AlertBox")[0].rfind(
                std::string("AlertBox|") + common::UiText(common::TextId::GameLogUnwritable), 0),
            0u);
  RunUntil([&] { return sessions.Running() == 0; });
  EXPECT_TRUE(Exists(dir_ / "started"));
}

}  // namespace
}  // namespace launcher
